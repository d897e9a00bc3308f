#pragma once
// Runs a step on the next modal dialog of the class, as a person would while exec() waits.
#include <QApplication>
#include <QTimer>

#include <functional>

template <class Dialog>
void whenShown(std::function<void(Dialog&)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible()) {
            timer->stop();
            timer->deleteLater();
            step(*dialog);
        }
    });
    timer->start();
}
