/*
 * Shows a lamp whose colour follows up to four PLC bits and which a fifth bit can make flash.
 * scriptCycle works the conditions out into keptState_, lays the temporary overrides over it (open
 * dialog, dark flash phase, lamp test) and shows the result as state_, which paintObject draws.
 * The RunTimeTick and LampTest messages just set flags, so the state follows with the next cycle.
 * registerPolling has to name the same bits and register offset that readBit asks for; setFields
 * works that offset out from the script text.
 */
#include "studio/objects/led/TLedObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/led/TLedSnapshot.h"
#include "studio/objects/led/TLedWndDlg.h"
#include "studio/script/TScriptSymbol.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

#include <map>

namespace {

constexpr std::uint32_t styleVisible = 0x10000000;
constexpr std::uint32_t styleClipSiblings = 0x04000000;
constexpr std::uint32_t exStyleTransparent = 0x00000020;

// Rectangle and ellipse colours by state: off, yellow, green, red, blue.
const QColor stateColours[5] = {QColor(127, 127, 127), QColor(255, 255, 0), QColor(0, 255, 0),
                                QColor(255, 0, 0), QColor(0, 0, 255)};

// The hatch over a lamp whose variable has no valid value.
const QColor notValidHatch(32, 32, 32);

// The condition rows in the order each priority tests them, with the state each one gives.
constexpr std::pair<TLedObject::Row, int> testOrder[4] = {{TLedObject::Blue, TLedObject::BlueState},
                                                          {TLedObject::Red, TLedObject::RedState},
                                                          {TLedObject::Yellow, TLedObject::YellowState},
                                                          {TLedObject::Green, TLedObject::GreenState}};

}  // namespace

namespace {

// A small lamp: a dark rim, the colour and a highlight, in a few flat tones.
QImage drawLamp(const QColor& colour, int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    // The image starts transparent so that the corners around the circle stay clear.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(64, 64, 64));
    p.drawEllipse(QRect(0, 0, size, size));
    p.setBrush(colour.darker(160));
    p.drawEllipse(QRect(1, 1, size - 2, size - 2));
    p.setBrush(colour);
    p.drawEllipse(QRect(2, 2, size - 4, size - 4));
    p.setBrush(colour.lighter(150));
    // At size 12 the highlight is 4 x 3 at 3, 3 with one white pixel inside; at size 16 it is 5 x
    // 4 at 4, 4 with a 2 x 2 white spot.
    const int spot = size / 4;
    p.drawEllipse(QRect(size / 4, size / 4, spot + 1, spot));
    p.setBrush(Qt::white);
    p.drawRect(QRect(size / 4 + 1, size / 4 + 1, std::max(1, spot / 2), std::max(1, spot / 2)));
    return image;
}

QPolygon outline16()
{
    // A closed staircase around the 16-pixel lamp. The numbers are x, y pairs from 0 to 16, read
    // two at a time below, so their count has to stay even.
    static const int xy[] = {5, 0,  5,  1,  3,  1,  3,  2,  2,  2,  2,  3,  1,  3,  1,  5,  0,  5,
                             0, 11, 1,  11, 1,  13, 2,  13, 2,  14, 3,  14, 3,  15, 5,  15, 5,  16,
                             11, 16, 11, 15, 13, 15, 13, 14, 14, 14, 14, 13, 15, 13, 15, 11, 16, 11,
                             16, 5,  15, 5,  15, 3,  14, 3,  14, 2,  13, 2,  13, 1,  11, 1,  11, 0,
                             5,  0};
    QPolygon polygon;
    for (std::size_t i = 0; i < std::size(xy); i += 2)
        polygon << QPoint(xy[i], xy[i + 1]);
    return polygon;
}

QPolygon outline12()
{
    static const int xy[] = {4, 0,  4,  1,  2,  1,  2,  2,  1,  2,  1,  4,  0,  4,  0,  8,  1,
                             8, 1,  10, 2,  10, 2,  11, 4,  11, 4,  12, 8,  12, 8,  11, 10, 11,
                             10, 10, 11, 10, 11, 8,  12, 8,  12, 4,  11, 4,  11, 2,  10, 2,  10,
                             1,  8,  1,  8,  0,  4,  0};
    QPolygon polygon;
    for (std::size_t i = 0; i < std::size(xy); i += 2)
        polygon << QPoint(xy[i], xy[i + 1]);
    return polygon;
}

void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    const auto& f = static_cast<const TLedObject&>(object).fields();
    // The order has to match the Row values that index bits, invert and priority. The flash row
    // has no priority, as it darkens the lamp and does not choose a colour.
    static const char* rows[] = {"red", "green", "yellow", "blue", "flash"};
    for (int i = 0; i < 5; ++i) {
        out.emplace_back(std::string(rows[i]) + " bit", std::to_string(f.bits[std::size_t(i)]));
        out.emplace_back("invert " + std::string(rows[i]), f.invert[std::size_t(i)] ? "1" : "0");
        if (i < 4)
            out.emplace_back(std::string(rows[i]) + " priority", std::to_string(f.priority[std::size_t(i)]));
    }
    out.emplace_back("variable area", std::to_string(f.area));
    out.emplace_back("datablock", std::to_string(f.datablock));
    out.emplace_back("size type", std::to_string(f.sizeType));
    out.emplace_back("rectangle", f.rectangle ? "1" : "0");
    out.emplace_back("any size", f.anySize ? "1" : "0");
    out.emplace_back("circular clip", f.circularClip ? "1" : "0");
}

}  // namespace

TLedObject::TLedObject(TPanelPage* page) : TPanelObject(page)
{
    // A round lamp leaves its corners unpainted, so Qt must not fill the background first.
    setAttribute(Qt::WA_NoSystemBackground);
}

TLedObject::TLedObject(TPanelPage* page, int x, int y) : TLedObject(page)
{
    setName("led");
    fields_.sizeType = page ? page->ledDefaultSize() : 1;
    const int side = fields_.sizeType == 2 ? 16 : 12;
    setPageRect(QRect(x, y, side, side));
    setUpWindow();
}

TLedObject::TLedObject(TPanelStream& stream, TPanelPage* page) : TLedObject(stream, page, stream.readU32()) {}

TLedObject::TLedObject(TPanelStream& s, TPanelPage* page, std::uint32_t flags) : TLedObject(page)
{
    // The flags word comes first in the stream and the base record second. The base part has to be
    // read before the datablock is put together below, as that needs kindByte().
    readRecord(s);
    Fields f;
    f.bits[Red] = s.readU16();
    f.bits[Green] = s.readU16();
    f.bits[Yellow] = s.readU16();
    // Blue has a place in the stream only when its flag is set. Reading it regardless would shift
    // the flash bit and what follows.
    f.bits[Blue] = (flags & flagBluePresent) ? s.readU16() : unused;
    f.bits[Flash] = s.readU16();
    f.sizeType = s.readU16();
    if (flags & flagPrioritiesPresent) {
        f.priority[Blue] = s.readU16();
        f.priority[Red] = s.readU16();
        f.priority[Yellow] = s.readU16();
        f.priority[Green] = s.readU16();
    }
    // After a failed read the object keeps its default fields, since f is a local until setFields
    // takes it.
    if (!s.good())
        return;
    f.circularClip = (flags & flagCircularClip) != 0;
    for (int i = 0; i < 5; ++i)
        f.invert[std::size_t(i)] = (flags & (flagInvertRed << i)) != 0;
    f.rectangle = (flags & flagRectangle) != 0;
    f.anySize = (flags & flagAnySize) != 0;
    f.area = int(flags >> areaShift) & 0xF;
    // Datablock 300 is stored as low byte 44 in the flags and high byte 1 in the kind byte: 44 +
    // 256 * 1 = 300. Without the high flag the kind byte is ignored.
    f.datablock = int(flags >> datablockLowShift) + ((flags & flagDatablockHigh) ? 256 * kindByte() : 0);
    setFields(f);
}

TLedObject::~TLedObject() = default;

void TLedObject::registerKind()
{
    TKindRegistry::instance().add<TLedObject>(kindTag, describe);
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint pt) {
        return new TLedObject(p, pt.x(), pt.y());
    });
}

void TLedObject::setUpWindow()
{
    TWindowRecord window = windowAttributes();
    window.style = TWindowRecord::styleChild | styleVisible | styleClipSiblings;
    window.exStyle = exStyleTransparent;
    setWindowAttributes(window);
}

void TLedObject::setFields(const Fields& fields)
{
    fields_ = fields;
    // The record has four bits for the area and two bytes for the datablock, so both are cut to
    // fit before anything uses them. The kind byte is taken from the clamped number, ready for
    // writeRecord.
    fields_.area &= 0xF;
    fields_.datablock = std::clamp(fields_.datablock, 0, 0xFFFF);
    setKindByte(std::uint8_t(fields_.datablock >> 8));
    registerOffset_ = TScriptDirectives::registerOffset(script());
    fitToSizeType();
    update();
}

void TLedObject::fitToSizeType()
{
    if (fields_.anySize)
        return;
    // Size type 1 is 12 pixels. An any-size lamp has already returned above and keeps the size it
    // was given.
    const int side = fields_.sizeType == 1 ? 12 : 16;
    QRect r = pageRect();
    if (r.size() != QSize(side, side)) {
        r.setSize(QSize(side, side));
        setPageRect(r);
    }
}

void TLedObject::setState(int state)
{
    // keptState_ is the lasting colour, to which the lamp returns after a flash or lamp test.
    // scriptCycle calls showState directly for those overrides, so that they do not replace it.
    keptState_ = state;
    showState(state);
}

void TLedObject::showState(int state)
{
    if (state == state_)
        return;
    state_ = state;
    update();
}

void TLedObject::writeRecord(TPanelStream& s) const
{
    const Fields& f = fields_;
    // The priorities are written below without a condition, so their flag is set from the start.
    // Blue is written only when it is used, and its flag has to agree with that or the reader
    // loses its place.
    std::uint32_t flags = flagPrioritiesPresent;
    if (f.bits[Blue] != unused)
        flags |= flagBluePresent;
    if (f.circularClip)
        flags |= flagCircularClip;
    for (int i = 0; i < 5; ++i)
        if (f.invert[std::size_t(i)])
            flags |= flagInvertRed << i;
    if (f.rectangle)
        flags |= flagRectangle;
    if (f.anySize)
        flags |= flagAnySize;
    if (f.datablock > 255)
        flags |= flagDatablockHigh;
    flags |= std::uint32_t(f.area & 0xF) << areaShift;
    flags |= std::uint32_t(f.datablock & 0xFF) << datablockLowShift;
    s.writeU32(flags);
    TPanelObject::writeRecord(s);
    s.writeU16(f.bits[Red]);
    s.writeU16(f.bits[Green]);
    s.writeU16(f.bits[Yellow]);
    if (f.bits[Blue] != unused)
        s.writeU16(f.bits[Blue]);
    s.writeU16(f.bits[Flash]);
    s.writeU16(std::uint16_t(f.sizeType));
    s.writeU16(f.priority[Blue]);
    s.writeU16(f.priority[Red]);
    s.writeU16(f.priority[Yellow]);
    s.writeU16(f.priority[Green]);
}

const char* TLedObject::kindName() const
{
    return "LED";
}

bool TLedObject::canResizeByHandle() const
{
    return fields_.anySize;
}

TPanelObject* TLedObject::clone(int dx, int dy, TPanelPage* page) const
{
    return TLedSnapshot(*this).createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TLedObject::makeSnapshot() const
{
    return std::make_unique<TLedSnapshot>(*this);
}

int TLedObject::openPropertiesDialog()
{
    const bool wasAnySize = fields_.anySize;
    // exec runs its own event loop, so cycles and ticks can still arrive. While this is set,
    // scriptCycle shows blue and each odd tick darkens the lamp, which makes the edited LED blink.
    dialogOpen_ = true;
    TLedWndDlg dialog(*this, parentWidget());
    const int result = dialog.exec() == QDialog::Accepted ? 1 : 0;
    dialogOpen_ = false;
    // Once any size is switched off, the old free size no longer applies and the lamp goes back to
    // 12 or 16 pixels.
    if (wasAnySize && !fields_.anySize)
        fitToSizeType();
    update();
    return result;
}

// --- reading the variable

bool TLedObject::usesVariable() const
{
    // Bit number 0 is a real bit; a row is off when it holds the marker unused. The flash row
    // counts as well.
    for (std::uint16_t bit : fields_.bits)
        if (bit != unused)
            return true;
    return false;
}

bool TLedObject::readBit(IDatabaseServer* server, std::uint16_t bit, bool* valid)
{
    if (fields_.area == PLC_AREA_CONST) {
        *valid = true;
        // For a constant the bit number is itself the value: 0 is off and any other number on,
        // with no server needed.
        return bit != 0;
    }
    if (fields_.area == PLC_AREA_OBJECTS) {
        TPanelObject* other = page() ? page()->findObjectById(fields_.datablock) : nullptr;
        *valid = other && other->readValueAsBoolean(bit / 16) != 0;
        // In this area the datablock is the id of another object, and the bit number runs on
        // across its 16-bit values: bit 37 is bit 5 of value 2, as 37 / 16 = 2 and 37 % 16 = 5.
        return other && ((other->readValueAsInteger(bit / 16) >> (bit % 16)) & 1) != 0;
    }
    *valid = false;
    if (!server)
        return false;
    const int device = deviceIdOverride();
    CHAR isValid = 0;
    BYTE value = 0;
    if (registerOffset_ != 0) {
        // Validity and value come from two calls, which need the same address and offset to speak
        // of the same bit.
        server->hasValidPolledBooleanRegisterOffset(fields_.area, fields_.datablock, bit, registerOffset_,
                                                    device, &isValid);
        server->readBooleanRegisterOffset(fields_.area, fields_.datablock, bit, registerOffset_, device,
                                          &value);
    } else {
        server->hasValidPolledBoolean(fields_.area, fields_.datablock, bit, device, &isValid);
        server->readBoolean(fields_.area, fields_.datablock, bit, device, &value);
    }
    *valid = isValid != 0;
    return value != 0;
}

int TLedObject::evaluate(IDatabaseServer* server)
{
    if (!server)
        return keptState_;
    // The first condition that holds wins, by priority 1 to 4 and within one priority in the order
    // of testOrder. With red at 1 and blue at 2, both on, the lamp is red; with both at 1 it is
    // blue. A row holds when its bit is valid and differs from its invert setting, so an inverted
    // row answers to an off bit. A row with a priority outside 1 to 4 is not tested.
    for (std::uint16_t p = 1; p <= 4; ++p)
        for (const auto& [row, colour] : testOrder) {
            const std::uint16_t bit = fields_.bits[row];
            if (fields_.priority[row] != p || bit == unused)
                continue;
            bool valid = false;
            const bool on = readBit(server, bit, &valid);
            if (valid && on != fields_.invert[row])
                return colour;
        }
    // When no condition holds, the lamp keeps its last colour, which may also be one that a script
    // set.
    return keptState_;
}

void TLedObject::registerPolling(int channel, IDatabaseServer* server)
{
    if (channel != this->channel() || !server)
        return;
    // The flash bit is polled along with the colours, since RunTimeTick reads it through the same
    // readBit.
    for (std::uint16_t bit : fields_.bits) {
        if (bit == unused)
            continue;
        if (registerOffset_ != 0)
            server->pollAddBooleanVariableRegisterOffset(fields_.area, fields_.datablock, bit,
                                                         registerOffset_, deviceIdOverride());
        else
            server->pollAddBooleanVariable(fields_.area, fields_.datablock, bit, deviceIdOverride());
    }
}

bool TLedObject::hasValidBits(IDatabaseServer* server)
{
    // One invalid bit among those in use is enough to fail. A lamp without bits passes and so is
    // not hatched.
    for (std::uint16_t bit : fields_.bits) {
        if (bit == unused)
            continue;
        bool valid = false;
        readBit(server, bit, &valid);
        if (!valid)
            return false;
    }
    return true;
}

void TLedObject::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    if (channel != this->channel())
        return;
    // A colour kept from before the link was lost would look like the PLC's.
    const bool notValid = TPanelPage::isRunning(pageMode) && !hasValidBits(server);
    // showState repaints on a change of state alone, so the hatch coming or going needs its own
    // update.
    if (notValid != notValid_) {
        notValid_ = notValid;
        update();
    }
    if (pageMode == 0 || pageMode == 2)
        keptState_ = evaluate(server);
    // The overrides stand in rising order of strength: the dark flash phase beats the dialog's
    // blue, and the lamp test's red beats both. They change next and not keptState_, so the colour
    // is back as soon as they end.
    int next = keptState_;
    if (dialogOpen_)
        next = BlueState;
    if (flashPhaseOff_)
        next = Off;
    if (lampTest_)
        next = RedState;
    showState(next);
    runScript(pageMode);
}

void TLedObject::resetDisplay()
{
    show();
    notValid_ = false;
    setState(Off);
    // setState repaints nothing if the lamp was already off, yet a hatch may just have been
    // cleared, so the repaint is asked for here.
    update();
}

int TLedObject::scriptPropertyRead(int code)
{
    // A script reads the state shown, not the kept one: during the dark phase of a flash it gets
    // Off.
    return code == keyword_intValue ? state_ : TPanelObject::scriptPropertyRead(code);
}

int TLedObject::scriptPropertyWrite(int code, int value)
{
    if (code != keyword_intValue)
        return TPanelObject::scriptPropertyWrite(code, value);
    // The value is stored as given; painting limits it to 0 to 4, so 9 is drawn as 4, blue, but
    // reads back as 9.
    setState(value);
    return 1;
}

LRESULT TLedObject::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    switch (message) {
    case RunTimeTick: {
        // wParam carries the channel above its low 16 bits and the flash phase in bit 0:
        // 0x00020001 is the odd phase on channel 2.
        if (int(wParam >> 16) != channel())
            return 0;
        // Cleared on each tick for this channel, so an even phase lights the lamp again without a
        // further test.
        flashPhaseOff_ = false;
        if (wParam & 1) {
            const std::uint16_t bit = fields_.bits[Flash];
            bool valid = false;
            if (bit != unused &&
                readBit(reinterpret_cast<IDatabaseServer*>(lParam), bit, &valid) != fields_.invert[Flash])
                flashPhaseOff_ = true;
            if (dialogOpen_)
                flashPhaseOff_ = true;
        }
        return 0;
    }
    case LampTest:
        lampTest_ = wParam == 1;
        return 0;
    case SetLedSizeType:
        // A size type other than 1 or 2 is ignored, and so is the message itself for an any-size
        // lamp.
        if (!fields_.anySize && (wParam == 1 || wParam == 2)) {
            fields_.sizeType = int(wParam);
            fitToSizeType();
            update();
        }
        return 0;
    case GetLedSizeType:
        if (lParam)
            *reinterpret_cast<std::uint16_t*>(lParam) = std::uint16_t(fields_.sizeType);
        return 0;
    case UsesChannel: {
        const int area = fields_.area;
        // A lamp in one of these four areas, or without bits, answers that it uses no channel.
        if (area == PLC_AREA_SYSTEM || area == PLC_AREA_LOCAL || area == PLC_AREA_CONST ||
            area == PLC_AREA_OBJECTS || !usesVariable())
            return 0;
        return int(wParam) == channel() ? 1 : 0;
    }
    case HasFixedSize:
        return fields_.anySize ? 0 : 1;
    case UsesAreaOnChannel:
        return int(wParam) == channel() && int(lParam) == fields_.area && usesVariable() ? 1 : 0;
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

// --- drawing

const QImage& TLedObject::lamp(int state, bool large)
{
    // All LEDs share these images, each drawn when first needed: five states in two sizes make ten
    // at most. A std::map does not move its elements when it grows, so the returned reference
    // stays valid.
    static std::map<std::pair<int, bool>, QImage> lamps;
    const int s = std::clamp(state, 0, 4);
    auto it = lamps.find({s, large});
    if (it == lamps.end())
        it = lamps.emplace(std::make_pair(s, large), drawLamp(stateColours[s], large ? 16 : 12)).first;
    return it->second;
}

QRegion TLedObject::clipOutline(int sizeType)
{
    static const QRegion small(outline12(), Qt::WindingFill);
    static const QRegion large(outline16(), Qt::WindingFill);
    return sizeType == 1 ? small : large;
}

void TLedObject::paintObject(QPainter& painter)
{
    // Without a valid value every colour gives way to one look: the dark lamp, hatched. The
    // lamp test still lights it, as it tests the lamp.
    const bool notValid = notValid_ && !lampTest_;
    const int shown = notValid ? Off : std::clamp(state_, 0, 4);
    const QColor colour = stateColours[shown];
    const QBrush hatch(notValidHatch, Qt::BDiagPattern);
    const QRect client = rect();
    if (fields_.rectangle) {
        // The colour fills the inside of a one-pixel frame: in a 12 x 12 rectangle that is 10 x
        // 10.
        painter.fillRect(client.adjusted(1, 1, -1, -1), colour);
        if (notValid)
            painter.fillRect(client.adjusted(1, 1, -1, -1), hatch);
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(client.adjusted(0, 0, -1, -1));
        return;
    }
    // An any-size lamp that is exactly 12 x 12 or 16 x 16 gets the drawn lamp image; other sizes
    // get a plain ellipse.
    const bool lampSquare = client.width() == client.height() && (client.width() == 12 || client.width() == 16);
    if (fields_.anySize && !lampSquare) {
        painter.setPen(QPen(Qt::black, 0));
        painter.setBrush(colour);
        painter.drawEllipse(client.adjusted(0, 0, -1, -1));
        if (notValid) {
            painter.setBrush(hatch);
            painter.drawEllipse(client.adjusted(0, 0, -1, -1));
        }
        return;
    }
    // The clip region would otherwise stay on the painter for whatever is drawn after the lamp.
    painter.save();
    if (fields_.circularClip)
        painter.setClipRegion(clipOutline(fields_.sizeType));
    painter.drawImage(QPoint(0, 0), lamp(shown, fields_.sizeType == 2));
    if (notValid) {
        // The hatch covers the same circle as the lamp image, whose size also comes from the size
        // type, and has no pen so that no outline is added.
        const int size = fields_.sizeType == 2 ? 16 : 12;
        painter.setPen(Qt::NoPen);
        painter.setBrush(hatch);
        painter.drawEllipse(QRect(0, 0, size, size));
    }
    painter.restore();
}

void TLedObject::drawSelectionFrame(QPainter& painter)
{
    if (!fields_.circularClip) {
        TPanelObject::drawSelectionFrame(painter);
        return;
    }
    painter.save();
    // The frame follows the round outline, drawn as a white ellipse and cut to the same region as
    // the lamp. Without the circular clip the base class draws its usual frame.
    painter.setClipRegion(clipOutline(fields_.sizeType));
    painter.setPen(QPen(Qt::white, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
    painter.restore();
}
