/*
 * A frameless tooltip window that sizes itself to one line of text and paints its own background,
 * border and text. showText() stores the text for paintEvent() to draw later.
 */
#include "studio/designer/TBalloonWindow.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

// The "tooltipBackGround" pattern: pale yellow with a sparse dot grid.
const QPixmap& backgroundPattern()
{
    // Built on the first paint and then reused; a QPixmap needs the running application, so it
    // cannot be a plain global.
    static const QPixmap pattern = [] {
        QPixmap p(4, 4);
        p.fill(QColor(255, 255, 225));
        QPainter painter(&p);
        painter.setPen(QColor(240, 232, 180));
        painter.drawPoint(0, 0);
        painter.drawPoint(2, 2);
        return p;
    }();
    return pattern;
}

}  // namespace

TBalloonWindow::TBalloonWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("BalloonWindow"));
    // Showing the balloon must not take the keyboard focus from the window being worked in.
    setAttribute(Qt::WA_ShowWithoutActivating);
}

void TBalloonWindow::showText(const QString& text, QPoint globalTopLeft)
{
    text_ = text;
    const QFontMetrics metrics(font());
    // Leaves 5 pixels free left and right and 3 above and below, as the text is drawn centred.
    resize(metrics.horizontalAdvance(text) + 10, metrics.height() + 6);
    move(globalTopLeft);
    show();
    raise();
    // A balloon that is already visible and keeps its size would otherwise go on showing the old
    // text.
    update();
}

void TBalloonWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(backgroundPattern()));
    painter.setPen(Qt::black);
    // A one-pixel outline reaches one pixel beyond the rectangle's width and height, so without
    // the adjustment the right and bottom edges would be clipped.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text_);
}
