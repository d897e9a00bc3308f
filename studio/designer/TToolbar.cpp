/*
 * Lays out, paints and operates a row of command buttons. setItems() computes one rectangle per
 * item, and items_, rects_ and enabled_ are read with the same index, which pressed_ and hinted_
 * also hold. Painting uses the cached enabled states, which refreshStates() renews, while a press
 * asks the query directly. A command goes out only when press and release fall on the same button.
 * A timer and mouse moves both drive the hint balloon through tick().
 */
#include "studio/designer/TToolbar.h"

#include "studio/designer/TBalloonWindow.h"
#include "studio/designer/TDesignerCommand.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

const QColor face(212, 208, 200);

// The "GrayingBitmap" pattern laid over a disabled button: every other pixel in the face colour.
const QPixmap& grayingPattern()
{
    // Built on first use, because a QPixmap needs the application object, which does not exist yet
    // when namespace-level objects are constructed.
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

// Here vertical means that the bars stand upright, so their lengths run along y and the guide line
// is horizontal. The top and bottom alignment glyphs use it that way.
void alignBars(QPainter& p, const QRect& r, bool vertical, int edge)
{
    // edge: -1 start, 0 centre, 1 end; two bars of different length against a guide line.
    const int c = vertical ? r.center().x() : r.center().y();
    p.setPen(QPen(Qt::black, 1));
    const int lengths[2] = {12, 7};
    for (int i = 0; i < 2; ++i) {
        const int len = lengths[i];
        const int span = vertical ? r.height() : r.width();
        // For a 25-pixel button the bars of 12 and 7 start at 5 and 5 for the start edge, at 8 and
        // 13 for the end edge (both finishing at 19), and at 6 and 9 when centred.
        const int start = edge < 0 ? 5 : edge > 0 ? span - 5 - len : (span - len) / 2;
        // Bars are 4 thick and 6 apart, covering c-5 to c-2 and c+1 to c+4, which leaves two free
        // pixels around the centre.
        const int offset = c - 5 + i * 6;
        const QRect bar = vertical ? QRect(offset, r.top() + start, 4, len)
                                   : QRect(r.left() + start, offset, len, 4);
        p.fillRect(bar, QColor(40, 80, 160));
    }
    const int span = vertical ? r.height() : r.width();
    // The guide lies one pixel outside the aligned bar ends: at 4 before bars starting at 5, or at
    // 20 after bars ending at 19.
    const int guide = edge < 0 ? 4 : edge > 0 ? span - 5 : span / 2;
    if (vertical)
        p.drawLine(r.left() + 4, r.top() + guide, r.right() - 4, r.top() + guide);
    else
        p.drawLine(r.left() + guide, r.top() + 4, r.left() + guide, r.bottom() - 4);
}

}  // namespace

TToolbar::TToolbar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OWLToolbar"));
    setFixedHeight(height);
    // Without tracking, move events would arrive only while a mouse button is held.
    setMouseTracking(true);
    balloon_ = new TBalloonWindow(this);
    timer_ = new QTimer(this);
    // Polling notices the pointer leaving the toolbar, when no further move events come here.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &TToolbar::tick);
    timer_->start();
    // A filter on the application object sees the events of other widgets too, which is how
    // releases outside the toolbar lead to a refresh.
    QCoreApplication::instance()->installEventFilter(this);
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, &TToolbar::scheduleRefresh);
}

// Buttons touch each other; only gap items add space. A button, a gap of 8 and a button give x
// positions 3 and 36 (3 + 25 + 8).
void TToolbar::setItems(std::vector<Item> items)
{
    items_ = std::move(items);
    rects_.clear();
    int x = 3;
    for (const Item& item : items_) {
        if (item.command == 0) {
            // A gap gets an empty rectangle so that rects_ keeps the same indexes as items_.
            rects_.emplace_back();
            x += item.gapWidth;
            continue;
        }
        rects_.emplace_back(x, (height - buttonSize) / 2, buttonSize, buttonSize);
        x += buttonSize;
    }
    // States of the previous items must not be applied to the new ones.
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
    // Cleared before the queries run, so a change reported meanwhile can schedule another refresh.
    refreshPending_ = false;
    std::vector<bool> states(items_.size(), false);
    // Gaps count as disabled and are never passed to the query.
    for (std::size_t i = 0; i < items_.size(); ++i)
        states[i] = items_[i].command != 0 && isEnabled(items_[i].command);
    // Repaints only on a difference, so frequent refreshes with the same answers cost no painting.
    if (states != enabled_) {
        enabled_ = std::move(states);
        update();
    }
}

void TToolbar::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    // The filter runs before the event reaches its target. A zero timer fires once control is back
    // in the event loop, and the pending flag folds several releases into one refresh.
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
    // Returning true would swallow the event before its target received it.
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
    // Without a query every button counts as enabled.
    return !enabledQuery_ || enabledQuery_(command);
}

void TToolbar::setCheckedQuery(std::function<bool(int)> query)
{
    // Checked states are not cached: paintEvent() asks this query for each button, so a new answer
    // shows at the next repaint.
    checkedQuery_ = std::move(query);
    update();
}

// Returns an index into items_, not a command number, or -1 over gaps and free space.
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
    // Acts only when the button under the mouse changes, so the repeated calls do not keep
    // reshowing the balloon. Disabled buttons show their hints too.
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
    // Asks afresh, as enabled_ may lag behind until the scheduled refresh. With -1 stored, the
    // following release sends nothing.
    if (pressed_ >= 0 && !isEnabled(items_[pressed_].command))
        pressed_ = -1;
    update();
}

void TToolbar::mouseReleaseEvent(QMouseEvent* event)
{
    const int released = itemAt(event->position().toPoint());
    const int pressed = pressed_;
    // Reset before the command is emitted, so a handler that runs its own event loop, such as a
    // dialog, sees the button raised.
    pressed_ = -1;
    update();
    // Releasing away from the pressed button cancels the click.
    if (pressed >= 0 && released == pressed) {
        emit command(items_[pressed].command);
        // Directly connected handlers have finished by now, so the query sees what the command
        // changed.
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
        const bool sunken = static_cast<int>(i) == pressed_ ||
                            (checkedQuery_ && checkedQuery_(items_[i].command));
        // Light edges at the top and left make a button look raised; swapping the two colours,
        // with the glyph moved by one pixel, makes it look pressed.
        p.setPen(sunken ? QColor(128, 128, 128) : Qt::white);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(sunken ? Qt::white : QColor(128, 128, 128));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        // Glyphs change pen, brush, font and render hints, which must not leak into the next
        // button.
        p.save();
        drawGlyph(p, items_[i].command, sunken ? r.translated(1, 1) : r);
        p.restore();
        // Laid over the finished glyph but inside the edges, so the button outline stays clear.
        if (i < enabled_.size() && !enabled_[i])
            p.fillRect(r.adjusted(1, 1, -1, -1), QBrush(grayingPattern()));
    }
}

void TToolbar::drawGlyph(QPainter& p, int command, const QRect& r)
{
    using namespace TDesignerCommand;
    p.setRenderHint(QPainter::Antialiasing, false);
    // A 25 x 25 button leaves the glyph an area of 15 x 17 pixels.
    const QRect g = r.adjusted(5, 4, -5, -4);
    switch (command) {
    case fileNew: {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawPolygon(QPolygon({g.topLeft(), QPoint(g.right() - 4, g.top()), QPoint(g.right(), g.top() + 4),
                                g.bottomRight(), g.bottomLeft()}));
        break;
    }
    case fileOpen:
        p.setPen(Qt::black);
        p.setBrush(QColor(230, 190, 60));
        p.drawRect(g.adjusted(0, 4, 0, 0));
        p.drawRect(QRect(g.left(), g.top() + 2, 6, 2));
        break;
    case fileSave:
        p.setPen(Qt::black);
        p.setBrush(QColor(40, 60, 140));
        p.drawRect(g);
        p.fillRect(QRect(g.left() + 3, g.top() + 1, g.width() - 6, 5), Qt::white);
        p.fillRect(QRect(g.left() + 4, g.bottom() - 5, g.width() - 8, 5), QColor(200, 200, 200));
        break;
    case editCut:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(g.topLeft() + QPoint(2, 0), g.bottomRight() - QPoint(2, 5));
        p.drawLine(g.topRight() - QPoint(2, 0), g.bottomLeft() + QPoint(2, -5));
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRect(g.left(), g.bottom() - 5, 5, 5));
        p.drawEllipse(QRect(g.right() - 5, g.bottom() - 5, 5, 5));
        break;
    case editCopy:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(QRect(g.left(), g.top(), 9, 11));
        p.drawRect(QRect(g.left() + 5, g.top() + 5, 9, 11));
        break;
    case editPaste:
        p.setPen(Qt::black);
        p.setBrush(QColor(180, 130, 60));
        p.drawRect(g.adjusted(0, 1, -3, 0));
        p.setBrush(Qt::white);
        p.drawRect(g.adjusted(5, 6, 0, 0));
        break;
    case alignLeft: alignBars(p, r, false, -1); break;
    case alignRight: alignBars(p, r, false, 1); break;
    case alignTop: alignBars(p, r, true, -1); break;
    case alignBottom: alignBars(p, r, true, 1); break;
    case centerHorizontal: alignBars(p, r, false, 0); break;
    case centerVertical: alignBars(p, r, true, 0); break;
    case formatProperties:
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(g);
        // With a height of 17 this draws four text lines, at offsets 3, 6, 9 and 12 from the top.
        for (int y = g.top() + 3; y < g.bottom() - 1; y += 3)
            p.drawLine(g.left() + 3, y, g.right() - 3, y);
        break;
    case insertLed:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(QColor(220, 30, 30));
        p.drawEllipse(g.adjusted(1, 1, -1, -1));
        break;
    case testRun:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::black);
        p.setBrush(QColor(30, 160, 50));
        p.drawPolygon(QPolygon({g.topLeft() + QPoint(2, 0), QPoint(g.right(), g.center().y()),
                                g.bottomLeft() + QPoint(2, 0)}));
        break;
    // A command without a glyph of its own still gets a visible button.
    default: {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(14);
        p.setFont(f);
        p.setPen(QColor(20, 40, 160));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
}
