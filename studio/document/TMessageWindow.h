#pragma once
// A widget that answers numbered window messages, so the page and its objects keep message
// tables: sendMessage runs the handler at once, postMessage queues it on the Qt event loop.
#include "platform/WinTypes.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>

using LRESULT = std::intptr_t;

class TMessageWindow : public QWidget {
    Q_OBJECT
public:
    explicit TMessageWindow(QWidget* parent = nullptr);
    ~TMessageWindow() override;

    LRESULT sendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Queued; dropped when the window is gone before the loop delivers it.
    void postMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // The window's handle in the platform's handle table: messages carry it, and PostMessage
    // on it from any thread arrives here as a posted message. fromHandle answers nullptr for a
    // window that no longer exists, so a stale handle is never followed.
    HWND handle() const { return handle_; }
    static TMessageWindow* fromHandle(HWND handle);

    // A point packed as the mouse messages pack it (x low word, y high word, both signed).
    static LPARAM pointParam(QPoint point);
    static QPoint paramPoint(LPARAM lParam);
    // The key-state word of the mouse messages.
    static WPARAM keyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

protected:
    // The message table; answers 0 for messages it does not know.
    virtual LRESULT windowMessage(UINT message, WPARAM wParam, LPARAM lParam);

    bool event(QEvent* event) override;

private:
    HWND handle_;
};
