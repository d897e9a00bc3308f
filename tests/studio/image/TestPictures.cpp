/*
 * Builds picture files in memory, field by field, so that tests can also make sizes and records
 * that no normal writer would produce. The record functions return parameters already in file
 * order, and metafile() serialises them behind two headers whose sizes and checksum it works out.
 * Whole PNG files come from Qt's encoder, while the header-only one is put together by hand.
 * Nothing touches the disk until write() is called.
 */
#include "TestPictures.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

namespace TestPictures {

namespace {

void put16(QByteArray& out, std::uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray& out, std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// PNG stores its numbers with the high byte first, unlike the metafile fields.
void putBig32(QByteArray& out, std::uint32_t v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// Red is in the lowest byte: pure red gives 0x0000FF and pure blue 0xFF0000.
std::uint32_t colourRef(QColor c)
{
    return std::uint32_t(c.red()) | std::uint32_t(c.green()) << 8 | std::uint32_t(c.blue()) << 16;
}

}  // namespace

// Parameters stand in reverse order, y before x. The cast keeps the low 16 bits, so -1 is stored
// as 0xFFFF.
Record setWindowOrg(int x, int y) { return {0x020B, {std::uint16_t(y), std::uint16_t(x)}}; }
Record setWindowExt(int width, int height) { return {0x020C, {std::uint16_t(height), std::uint16_t(width)}}; }

Record solidBrush(QColor colour)
{
    const std::uint32_t c = colourRef(colour);
    // The colour is split low word first: blue, 0xFF0000, becomes 0x0000 and 0x00FF.
    return {0x02FC, {0, std::uint16_t(c & 0xFFFF), std::uint16_t(c >> 16), 0}};
}

// Without an outline, a rectangle shows the brush colour alone.
Record nullPen() { return {0x02FA, {5, 0, 0, 0, 0}}; }
// The index counts created objects from 0, pens and brushes together.
Record selectObject(int index) { return {0x012D, {std::uint16_t(index)}}; }

Record rectangle(int left, int top, int right, int bottom)
{
    return {0x041B, {std::uint16_t(bottom), std::uint16_t(right), std::uint16_t(top), std::uint16_t(left)}};
}

Record rawRecord(std::uint32_t sizeWords, std::uint16_t function)
{
    // Marked by a size that the parameters do not have.
    return {function, {std::uint16_t(sizeWords & 0xFFFF), std::uint16_t(sizeWords >> 16), 0xFFFF}};
}

QByteArray metafile(int left, int top, int right, int bottom, int unitsPerInch, const std::vector<Record>& records,
                    bool endRecord)
{
    QByteArray head;
    put32(head, 0x9AC6CDD7);
    put16(head, 0);
    put16(head, std::uint16_t(left));
    put16(head, std::uint16_t(top));
    put16(head, std::uint16_t(right));
    put16(head, std::uint16_t(bottom));
    put16(head, std::uint16_t(unitsPerInch));
    put32(head, 0);
    std::uint16_t checksum = 0;
    // The checksum is the XOR of the ten words before it, so all of them must already be written.
    for (int i = 0; i < 20; i += 2)
        checksum ^= qFromLittleEndian<std::uint16_t>(head.constData() + i);
    put16(head, checksum);

    QByteArray body;
    // Three words is the size of the end record, the smallest there is: two for the size and one
    // for the function.
    std::uint32_t maxRecord = 3;
    for (const Record& r : records) {
        std::uint32_t size = std::uint32_t(3 + r.params.size());
        // A raw record states its own size in place of the real one.
        if (r.params.size() == 3 && r.params[2] == 0xFFFF)
            size = std::uint32_t(r.params[0]) | std::uint32_t(r.params[1]) << 16;
        put32(body, size);
        put16(body, r.function);
        // A raw record is written as size and function only, 6 bytes, whatever size it states.
        if (!(r.params.size() == 3 && r.params[2] == 0xFFFF))
            for (std::uint16_t p : r.params)
                put16(body, p);
        maxRecord = std::max<std::uint32_t>(maxRecord, std::uint32_t(3 + r.params.size()));
    }
    if (endRecord) {
        put32(body, 3);
        put16(body, 0);
    }
    QByteArray meta;
    put16(meta, 1);
    put16(meta, 9);
    put16(meta, 0x0300);
    // The size is in 16-bit words and covers the 18-byte standard header and the body, not the
    // placeable header.
    put32(meta, std::uint32_t((18 + body.size()) / 2));
    put16(meta, 4);
    put32(meta, maxRecord);
    put16(meta, 0);
    return head + meta + body;
}

QByteArray filledMetafile(int widthInches, int heightInches, QColor colour)
{
    // Coordinates are signed 16-bit values in the file, so 22 inches (31680) still fit and 23
    // (33120) do not.
    const int w = widthInches * 1440, h = heightInches * 1440;
    return metafile(0, 0, w, h, 1440,
                    {setWindowOrg(0, 0), setWindowExt(w, h), nullPen(), selectObject(0), solidBrush(colour),
                     selectObject(1), rectangle(0, 0, w, h)});
}

QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    // The checksum covers the chunk type and its data but not the length, so the type is part of
    // this buffer.
    QByteArray ihdr("IHDR");
    putBig32(ihdr, width);
    putBig32(ihdr, height);
    ihdr.append(char(8)).append(char(6)).append(char(0)).append(char(0)).append(char(0));
    // The length counts the data alone: 4 + 4 + 5 = 13 bytes, without the type.
    putBig32(out, 13);
    out += ihdr;
    putBig32(out, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(ihdr.constData()), uInt(ihdr.size()))));
    return out;
}

// An empty array succeeds and leaves an empty file; a short write returns false.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace TestPictures
