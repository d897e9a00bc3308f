#pragma once
// Picture files made by the tests: a placeable metafile from a few records, and PNG files
// with alpha or with a header that declares any size.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

namespace TestPictures {

// One metafile record: function and 16-bit parameters (as they stand in the file).
struct Record {
    std::uint16_t function;
    std::vector<std::uint16_t> params;
};

// Records the tests use.
Record setWindowOrg(int x, int y);
Record setWindowExt(int width, int height);
Record solidBrush(QColor colour);  // creates object 0 when it is the first
Record nullPen();
Record selectObject(int index);
Record rectangle(int left, int top, int right, int bottom);
Record rawRecord(std::uint32_t sizeWords, std::uint16_t function);

// Placeable header (bbox in units of unitsPerInch), standard header, the records and the end
// record.
QByteArray metafile(int left, int top, int right, int bottom, int unitsPerInch, const std::vector<Record>& records,
                    bool endRecord = true);
// A metafile of width x height inches, filled with one colour.
QByteArray filledMetafile(int widthInches, int heightInches, QColor colour);

QByteArray png(const QImage& image);
// A PNG whose header declares width x height but holds no picture data.
QByteArray pngHeaderOnly(std::uint32_t width, std::uint32_t height);

bool write(const QString& path, const QByteArray& bytes);

}  // namespace TestPictures
