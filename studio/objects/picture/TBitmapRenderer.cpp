/*
 * Decodes a picture once, keeps it in memory and paints it from there. draw calls load, which
 * decodes while nothing is held; both decode functions end in the same size checks, so a null
 * image stands for any failure.
 */
#include "studio/objects/picture/TBitmapRenderer.h"

#include <QFile>
#include <QImageReader>
#include <QPainter>

QImage TBitmapRenderer::decode(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file);
}

QImage TBitmapRenderer::decode(QIODevice& device)
{
    // The limit below counts megabytes: 4096 * 4096 pixels of 4 bytes are 64, plus 1 makes 65.
    QImageReader reader(&device);
    // The decoder refuses any allocation past this, also for formats without a size header.
    reader.setAllocationLimit(int(maxPixels * 4 / (1024 * 1024)) + 1);
    // The header may give no valid size, so the check is repeated on the decoded image.
    const QSize declared = reader.size();
    if (declared.isValid() && qint64(declared.width()) * declared.height() > maxPixels)
        return {};
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return {};
    if (qint64(image.width()) * image.height() > maxPixels)
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool TBitmapRenderer::load(const std::string& fileName)
{
    if (!image_.isNull())
        return true;
    if (fileName.empty())
        return false;
    image_ = decode(QString::fromLocal8Bit(fileName.c_str()));
    width_ = std::uint16_t(image_.width());
    height_ = std::uint16_t(image_.height());
    return !image_.isNull();
}

void TBitmapRenderer::draw(unsigned, const QRect& rect, const std::string& fileName, QPainter& painter)
{
    if (!load(fileName) || rect.isEmpty())
        return;
    // The saved state keeps the smoothing hint and composition mode from reaching later drawing.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(rect, image_);
    painter.restore();
}
