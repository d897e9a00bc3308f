/*
 * Turns metafile bytes into a recorded QPicture and paints it scaled into a rectangle. draw calls
 * load, which reads the file and hands its bytes to loadBytes; that takes the size from the
 * header, finds where the records end and has playRecords decode a run of them. playRecords
 * replaces picture_ and bounds_ only when the decoder succeeds. loaded_ is set last, and from then
 * on load returns at once; after a failure it stays false, so the next draw reads the file again.
 */
#include "studio/objects/picture/TMetafileRenderer.h"

#include "studio/objects/picture/TMetafileDevice.h"

#include <QFile>
#include <QPainter>
#include <QtEndian>

namespace {

constexpr std::size_t metaHeaderSize = 18;
const unsigned char endRecord[6] = {3, 0, 0, 0, 0, 0};

}  // namespace

// Decodes a copy that is cut after the first count records, closed with an end record and given a
// matching header, so that each prefix is a complete metafile of its own. With count 0 just the
// header and the end record remain. count must not exceed recordEnds.size().
bool TMetafileRenderer::playRecords(const std::vector<unsigned char>& bytes, std::size_t headerEnd,
                                    const std::vector<std::size_t>& recordEnds, std::size_t count)
{
    const std::size_t end = count == 0 ? headerEnd : recordEnds[count - 1];
    std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(end));
    prefix.insert(prefix.end(), std::begin(endRecord), std::end(endRecord));
    // The standard header states the file's size and its largest record in words; the decoder
    // allocates by them, so they are set to what the records really are.
    const std::size_t meta = headerEnd - metaHeaderSize;
    // Sizes are in 16-bit words. The appended end record takes 3, which is therefore the least
    // value; with no records the file size below comes to (18 + 6) / 2 = 12 words.
    std::uint32_t largest = 3;
    for (std::size_t i = 0, start = headerEnd; i < count; start = recordEnds[i], ++i)
        largest = std::max<std::uint32_t>(largest, std::uint32_t((recordEnds[i] - start) / 2));
    qToLittleEndian<std::uint16_t>(std::uint16_t(metaHeaderSize / 2), prefix.data() + meta + 2);
    // Counted from the standard header, so a placeable header in front of it is left out.
    qToLittleEndian<std::uint32_t>(std::uint32_t((prefix.size() - meta) / 2), prefix.data() + meta + 6);
    qToLittleEndian<std::uint32_t>(largest, prefix.data() + meta + 12);
    QPicture picture;
    QRectF bounds;
    bool played = false;
    {
        // The inner scope ends the painter before the picture is copied, because a QPicture is
        // complete only once its painter has finished.
        QPainter painter(&picture);
        played = TMetafileDevice::play(prefix, painter, bounds);
    }
    if (!played)
        return false;
    picture_ = picture;
    bounds_ = bounds;
    return true;
}

bool TMetafileRenderer::loadBytes(std::vector<unsigned char> bytes)
{
    width_ = height_ = 0;
    std::size_t headerEnd = 0;
    int pointsWide = 0, pointsHigh = 0;
    if (bytes.size() >= placeableHeaderSize && qFromLittleEndian<std::uint32_t>(bytes.data()) == placeableKey) {
        headerEnd = placeableHeaderSize;
        const unsigned char* h = bytes.data();
        const int left = qFromLittleEndian<std::int16_t>(h + 6);
        const int top = qFromLittleEndian<std::int16_t>(h + 8);
        const int right = qFromLittleEndian<std::int16_t>(h + 10);
        const int bottom = qFromLittleEndian<std::int16_t>(h + 12);
        const int unitsPerInch = qFromLittleEndian<std::uint16_t>(h + 14);
        // Without units per inch the size is unknown and the picture is stretched.
        if (unitsPerInch != 0) {
            // An inch is 25400 micrometres or 72 points: a frame 2880 units wide at 1440 units per
            // inch gives 50800 micrometres and 144 points.
            width_ = (right - left) * 25400 / unitsPerInch;
            height_ = (bottom - top) * 25400 / unitsPerInch;
            // The decoder draws a placeable file in points.
            pointsWide = (right - left) * 72 / unitsPerInch;
            pointsHigh = (bottom - top) * 72 / unitsPerInch;
        }
    }
    // Record framing only: every record that fits the file, up to the end record. A record that
    // does not fit ends the picture there.
    if (bytes.size() < headerEnd + metaHeaderSize)
        return false;
    headerEnd += metaHeaderSize;
    std::vector<std::size_t> recordEnds;
    // pos counts bytes and size counts words, so a record spans size * 2 bytes and needs at least
    // 3 words for its own size and function fields. size is held in 64 bits so that doubling a
    // huge value cannot wrap round and pass the bounds test.
    for (std::size_t pos = headerEnd; pos + 6 <= bytes.size();) {
        const std::uint64_t size = qFromLittleEndian<std::uint32_t>(bytes.data() + pos);
        const std::uint16_t function = qFromLittleEndian<std::uint16_t>(bytes.data() + pos + 4);
        if (function == 0 || size < 3 || pos + size * 2 > bytes.size())
            break;
        pos += std::size_t(size) * 2;
        recordEnds.push_back(pos);
    }
    if (headerEnd > bytes.size())
        return false;
    bool played = playRecords(bytes, headerEnd, recordEnds, recordEnds.size());
    if (!played && !recordEnds.empty()) {
        // The decoder refused a record: keep the longest run of records it accepts.
        std::size_t good = 0, bad = recordEnds.size();
        // Binary search between good, a count that played or 0, and bad, a count that was refused;
        // it relies on every longer run failing too. With five records and the third one bad it
        // tries 2, which plays, then 3, which fails, and keeps 2.
        while (bad - good > 1) {
            const std::size_t mid = good + (bad - good) / 2;
            if (playRecords(bytes, headerEnd, recordEnds, mid))
                good = mid;
            else
                bad = mid;
        }
        played = good > 0 && playRecords(bytes, headerEnd, recordEnds, good);
    }
    if (!played) {
        width_ = height_ = 0;
        return false;
    }
    // A placeable file is scaled by its header frame in points; otherwise the extent reported by
    // the decoder stands.
    if (pointsWide > 0 && pointsHigh > 0)
        bounds_ = QRectF(0, 0, pointsWide, pointsHigh);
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
    // Without a known size, or with an empty rectangle, the rectangle is returned unchanged, which
    // also keeps the divisions below from dividing by zero. A picture of 50800 x 25400 in a 100 x
    // 100 rectangle gives 508 > 254, so the width stays 100, the height becomes 50 and centring
    // moves it down by 25.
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
    // Empty bounds would make the scale below divide by zero.
    if (target.width() <= 0 || target.height() <= 0 || bounds_.isEmpty())
        return;
    painter.save();
    painter.setClipRect(target, Qt::IntersectClip);
    // The painter applies the last transform first: a picture point is moved so that the bounds
    // start at 0, 0, then scaled, then shifted to the target's corner. Changing the order of these
    // calls misplaces the picture.
    painter.translate(target.topLeft());
    painter.scale(target.width() / bounds_.width(), target.height() / bounds_.height());
    painter.translate(-bounds_.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawPicture(0, 0, picture_);
    painter.restore();
}
