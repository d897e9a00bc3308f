/*
 * Paints a row of icon buttons and turns a click on one into the command signal. The items, their
 * rectangles and the cached enabled and checked flags share one index, and command 0 marks a gap.
 * Two callbacks supply the states: refreshStates caches their answers for painting, while a press
 * asks the enabled callback afresh. Refreshes follow mouse and key releases anywhere in the
 * application, clipboard changes and the toolbar's own commands. A 100 ms timer keeps the hint
 * balloon in step with the mouse.
 */
#include "studio/designer/TToolbar.h"

#include "studio/designer/TBalloonWindow.h"
#include "studio/designer/TToolbarAccessible.h"

#include <QAccessible>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace {

const QColor face(212, 208, 200);

// The "GrayingBitmap" pattern laid over a disabled button: every other pixel in the face colour.
const QPixmap& grayingPattern()
{
    // Built on first use, because a QPixmap needs the application object to exist. As a brush the
    // 2 x 2 tile repeats into a checkerboard whose transparent pixels let the icon show through.
    static const QPixmap pattern = [] {
        QPixmap p(2, 2);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setPen(face);
        painter.drawPoint(0, 0);
        painter.drawPoint(1, 1);
        return p;
    }();
    return pattern;
}

}  // namespace

TToolbar::TToolbar(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once, so the factory is installed a single time however many
    // toolbars are created.
    static const bool accessible = [] {
        QAccessible::installFactory(&TToolbarAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("OWLToolbar"));
    setFixedHeight(height);
    // Without tracking, Qt sends moves only while a button is held, and the balloon would wait for
    // the next timer tick.
    setMouseTracking(true);
    balloon_ = new TBalloonWindow(this);
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TToolbar::tick);
    timer_->start();
    // Installed on the application, the filter sees input for other widgets too, which may change
    // what the callbacks answer.
    QCoreApplication::instance()->installEventFilter(this);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TToolbar::scheduleRefresh);
}

void TToolbar::setItems(std::vector<Item> items)
{
    items_ = std::move(items);
    rects_.clear();
    // A button, a gap of 8 and another button put the second button at 3 + buttonSize + 8. The gap
    // still gets an empty rectangle, which keeps rects_ in step with items_.
    int x = 3;
    for (const Item& item : items_) {
        if (item.command == 0) {
            rects_.emplace_back();
            x += item.gapWidth;
            continue;
        }
        rects_.emplace_back(x, (height - buttonSize) / 2, buttonSize, buttonSize);
        x += buttonSize;
    }
    // Emptying the old flags makes the comparison in refreshStates fail for a non-empty list, and
    // keeps it from announcing changes between unrelated old and new buttons.
    enabled_.clear();
    refreshStates();
    update();
}

void TToolbar::setEnabledQuery(std::function<bool(int)> query)
{
    enabledQuery_ = std::move(query);
    refreshStates();
}

void TToolbar::refreshStates()
{
    // Cleared before the callbacks run, so a request made meanwhile schedules another pass.
    refreshPending_ = false;
    std::vector<bool> enabled(items_.size(), false);
    std::vector<bool> checked(items_.size(), false);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Gaps stay false in both lists. Without a callback a button counts as enabled but not
        // checked.
        enabled[i] = items_[i].command != 0 && isEnabled(items_[i].command);
        checked[i] = items_[i].command != 0 && checkedQuery_ && checkedQuery_(items_[i].command);
    }
    if (enabled == enabled_ && checked == checked_)
        return;
    // Assistive tools hear of each button whose state changed.
    for (std::size_t i = 0; i < items_.size() && i < enabled_.size() && i < checked_.size(); ++i) {
        QAccessible::State changed;
        changed.disabled = enabled[i] != enabled_[i];
        changed.checked = checked[i] != checked_[i];
        if (changed.disabled || changed.checked) {
            QAccessibleStateChangeEvent event(this, changed);
            event.setChild(buttonIndex(int(i)));
            QAccessible::updateAccessibility(&event);
        }
    }
    enabled_ = std::move(enabled);
    checked_ = std::move(checked);
    update();
}

void TToolbar::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // The filter sees a release before its target widget handles it, so the callbacks could still
    // give the old answer. The zero timer asks once control is back in the event loop, and several
    // requests until then share one refresh.
    QTimer::singleShot(0, this, &TToolbar::refreshStates);
}

bool TToolbar::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        scheduleRefresh();
        break;
    default:
        break;
    }
    // False lets the event travel on to its target.
    return false;
}

void TToolbar::showEvent(QShowEvent*)
{
    refreshStates();
}

QRect TToolbar::buttonRect(int command) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].command == command)
            return rects_[i];
    return {};
}

bool TToolbar::isEnabled(int command) const
{
    return !enabledQuery_ || enabledQuery_(command);
}

void TToolbar::setCheckedQuery(std::function<bool(int)> query)
{
    checkedQuery_ = std::move(query);
    refreshStates();
}

void TToolbar::setCheckable(int command)
{
    if (!isCheckable(command))
        checkable_.push_back(command);
}

bool TToolbar::isCheckable(int command) const
{
    return std::find(checkable_.begin(), checkable_.end(), command) != checkable_.end();
}

std::vector<int> TToolbar::buttons() const
{
    std::vector<int> out;
    for (const Item& item : items_)
        if (item.command != 0)
            out.push_back(item.command);
    return out;
}

int TToolbar::buttonIndex(int item) const
{
    // Counts the buttons before the item, as accessibility children leave out gaps: with button,
    // gap, button, item 2 has index 1.
    int index = 0;
    for (int i = 0; i < item; ++i)
        index += items_[std::size_t(i)].command != 0 ? 1 : 0;
    return index;
}

QString TToolbar::hintOf(int command) const
{
    for (const Item& item : items_)
        if (item.command == command)
            return item.hint;
    return {};
}

bool TToolbar::isButtonEnabled(int command) const
{
    // Reads the cached flag, not the callback, so the answer is as old as the last refresh.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].command == command)
            return i < enabled_.size() && enabled_[i];
    return false;
}

bool TToolbar::isButtonChecked(int command) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].command == command)
            return i < checked_.size() && checked_[i];
    return false;
}

void TToolbar::press(int command)
{
    if (isEnabled(command)) {
        emit this->command(command);
        refreshStates();
    }
}

int TToolbar::itemAt(QPoint point) const
{
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].command != 0 && rects_[i].contains(point))
            return static_cast<int>(i);
    return -1;
}

void TToolbar::tick()
{
    // The balloon follows the mouse: gone as soon as it leaves the button.
    const int over = isVisible() ? itemAt(mapFromGlobal(QCursor::pos())) : -1;
    // Acts only on a change, so a resting mouse does not show the balloon again on each tick. A
    // hidden toolbar counts as -1, which hides the balloon.
    if (over != hinted_) {
        hinted_ = over;
        if (over < 0)
            balloon_->hide();
        else
            balloon_->showText(items_[over].hint, mapToGlobal(rects_[over].bottomLeft() + QPoint(4, 6)));
    }
}

void TToolbar::mouseMoveEvent(QMouseEvent*)
{
    tick();
}

void TToolbar::mousePressEvent(QMouseEvent* event)
{
    pressed_ = itemAt(event->position().toPoint());
    // A disabled button never becomes the pressed one, so it is not drawn sunken and its release
    // does nothing.
    if (pressed_ >= 0 && !isEnabled(items_[pressed_].command))
        pressed_ = -1;
    update();
}

void TToolbar::mouseReleaseEvent(QMouseEvent* event)
{
    const int released = itemAt(event->position().toPoint());
    // The pressed state ends before the signal goes out, so a slot that opens a modal dialog does
    // not leave the button drawn sunken.
    const int pressed = pressed_;
    pressed_ = -1;
    update();
    // Releasing on another button or outside cancels the click.
    if (pressed >= 0 && released == pressed) {
        emit command(items_[pressed].command);
        refreshStates();
    }
}

void TToolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), face);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(0, height - 1, width(), height - 1);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].command == 0)
            continue;
        const QRect r = rects_[i];
        // A sunken button, held down or checked, swaps its light and dark edges and shifts the
        // icon by one pixel.
        const bool sunken = static_cast<int>(i) == pressed_ || (i < checked_.size() && checked_[i]);
        p.setPen(sunken ? QColor(128, 128, 128) : Qt::white);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? Qt::white : QColor(128, 128, 128));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        items_[i].icon.paint(&p, sunken ? r.translated(1, 1) : r);
        // The pattern stays one pixel inside, leaving the edges of a disabled button clear.
        if (i < enabled_.size() && !enabled_[i])
            p.fillRect(r.adjusted(1, 1, -1, -1), QBrush(grayingPattern()));
    }
}
