#include "TStudioApplication.h"

#include "studio/designer/TDesignerWindow.h"

TStudioApplication::TStudioApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("HMI Korvo Studio"));
    setApplicationDisplayName(QStringLiteral("HMI Korvo Studio"));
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
