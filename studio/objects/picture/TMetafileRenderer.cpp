#include "studio/objects/picture/TMetafileRenderer.h"

#include "studio/objects/picture/TMetafileDevice.h"

#include <QFile>
#include <QPainter>
#include <QtEndian>

bool TMetafileRenderer::loadBytes(std::vector<unsigned char> bytes)
{
    width_ = height_ = 0;
    if (bytes.size() >= placeableHeaderSize && qFromLittleEndian<std::uint32_t>(bytes.data()) == placeableKey) {
        const unsigned char* h = bytes.data();
        const int left = qFromLittleEndian<std::int16_t>(h + 6);
        const int top = qFromLittleEndian<std::int16_t>(h + 8);
        const int right = qFromLittleEndian<std::int16_t>(h + 10);
        const int bottom = qFromLittleEndian<std::int16_t>(h + 12);
        const int unitsPerInch = qFromLittleEndian<std::uint16_t>(h + 14);
        // Without units per inch the size is unknown and the picture is stretched.
        if (unitsPerInch != 0) {
            width_ = (right - left) * 25400 / unitsPerInch;
            height_ = (bottom - top) * 25400 / unitsPerInch;
        }
    }
    QPicture picture;
    QRectF bounds;
    bool played = false;
    {
        QPainter painter(&picture);
        played = TMetafileDevice::play(bytes, painter, bounds);
    }
    if (!played) {
        width_ = height_ = 0;
        return false;
    }
    picture_ = picture;
    bounds_ = bounds;
    loaded_ = true;
    return true;
}

bool TMetafileRenderer::load(const std::string& fileName)
{
    if (loaded_)
        return true;
    if (fileName.empty())
        return false;
    QFile file(QString::fromLocal8Bit(fileName.c_str()));
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() > maxFileSize)
        return false;
    const QByteArray data = file.readAll();
    return loadBytes(std::vector<unsigned char>(data.begin(), data.end()));
}

QRect TMetafileRenderer::targetRect(unsigned options, const QRect& rect) const
{
    int l = rect.x(), t = rect.y();
    const int rw = rect.width(), rh = rect.height();
    int w = rw, h = rh;
    if (!(options & drawStretch) && width_ != 0 && height_ != 0 && rw > 0 && rh > 0) {
        if (width_ / rw > height_ / rh) {
            w = rw;
            h = int(qint64(w) * height_ / width_);
            if (options & drawCenter)
                t += (rh - h) / 2;
        } else {
            h = rh;
            w = int(qint64(h) * width_ / height_);
            if (options & drawCenter)
                l += (rw - w) / 2;
        }
    }
    return QRect(l, t, w, h);
}

void TMetafileRenderer::draw(unsigned options, const QRect& rect, const std::string& fileName, QPainter& painter)
{
    if (!load(fileName))
        return;
    const QRect target = targetRect(options, rect);
    if (target.width() <= 0 || target.height() <= 0 || bounds_.isEmpty())
        return;
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.topLeft());
    painter.scale(target.width() / bounds_.width(), target.height() / bounds_.height());
    painter.translate(-bounds_.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPicture(0, 0, picture_);
    painter.restore();
}
