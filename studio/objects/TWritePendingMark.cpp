/*
 * Lays a transparent child widget over the whole object and paints a dashed frame on it. An event
 * filter on the parent follows its size and newly added children, so the mark needs no calls after
 * construction.
 */
#include "studio/objects/TWritePendingMark.h"

#include <QEvent>
#include <QPainter>
#include <QPen>

const QColor TWritePendingMark::colour(255, 140, 0);

TWritePendingMark::TWritePendingMark(QWidget& object) : QWidget(&object)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(object.rect());
    object.installEventFilter(this);
    raise();
    show();
}

bool TWritePendingMark::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            raise();  // stays above controls the object creates meanwhile
    }
    return QWidget::eventFilter(watched, event);
}

void TWritePendingMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(colour, 2, Qt::DashLine);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 2-pixel pen is centred on its line, so an inset of 1 keeps its full width inside the
    // widget.
    painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}
