#include "studio/document/TMessageWindow.h"
#include "studio/document/TWindowMessage.h"

#include <QCoreApplication>
#include <QEvent>

#include <unordered_set>

namespace {

// Handles are the windows' addresses; the set of live windows keeps a stale handle from being
// followed. Windows live on the user-interface thread only.
std::unordered_set<const TMessageWindow*>& liveWindows()
{
    static std::unordered_set<const TMessageWindow*> windows;
    return windows;
}

const QEvent::Type messageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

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

}  // namespace

TMessageWindow::TMessageWindow(QWidget* parent) : QWidget(parent)
{
    liveWindows().insert(this);
}

TMessageWindow::~TMessageWindow()
{
    liveWindows().erase(this);
}

LRESULT TMessageWindow::sendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return windowMessage(message, wParam, lParam);
}

void TMessageWindow::postMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    QCoreApplication::postEvent(this, new TWindowMessageEvent(message, wParam, lParam));
}

HWND TMessageWindow::handle() const
{
    return reinterpret_cast<HWND>(const_cast<TMessageWindow*>(this));
}

TMessageWindow* TMessageWindow::fromHandle(HWND handle)
{
    auto* window = reinterpret_cast<TMessageWindow*>(handle);
    return liveWindows().count(window) ? window : nullptr;
}

LPARAM TMessageWindow::pointParam(QPoint point)
{
    const auto x = static_cast<std::uint16_t>(static_cast<std::int16_t>(point.x()));
    const auto y = static_cast<std::uint16_t>(static_cast<std::int16_t>(point.y()));
    return static_cast<LPARAM>(static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16));
}

QPoint TMessageWindow::paramPoint(LPARAM lParam)
{
    const auto bits = static_cast<std::uint32_t>(lParam);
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
        windowMessage(message->message, message->wParam, message->lParam);
        return true;
    }
    return QWidget::event(event);
}
