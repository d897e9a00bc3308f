// Any bytes as a picture file, through both renderers as a page draws them: the decoders must
// not crash, read outside their input or allocate without bound.
#include "studio/objects/picture/TBitmapRenderer.h"
#include "studio/objects/picture/TMetafileRenderer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Text records need fonts, which need the application object.
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QImage target(64, 48, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);

    TMetafileRenderer metafile;
    if (metafile.loadBytes(std::vector<unsigned char>(data, data + size))) {
        for (unsigned options : {0u, unsigned(TImageRenderer::drawStretch), unsigned(TImageRenderer::drawCenter)})
            metafile.draw(options, QRect(0, 0, 64, 48), "fuzz.wmf", painter);
    }

    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QImage image = TBitmapRenderer::decode(buffer);
    if (!image.isNull()) {
        if (qint64(image.width()) * image.height() > TBitmapRenderer::maxPixels)
            std::abort();
        painter.drawImage(QRect(0, 0, 64, 48), image);
    }
    return 0;
}
