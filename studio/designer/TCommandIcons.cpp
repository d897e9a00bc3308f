/*
 * Paints command pictures in code instead of loading images: iconOf prepares a square transparent
 * pixmap, drawGlyph chooses the drawing by command number, and the six alignment and centring
 * commands go on to alignBars. Each call paints anew with its own painter, so the pen, brush and
 * render hints a case leaves behind cannot reach another icon.
 */
#include "studio/designer/TCommandIcons.h"

#include "studio/designer/TDesignerCommand.h"

#include <QPainter>
#include <QPixmap>

using namespace TDesignerCommand;

namespace {

// With vertical set, the bars stand side by side and edge acts from top to bottom, so the top and
// bottom commands pass true; otherwise the bars lie one above the other and edge acts from left to
// right.
void alignBars(QPainter& p, const QRect& r, bool vertical, int edge)
{
    // edge: -1 start, 0 centre, 1 end; two bars of different length against a guide line.
    const int c = vertical ? r.center().x() : r.center().y();
    p.setPen(QPen(Qt::black, 1));
    const int lengths[2] = {12, 7};
    for (int i = 0; i < 2; ++i) {
        const int len = lengths[i];
        const int span = vertical ? r.height() : r.width();
        // In a span of 24 the bars start at 5 and 5 for the start edge, at 7 and 12 for the end
        // edge (both then end at pixel 18), and at 6 and 8 when centred.
        const int start = edge < 0 ? 5 : edge > 0 ? span - 5 - len : (span - len) / 2;
        // Bars 4 pixels thick at a pitch of 6 leave a gap of 2 and cover c - 5 to c + 4.
        const int offset = c - 5 + i * 6;
        const QRect bar = vertical ? QRect(offset, r.top() + start, 4, len)
                                   : QRect(r.left() + start, offset, len, 4);
        p.fillRect(bar, QColor(40, 80, 160));
    }
    const int span = vertical ? r.height() : r.width();
    // For the start and end edges the guide takes the pixel just outside the bars: 4 before a
    // start of 5, or 19 after an end at 18 in a span of 24. The centre guide crosses the bars, so
    // it must be drawn after them to stay visible.
    const int guide = edge < 0 ? 4 : edge > 0 ? span - 5 : span / 2;
    if (vertical)
        p.drawLine(r.left() + 4, r.top() + guide, r.right() - 4, r.top() + guide);
    else
        p.drawLine(r.left() + guide, r.top() + 4, r.left() + guide, r.bottom() - 4);
}

void drawGlyph(QPainter& p, int command, const QRect& r)
{
    // Straight edges stay crisp without smoothing; the cases with round or slanted shapes that
    // need it turn it on themselves.
    p.setRenderHint(QPainter::Antialiasing, false);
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
        // The white brush makes this second sheet cover the corner of the first, so the order of
        // the two matters.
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
    case insertFrame:
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // A one-pixel outline reaches one pixel past the rectangle's right and bottom, so taking 1
        // off the width puts the right stroke on g.right().
        p.drawRect(g.adjusted(0, 1, -1, -2));
        break;
    default: {
        // A command without a drawing of its own gets a question mark, so its icon is never blank.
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

}  // namespace

QIcon TCommandIcons::iconOf(int command)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content, so it must be cleared before the glyph is painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawGlyph(painter, command, QRect(0, 0, size, size));
    return QIcon(pixmap);
}
