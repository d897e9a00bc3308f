/*
 * Shows a small filled square on the page and turns the mouse on it into page messages: a left
 * press sends the handle's number, a left release sends a button-up at the matching page point. It
 * starts hidden and does no resizing itself.
 */
#include "studio/designer/TSizeHandle.h"

#include "studio/document/TPanelPage.h"
#include "studio/document/TWindowMessage.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

TSizeHandle::TSizeHandle(TPanelPage* page, int number) : QWidget(page), page_(page), number_(number)
{
    resize(size, size);
    setCursor(cursorOf(number));
    // Mouse events the handle leaves ignored, such as moves, would otherwise go on to the page.
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
}

Qt::CursorShape TSizeHandle::cursorOf(int number)
{
    // Opposite handles share a cursor; 4 and 8, the side middles, take the default.
    switch (number) {
    case 1:
    case 5:
        return Qt::SizeFDiagCursor;
    case 2:
    case 6:
        return Qt::SizeVerCursor;
    case 3:
    case 7:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::SizeHorCursor;
    }
}

void TSizeHandle::setColor(QColor color)
{
    color_ = color;
    update();
}

int TSizeHandle::sideAt(double zoom)
{
    // Zoom 2 gives 4 / 2 = 2; zoom 10 gives 0.4, rounded to 0 and held at 1 so the handle stays
    // visible.
    return std::max(1, int(std::lround(size / zoom)));
}

void TSizeHandle::setZoom(double zoom)
{
    resize(sideAt(zoom), sideAt(zoom));
}

void TSizeHandle::centreOn(QPoint windowPoint)
{
    move(windowPoint - QPoint(width() / 2, height() / 2));
}

void TSizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color_);
}

void TSizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        page_->sendMessage(TWindowMessage::SizeHandlePressed, WPARAM(number_));
    event->accept();
}

void TSizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // mapTo gives a point in the page's window; subtracting the origin makes it a page
        // coordinate.
        const QPoint pagePoint = mapTo(page_, event->position().toPoint()) - page_->pageOrigin();
        page_->sendMessage(TWindowMessage::LeftButtonUp,
                           TMessageWindow::keyState(event->buttons(), event->modifiers()),
                           TMessageWindow::pointParam(pagePoint));
    }
    event->accept();
}
