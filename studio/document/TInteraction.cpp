/*
 * Chooses which instance handles modal interactions and connects the platform's message boxes to
 * it. The handler looks the instance up when a box is shown, so a later install takes effect
 * without routing again.
 */
#include "studio/document/TInteraction.h"

#include "platform/MessageBox.h"
#include "studio/document/TMessageWindow.h"
#include "studio/document/TQtInteraction.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace {

TInteraction* installed = nullptr;

}  // namespace

TInteraction::~TInteraction() = default;

TInteraction& TInteraction::current()
{
    if (installed)
        return *installed;
    static TQtInteraction qt;
    return qt;
}

TInteraction* TInteraction::install(TInteraction* interaction)
{
    TInteraction* previous = installed;
    installed = interaction;
    return previous;
}

void TInteraction::routePlatformMessageBoxes()
{
    SetMessageBoxHandler([](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
        const QString body = QString::fromLatin1(text ? text : "");
        const QString title = QString::fromLatin1(caption ? caption : "");
        // This answer stands when the call cannot be delivered to the application's thread.
        int answer = IDCANCEL;
        const auto show = [&] {
            answer = current().messageBox(TMessageWindow::fromHandle(owner), body, title, type);
        };
        QCoreApplication* app = QCoreApplication::instance();
        // A blocking queued call to the own thread would deadlock, hence the direct call. From
        // another thread the wait keeps the variables captured by reference alive.
        if (!app || QThread::currentThread() == app->thread())
            show();
        else
            QMetaObject::invokeMethod(app, show, Qt::BlockingQueuedConnection);
        return answer;
    });
}
