#include "TStudioApplication.h"

#include "studio/designer/TDesignerWindow.h"

TStudioApplication::TStudioApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: the window system would append it to every caption and message box title.
    setApplicationName(QStringLiteral("HMI Korvo Studio"));
    setQuitOnLastWindowClosed(true);
}

TStudioApplication::~TStudioApplication() = default;

int TStudioApplication::run()
{
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    window_ = std::make_unique<TDesignerWindow>(arguments);
    window_->show();
    return exec();
}
