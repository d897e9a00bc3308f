/*
 * Gives a widget numbered messages on top of Qt's event queue. sendMessage calls windowMessage
 * directly; postMessage and the platform handle's callback wrap the message in an event, which
 * event() unpacks for the same windowMessage. A derived class therefore needs only one message
 * table. A map from handles to live windows supports fromHandle.
 */
#include "studio/document/TMessageWindow.h"
#include "studio/document/TWindowMessage.h"

#include "platform/WindowHandles.h"

#include <QCoreApplication>
#include <QEvent>

#include <unordered_map>

namespace {

// Registered at run time, so the type does not collide with other registered events.
const QEvent::Type messageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Carries one message through the queue; Qt owns it once posted and deletes it after delivery.
class TWindowMessageEvent : public QEvent {
public:
    TWindowMessageEvent(UINT message, WPARAM wParam, LPARAM lParam)
        : QEvent(messageEventType), message(message), wParam(wParam), lParam(lParam)
    {
    }
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The windows behind the handles; only the user-interface thread looks here.
std::unordered_map<HWND, TMessageWindow*>& liveWindows()
{
    static std::unordered_map<HWND, TMessageWindow*> windows;
    return windows;
}

}  // namespace

TMessageWindow::TMessageWindow(QWidget* parent) : QWidget(parent)
{
    // Posts through the platform table may come from any thread; they only queue an event.
    handle_ = WindowHandles::create([this](HWND, UINT message, WPARAM wParam, LPARAM lParam) {
        QCoreApplication::postEvent(this, new TWindowMessageEvent(message, wParam, lParam));
    });
    liveWindows()[handle_] = this;
}

TMessageWindow::~TMessageWindow()
{
    // The map entry goes first, so fromHandle stops finding the window; then the handle goes,
    // whose callback holds a pointer to this object.
    liveWindows().erase(handle_);
    WindowHandles::destroy(handle_);
}

LRESULT TMessageWindow::sendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Runs in the caller's thread and overtakes messages still waiting in the queue.
    return windowMessage(message, wParam, lParam);
}

void TMessageWindow::postMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication::postEvent(this, new TWindowMessageEvent(message, wParam, lParam));
}

TMessageWindow* TMessageWindow::fromHandle(HWND handle)
{
    const auto it = liveWindows().find(handle);
    return it == liveWindows().end() ? nullptr : it->second;
}

LPARAM TMessageWindow::pointParam(QPoint point)
{
    // The unsigned step keeps the sign bits of a negative x out of the y half: (-1, 2) packs to
    // 0x0002FFFF. Coordinates must fit in 16 signed bits.
    const auto x = static_cast<std::uint16_t>(static_cast<std::int16_t>(point.x()));
    const auto y = static_cast<std::uint16_t>(static_cast<std::int16_t>(point.y()));
    return static_cast<LPARAM>(static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16));
}

QPoint TMessageWindow::paramPoint(LPARAM lParam)
{
    const auto bits = static_cast<std::uint32_t>(lParam);
    // The 16-bit casts bring the signs back: 0x0002FFFF gives (-1, 2).
    return {static_cast<std::int16_t>(bits & 0xFFFF), static_cast<std::int16_t>(bits >> 16)};
}

WPARAM TMessageWindow::keyState(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    WPARAM keys = 0;
    if (buttons & Qt::LeftButton)
        keys |= TWindowMessage::KeyLeftButton;
    if (buttons & Qt::RightButton)
        keys |= TWindowMessage::KeyRightButton;
    if (modifiers & Qt::ShiftModifier)
        keys |= TWindowMessage::KeyShift;
    if (modifiers & Qt::ControlModifier)
        keys |= TWindowMessage::KeyControl;
    if (buttons & Qt::MiddleButton)
        keys |= TWindowMessage::KeyMiddleButton;
    return keys;
}

LRESULT TMessageWindow::windowMessage(UINT, WPARAM, LPARAM)
{
    return 0;
}

bool TMessageWindow::event(QEvent* event)
{
    if (event->type() == messageEventType) {
        auto* message = static_cast<TWindowMessageEvent*>(event);
        // The result is dropped, as whoever posted the message is no longer waiting for it.
        windowMessage(message->message, message->wParam, message->lParam);
        return true;
    }
    // Everything else must reach QWidget, or painting and input would stop working.
    return QWidget::event(event);
}
