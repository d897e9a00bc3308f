#pragma once
// The picture of the running page for the web view. The page's widgets paint as usual; the
// regions they paint are collected, and once they settle the source draws those regions of the
// page with the page's own painting into one frame, encodes each changed rectangle as PNG and
// hands the message out once, for every viewer alike. Without viewers nothing is drawn.
//
// Tile message (binary, little-endian): u8 1, u16 count, then per tile u16 x, y, width, height,
// u32 length and the PNG bytes; x and y count from the page's top-left corner.
#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QTimer>

class TPanelPage;

class TWebFrameSource : public QObject {
    Q_OBJECT
public:
    explicit TWebFrameSource(QObject* parent = nullptr);
    ~TWebFrameSource() override;

    // Follows this page from now on; the whole page is drawn again.
    void setPage(TPanelPage* page);
    TPanelPage* page() const;
    QSize pageSize() const;
    // While there are none, changes are only noted.
    void setViewerCount(int viewers);
    // The whole current page as one tile message, for a viewer that has just come.
    QByteArray keyFrame();
    // How often the page has been drawn for the web view.
    int renders() const { return renders_; }

signals:
    // Changed rectangles, drawn once for all viewers.
    void frameReady(const QByteArray& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect pageArea() const;
    void markDirty(const QRegion& region);
    void flush();
    // Draws the region of the page into the frame; returns the rectangles drawn.
    QList<QRect> draw(const QRegion& region);
    QByteArray encode(const QList<QRect>& rects) const;

    QPointer<TPanelPage> page_;
    QImage frame_;
    QRegion dirty_;
    QTimer settle_;
    bool drawing_ = false;
    bool stale_ = true;
    int viewers_ = 0;
    int renders_ = 0;
    QByteArray keyFrame_;
};
