/*
 * Draws a rectangle outline and carries a reserved byte and a settings block unchanged from load
 * to save. The public constructors go through the protected one, which sets the default script,
 * and then apply a rectangle or a stream record. Reading and writing must keep the same field
 * order: flags, base record, reserved byte, settings. Copies are made through TFrameSnapshot.
 */
#include "studio/objects/frame/TFrameObject.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/frame/TFrameSnapshot.h"

#include <QPainter>

#include <cstdio>

TFrameObject::TFrameObject(TPanelPage* page) : TPanelObject(page)
{
    setScript("Kommentar");
}

TFrameObject::TFrameObject(TPanelPage* page, int x, int y, int width, int height) : TFrameObject(page)
{
    setPageRect(QRect(x, y, width, height));
}

TFrameObject::TFrameObject(TPanelStream& s, TPanelPage* page) : TFrameObject(page)
{
    s.readU32();  // flags, always 0
    readRecord(s);
    const std::uint8_t reserved = s.readU8();
    // The values are read into locals and taken over only if the stream is still good, so a
    // truncated record leaves the defaults of a new Frame in place.
    Settings settings{};
    s.readBytes(settings.data(), settings.size());
    if (s.good()) {
        reserved_ = reserved;
        settings_ = settings;
    }
}

TFrameObject::Settings TFrameObject::newSettings()
{
    // Colour 0x000000, 1, 0, 0, 0, 0, 0, 4 (u32 u16 u16 u16 u32 u32 u16 u16), little-endian.
    Settings s{};
    // The first u16 follows the four colour bytes, so its low byte is at offset 4. The last u16
    // takes offsets 20 and 21 of the 22 bytes.
    s[4] = 1;
    s[20] = 4;
    return s;
}

void TFrameObject::registerKind()
{
    TKindRegistry::instance().add<TFrameObject>(kindTag, [](const TPanelObject& o, TKindRegistry::Fields& f) {
        const auto& frame = static_cast<const TFrameObject&>(o);
        std::string hex;
        for (std::uint8_t b : frame.settings()) {
            char digits[4];
            // Two digits and the terminator fit the buffer; the zero padding makes the 22 bytes
            // exactly 44 characters, so each byte can be found by position.
            std::snprintf(digits, sizeof digits, "%02X", b);
            hex += digits;
        }
        f.emplace_back("reserved", std::to_string(frame.reserved()));
        f.emplace_back("frame settings", hex);
    });
    // The designer sizes a new Frame as a Button; its offered name is not used.
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint pt) -> TPanelObject* {
        return new TFrameObject(p, pt.x(), pt.y(), 101, 51);
    });
}

void TFrameObject::setStoredBlock(std::uint8_t reserved, const Settings& settings)
{
    reserved_ = reserved;
    settings_ = settings;
}

void TFrameObject::writeRecord(TPanelStream& s) const
{
    s.writeU32(0);
    TPanelObject::writeRecord(s);
    s.writeU8(reserved_);
    s.writeBytes(settings_.data(), settings_.size());
}

TPanelObject* TFrameObject::clone(int dx, int dy, TPanelPage* page) const
{
    // The temporary snapshot is gone after this statement; the new object holds its own copy of
    // the settings and, as with any object made from a Frame snapshot, has no name.
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TFrameObject::makeSnapshot() const
{
    return std::make_unique<TFrameSnapshot>(*this);
}

void TFrameObject::paintObject(QPainter& painter)
{
    // Only the outline: the page shows through inside.
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // With a one-pixel pen, drawRect covers one pixel more than the rectangle's width and height.
    // On a 101 x 51 Frame the right line falls on x = 100, the last visible column, instead of
    // outside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
