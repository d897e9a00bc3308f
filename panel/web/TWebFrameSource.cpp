/*
 * Keeps one image of the page and turns its repaints into messages of PNG tiles. The
 * application-wide event filter gathers painted regions in dirty_, a single-shot timer lets them
 * settle, and flush() draws them into frame_ and emits the encoded tiles. keyFrame() serves a
 * newcomer from the same image and keeps its message until the next flush or page change. dirty_
 * is in the page widget's coordinates, while frame_ and the tiles count from the page's corner.
 * stale_ means that frame_ has missed changes and must be drawn whole.
 */
#include "panel/web/TWebFrameSource.h"

#include "studio/document/TPanelPage.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QPaintEvent>
#include <QWidget>
#include <QtEndian>

namespace {

// Paints of one change come within a few milliseconds; they go out as one message.
constexpr int settleMs = 10;
// More rectangles than this are sent as runs of grid cells, so that scattered changes do not
// become one picture of the whole page.
constexpr int maxTiles = 24;
constexpr int cellWidth = 64;
constexpr int cellHeight = 32;

// The cells of the region, joined along each row of cells, clipped to the area.
QList<QRect> cellRuns(const QRegion& region, const QRect& area)
{
    QList<QRect> runs;
    for (int top = area.top(); top <= area.bottom(); top += cellHeight) {
        int runStart = -1;
        // The loop goes one cell past the right edge on purpose: that empty cell closes a run
        // reaching the edge. For an area 100 wide starting at 0, left takes 0, 64 and 128; with
        // both real cells dirty the run ends at 128 and the clipping cuts it to 100.
        for (int left = area.left(); left <= area.right() + cellWidth; left += cellWidth) {
            const QRect cell = QRect(left, top, cellWidth, cellHeight).intersected(area);
            const bool dirty = !cell.isEmpty() && region.intersects(cell);
            if (dirty && runStart < 0)
                runStart = left;
            if (!dirty && runStart >= 0) {
                runs.append(QRect(runStart, top, left - runStart, cellHeight).intersected(area));
                runStart = -1;
            }
        }
    }
    return runs;
}

void appendLittle16(QByteArray& out, int value)
{
    // Converted before the raw bytes are copied, so the order is the same on every host: 300 goes
    // out as 2C 01.
    const quint16 v = qToLittleEndian(quint16(value));
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

void appendLittle32(QByteArray& out, qsizetype value)
{
    const quint32 v = qToLittleEndian(quint32(value));
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

}  // namespace

TWebFrameSource::TWebFrameSource(QObject* parent) : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, &TWebFrameSource::flush);
    QCoreApplication::instance()->installEventFilter(this);
}

TWebFrameSource::~TWebFrameSource()
{
    // The application object may already be gone when the program ends, and its filters with it.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void TWebFrameSource::setPage(TPanelPage* page)
{
    page_ = page;
    // Changes and key frame of the previous page are dropped unsent. Without a page the image is
    // empty, so pageSize() gives 0 by 0.
    stale_ = true;
    keyFrame_.clear();
    dirty_ = QRegion();
    frame_ = page ? QImage(pageArea().size(), QImage::Format_RGB32) : QImage();
    if (page_)
        markDirty(pageArea());
}

TPanelPage* TWebFrameSource::page() const
{
    return page_;
}

QSize TWebFrameSource::pageSize() const
{
    return frame_.size();
}

QRect TWebFrameSource::pageArea() const
{
    return page_ ? QRect(page_->pageOrigin(), QSize(page_->pageWidth(), page_->pageHeight())) : QRect();
}

void TWebFrameSource::setViewerCount(int viewers)
{
    viewers_ = viewers;
}

bool TWebFrameSource::eventFilter(QObject* watched, QEvent* event)
{
    // Only what the page's own painting changes; the drawing for the web view paints too.
    if (event->type() == QEvent::Paint && !drawing_ && page_) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && (widget == page_ || page_->isAncestorOf(widget))) {
            // A paint region counts from the painted widget's own corner: a child at (40, 10) that
            // paints its corner marks (40, 10) of the page.
            const QPoint offset = widget == page_ ? QPoint() : widget->mapTo(page_.data(), QPoint());
            markDirty(static_cast<QPaintEvent*>(event)->region().translated(offset));
        }
    }
    return QObject::eventFilter(watched, event);
}

void TWebFrameSource::markDirty(const QRegion& region)
{
    dirty_ += region.intersected(pageArea());
    // A running timer is not restarted, so steady painting cannot put the message off: the first
    // change starts the wait and later ones join it.
    if (!dirty_.isEmpty() && !settle_.isActive())
        settle_.start();
}

void TWebFrameSource::flush()
{
    if (!page_ || dirty_.isEmpty())
        return;
    if (viewers_ == 0) {
        // Drawn in full for the next viewer.
        stale_ = true;
        keyFrame_.clear();
        dirty_ = QRegion();
        return;
    }
    // A stale frame lacks changes that were dropped while nobody watched; drawing the dirty part
    // alone would leave old pixels around it.
    const QRegion region = stale_ ? QRegion(pageArea()) : dirty_;
    dirty_ = QRegion();
    stale_ = false;
    keyFrame_.clear();
    emit frameReady(encode(draw(region)));
}

QList<QRect> TWebFrameSource::draw(const QRegion& region)
{
    QList<QRect> rects;
    for (const QRect& r : region)
        rects.append(r);
    if (rects.size() > maxTiles)
        rects = cellRuns(region, pageArea());
    // Moves page widget coordinates into the image: with an origin of (10, 20), a rectangle at
    // (15, 25) is drawn at (5, 5).
    const QPoint origin = pageArea().topLeft();
    // render() makes the widgets paint. Without this flag the event filter would mark those paints
    // as new changes, and each flush would bring on the next.
    drawing_ = true;
    for (const QRect& r : rects)
        page_->render(&frame_, r.topLeft() - origin, QRegion(r));
    drawing_ = false;
    ++renders_;
    for (QRect& r : rects)
        r.translate(-origin);
    return rects;
}

QByteArray TWebFrameSource::encode(const QList<QRect>& rects) const
{
    QByteArray message;
    // Three bytes of header, then twelve before each picture: one tile with a PNG of 500 bytes
    // makes a message of 515.
    message.append(char(1));
    appendLittle16(message, int(rects.size()));
    for (const QRect& r : rects) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // Quick compression: a change must reach the viewers at once, yet every viewer is sent it.
        writer.setQuality(80);
        writer.write(frame_.copy(r));
        appendLittle16(message, r.x());
        appendLittle16(message, r.y());
        appendLittle16(message, r.width());
        appendLittle16(message, r.height());
        appendLittle32(message, png.size());
        message.append(png);
    }
    return message;
}

QByteArray TWebFrameSource::keyFrame()
{
    if (!page_)
        return {};
    // Changes still waiting for the timer may be missing from this picture; the next flush sends
    // them as tiles.
    if (stale_) {
        draw(pageArea());
        stale_ = false;
    }
    if (keyFrame_.isEmpty())
        keyFrame_ = encode({QRect(QPoint(), frame_.size())});
    return keyFrame_;
}
