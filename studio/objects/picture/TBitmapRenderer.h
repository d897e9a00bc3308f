#pragma once
// A bitmap picture (PNG, BMP, JPEG, GIF and whatever else the image plug-ins read), drawn with
// its own alpha, smoothly stretched over the whole target rectangle. Files that declare more
// than maxPixels are refused before anything is decoded.
#include "studio/objects/picture/TImageRenderer.h"

#include <QImage>

class QIODevice;

class TBitmapRenderer : public TImageRenderer {
public:
    static constexpr std::uint16_t streamTag = 163;
    static constexpr qint64 maxPixels = 4096LL * 4096LL;

    void draw(unsigned options, const QRect& rect, const std::string& fileName,
              QPainter& painter) override;
    bool isLoaded() const override { return !image_.isNull(); }

    // Does nothing while a picture is held or the name is empty; true when a picture is held.
    bool load(const std::string& fileName);
    int width() const { return width_; }
    int height() const { return height_; }

    // The decoded picture of a file, premultiplied ARGB; null when missing, unreadable or too large.
    static QImage decode(const QString& fileName);
    static QImage decode(QIODevice& device);

private:
    QImage image_;
    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
};
