#pragma once
// Presses OK on a dialog that run opens modally, after step has filled it, as a person would;
// a dialog that stays open is then cancelled. True when OK closed it.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

inline bool okOnModal(const std::function<void()>& run, const std::function<void(QDialog&)>& step)
{
    bool closed = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no dialog opened";
            return;
        }
        step(*dialog);
        dialog->accept();
        closed = !dialog->isVisible();
        if (!closed)
            dialog->reject();
    });
    run();
    return closed;
}
