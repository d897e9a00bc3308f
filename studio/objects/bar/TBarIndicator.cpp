/*
 * Shows one PLC variable as a bar filled in proportion to its range, and stores, polls and scripts
 * that bar. registerPolling adds the variable to the server's polling; scriptCycle then checks
 * validity, has levelOf turn the value into a level from 0 to fullLevel and hands it to showLevel,
 * and paintObject scales it to pixels. For integer formats levelOf also leaves the value in
 * lastValue_, from which the script properties and the underflow and overflow flags are answered,
 * so it runs before the script.
 */
#include "studio/objects/bar/TBarIndicator.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TColor.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TVariableFlags.h"
#include "studio/objects/bar/TBarSnapshot.h"
#include "studio/objects/bar/TIndicatorBarWndDlg.h"
#include "studio/script/TScriptSymbol.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Stands for "nothing stored" in a record word: orDefault replaces it on reading, and writeRecord
// fills the spare words with it.
constexpr std::uint32_t reservedWord = 0x80000000;

std::int32_t orDefault(std::uint32_t stored, std::int32_t fallback)
{
    return stored == reservedWord ? fallback : std::int32_t(stored);
}

std::string hex(std::uint32_t v)
{
    return QString::asprintf("0x%06X", v).toStdString();
}

void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    // The cast holds because registerKind registers this function for TBarIndicator alone.
    const TBarFields& f = static_cast<const TBarIndicator&>(object).fields();
    out.emplace_back("variable", TVariableFlags::describe(f.area, f.datablock, f.address, f.is32Bit));
    out.emplace_back("format", std::to_string(f.format));
    out.emplace_back("range", std::to_string(f.minimum) + " " + std::to_string(f.maximum));
    out.emplace_back("float range", QString::asprintf("%.7g %.7g", double(f.floatMinimum),
                                                      double(f.floatMaximum)).toStdString());
    out.emplace_back("colours", hex(f.background) + " " + hex(f.barColour));
    out.emplace_back("vertical", f.vertical ? "1" : "0");
    out.emplace_back("reverse", f.reverse ? "1" : "0");
    out.emplace_back("transparent", f.transparent ? "1" : "0");
    out.emplace_back("4-20 mA", f.range4to20 ? "1" : "0");
}

// 16-bit and byte values of a signed format carry their sign into the upper bits.
std::int32_t signExtended(std::int32_t value, bool byte)
{
    // A byte of 200 (0xC8) becomes 0xFFFFFFC8, which is -56; 127 and below stay.
    if (byte)
        return value > 127 ? std::int32_t(std::uint32_t(value) | 0xFFFFFF00u) : value;
    // Likewise 40000 becomes -25536 and 65535 becomes -1.
    return value > 32767 ? std::int32_t(std::uint32_t(value) | 0xFFFF0000u) : value;
}

}  // namespace

TBarIndicator::TBarIndicator(TPanelPage* page) : TPanelObject(page) {}

TBarIndicator::TBarIndicator(TPanelPage* page, int x, int y)
    : TPanelObject(page, "barIndicator", x, y, 257, 9)
{
}

// The flags word precedes the common record, so it is read here, before the delegated constructor
// lets the base class read its part.
TBarIndicator::TBarIndicator(TPanelStream& stream, TPanelPage* page)
    : TBarIndicator(stream, page, stream.readU32())
{
}

TBarIndicator::TBarIndicator(TPanelStream& s, TPanelPage* page, std::uint32_t flags)
    : TPanelObject(s, page)
{
    TBarFields f;
    f.transparent = (flags & flagTransparent) != 0;
    f.range4to20 = (flags & flag4to20) != 0;
    f.area = TVariableFlags::area(flags);
    // Needs the kind byte from the common record, which the base constructor has read by now.
    // Datablock 300 comes back as 44 from the top byte of the flags plus 256 * 1 from the kind
    // byte.
    f.datablock = TVariableFlags::datablock(flags, flagDatablockHigh, kindByte());
    f.address = std::int32_t(s.readU32());
    f.minimum = std::int32_t(s.readU32());
    f.maximum = std::int32_t(s.readU32());
    f.format = orDefault(s.readU32(), 0);
    f.background = std::uint32_t(orDefault(s.readU32(), 0x3F3F3F));
    f.barColour = std::uint32_t(orDefault(s.readU32(), 0xFF4040));
    f.floatMinimum = std::bit_cast<float>(s.readU32());
    f.floatMaximum = std::bit_cast<float>(s.readU32());
    // Spare words, read just to keep the position; the count must match writeRecord, as must that
    // of the seventeen bytes below.
    for (int i = 0; i < 12; ++i)
        s.readU32();
    f.vertical = s.readU8() != 0;
    f.reverse = s.readU8() != 0;
    f.is32Bit = s.readU8() != 0;
    for (int i = 0; i < 17; ++i)
        s.readU8();
    // After a failed read the object keeps its initial fields instead of a half-read set.
    if (s.good())
        setFields(f);
}

void TBarIndicator::registerKind()
{
    TKindRegistry::instance().add<TBarIndicator>(kindTag, describe);
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint at) -> TPanelObject* {
        return new TBarIndicator(p, at.x(), at.y());
    });
}

void TBarIndicator::writeRecord(TPanelStream& s) const
{
    const TBarFields& f = fields_;
    // The order here is the order in which the constructors read: flags, common record, then the
    // bar's own values. A change on one side needs the same change on the other.
    s.writeU32((f.transparent ? flagTransparent : 0) | (f.range4to20 ? flag4to20 : 0) |
               TVariableFlags::pack(f.area, f.datablock, flagDatablockHigh));
    TPanelObject::writeRecord(s);
    s.writeU32(std::uint32_t(f.address));
    s.writeU32(std::uint32_t(f.minimum));
    s.writeU32(std::uint32_t(f.maximum));
    s.writeU32(std::uint32_t(f.format));
    s.writeColour(f.background);
    s.writeColour(f.barColour);
    s.writeU32(std::bit_cast<std::uint32_t>(f.floatMinimum));
    s.writeU32(std::bit_cast<std::uint32_t>(f.floatMaximum));
    for (int i = 0; i < 12; ++i)
        s.writeU32(reservedWord);
    s.writeU8(f.vertical ? 1 : 0);
    s.writeU8(f.reverse ? 1 : 0);
    s.writeU8(f.is32Bit ? 1 : 0);
    for (int i = 0; i < 17; ++i)
        s.writeU8(i < 7 ? 0 : 1);
}

void TBarIndicator::setFields(const TBarFields& fields)
{
    fields_ = fields;
    // The record has two bytes for the number, so -5 becomes 0 and 70000 becomes 65535.
    fields_.datablock = std::clamp(fields_.datablock, 0, 0xFFFF);
    // The common record carries the datablock number's high byte.
    setKindByte(TVariableFlags::kindByte(fields_.datablock));
    update();
}

bool TBarIndicator::changeSign() const
{
    // An exact text match: a script with spaces around the equals sign does not count.
    return script().find("$changeSign=\"true\";") != std::string::npos;
}

bool TBarIndicator::underflow() const
{
    // With a range of 0 to 1000 and 4-20 mA set, values below 200 count as underflow. The span is
    // taken in 64 bits because the two limits can lie further apart than 32 bits hold.
    if (lastValue_ < fields_.minimum)
        return true;
    // The 4 mA point is a fifth of the span, not offset by the minimum.
    return fields_.range4to20 &&
           lastValue_ < (std::int64_t(fields_.maximum) - fields_.minimum) * 4 / 20;
}

bool TBarIndicator::overflow() const
{
    return lastValue_ > fields_.maximum;
}

// --- operations

TPanelObject* TBarIndicator::clone(int dx, int dy, TPanelPage* page) const
{
    // Copying through the snapshot means that a new field has to be carried in one place,
    // TBarSnapshot.
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TBarIndicator::makeSnapshot() const
{
    return std::make_unique<TBarSnapshot>(*this);
}

void TBarIndicator::kindCommand(UINT, WPARAM, LPARAM) {}

int TBarIndicator::openPropertiesDialog()
{
    // The dialog works on this object itself, so the old orientation must be remembered before it
    // runs.
    const bool wasVertical = fields_.vertical;
    TIndicatorBarWndDlg dlg(*this, parentWidget());
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    if (fields_.vertical != wasVertical)
        setPageRect(pageRect());
    update();
    return 1;
}

bool TBarIndicator::namedFlag(const std::string& name) const
{
    if (name == "underflow")
        return underflow();
    if (name == "overflow")
        return overflow();
    return false;
}

const char* TBarIndicator::kindName() const
{
    return "Bar indicator";
}

void TBarIndicator::registerPolling(int channel, IDatabaseServer* server)
{
    if (channel != this->channel() || !server || !TVariableFlags::hasAddress(fields_.address))
        return;
    const TBarFields& f = fields_;
    // The 32-bit setting wins over the byte override. hasValidValue and levelOf choose in the same
    // order, so they ask for the variable in the form it was polled in.
    if (f.is32Bit)
        server->pollAddDoubleIntegerVariable(f.area, f.datablock, f.address, deviceIdOverride());
    else if (byteOverride())
        server->pollAddByteVariable(f.area, f.datablock, f.address);
    else
        server->pollAddIntegerVariable(f.area, f.datablock, f.address, deviceIdOverride());
}

int TBarIndicator::levelOf(IDatabaseServer* server)
{
    const TBarFields& f = fields_;
    // A float needs all 32 bits, so a narrower variable in this format shows an empty bar.
    if (f.format == 6) {
        if (!f.is32Bit)
            return 0;
        float value = 0.0f;
        // An Objects register holds a whole number, which is converted, and a Const variable's
        // value is its address. Other areas deliver the bits of a float, which are reinterpreted,
        // not converted.
        if (f.area == PLC_AREA_OBJECTS)
            value = float(readRegister(server, f.area, f.datablock, f.address));
        else if (f.area == PLC_AREA_CONST)
            value = float(f.address);
        else {
            INT bits = 0;
            server->readDoubleRegister(f.area, f.datablock, f.address, deviceIdOverride(), &bits);
            value = std::bit_cast<float>(bits);
        }
        const double span = double(f.floatMaximum) - double(f.floatMinimum);
        // A range that is empty or not a number, or a value that is not one, shows nothing.
        if (!(span > 0.0) || !std::isfinite(span) || !(value >= f.floatMinimum))
            return 0;
        const double level = std::round((double(value) - f.floatMinimum) * fullLevel / span);
        // Compared before the cast, because an infinite or huge level does not fit an int. With a
        // range of 0 to 10, 2.5 gives a quarter of fullLevel, and 10 or more gives all of it.
        return level >= fullLevel ? fullLevel : int(level);
    }
    std::int32_t value = 0;
    if (f.is32Bit) {
        if (f.area == PLC_AREA_OBJECTS || f.area == PLC_AREA_CONST)
            value = readRegister(server, f.area, f.datablock, f.address);
        else {
            INT raw = 0;
            server->readDoubleRegister(f.area, f.datablock, f.address, deviceIdOverride(), &raw);
            value = raw;
        }
    } else {
        const bool byte = byteOverride();
        value = byte ? readByte(server, f.area, f.datablock, f.address)
                     : readRegister(server, f.area, f.datablock, f.address);
        // In the other formats the value stays unsigned, so a 16-bit 65535 is not taken for -1.
        if (f.format == 1)
            value = signExtended(value, byte);
    }
    // Negated in unsigned arithmetic, where the lowest 32-bit value wraps to itself instead of
    // overflowing. This comes after the sign extension, and scripts see the negated value.
    if (changeSign())
        value = std::int32_t(0u - std::uint32_t(value));
    // Stored before the range check, so a value below the minimum is still reported as underflow
    // though the bar is empty.
    lastValue_ = value;
    const std::int64_t span = std::int64_t(f.maximum) - f.minimum;
    if (value < f.minimum || span <= 0)
        return 0;
    // The product is formed in 64 bits and values above the maximum are capped. In a range of -100
    // to 100, the value 0 gives 100 * fullLevel / 200, half the bar.
    return int(std::min<std::int64_t>(fullLevel, (std::int64_t(value) - f.minimum) * fullLevel / span));
}

void TBarIndicator::showLevel(int level)
{
    // Called in each cycle, so an unchanged level must not cause a repaint.
    if (level == level_)
        return;
    level_ = level;
    // A transparent bar repaints the page under it first; Qt does that for a widget that does
    // not fill its background.
    update();
}

void TBarIndicator::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    if (channel != this->channel())
        return;
    // Without a server a fixed third is shown, and the script does not run.
    if (!server) {
        lastValue_ = 0;
        showLevel(fullLevel / 3);
        return;
    }
    const bool valid = hasValidValue(server);
    // Repaints on its own account, since the hatching must come or go even when the level stays
    // the same.
    if (valid != valid_) {
        valid_ = valid;
        update();
    }
    const int level = levelOf(server);
    // Reverse gives the complement, so a value at the minimum fills the bar.
    showLevel(fields_.reverse ? fullLevel - level : level);
    runScript(pageMode);
}

bool TBarIndicator::hasValidValue(IDatabaseServer* server) const
{
    const TBarFields& f = fields_;
    // These areas are not polled, so there is no polled value to ask about.
    if (f.area == PLC_AREA_CONST || f.area == PLC_AREA_OBJECTS)
        return true;
    CHAR valid = 0;
    if (f.is32Bit)
        server->hasValidPolledInt32(f.area, f.datablock, f.address, deviceIdOverride(), &valid);
    else if (byteOverride())
        server->hasValidPolledByte(f.area, f.datablock, f.address, &valid);
    else
        server->hasValidPolledInt16(f.area, f.datablock, f.address, deviceIdOverride(), &valid);
    return valid != 0;
}

int TBarIndicator::readValueAsBoolean(int)
{
    return 1;
}

int TBarIndicator::readValueAsInteger(int k)
{
    if (k == 0)
        return lastValue_;
    // Bit 0 is underflow and bit 1 overflow, so a value above the maximum normally reads as 2.
    if (k == flagsRegister)
        return (underflow() ? 1 : 0) | (overflow() ? 2 : 0);
    return 0;
}

int TBarIndicator::scriptPropertyRead(int code)
{
    switch (code) {
    case keyword_intValue:
        return lastValue_;
    case keyword_underflow:
        // Compares with the minimum alone; the 4-20 mA threshold counts in the flags register and
        // namedFlag.
        return lastValue_ < fields_.minimum ? 1 : 0;
    case keyword_overflow:
        return lastValue_ > fields_.maximum ? 1 : 0;
    default:
        return TPanelObject::scriptPropertyRead(code);
    }
}

int TBarIndicator::scriptPropertyWrite(int code, int value)
{
    // Scripts can set the value for the Local area only; for other areas the base class answers.
    // The 1 means the property was handled, not that the write succeeded.
    if (code == keyword_intValue && fields_.area == PLC_AREA_LOCAL) {
        writeVariable(fields_.is32Bit ? TVariableWriter::Kind::int32 : TVariableWriter::Kind::int16, fields_.area,
                      fields_.datablock, fields_.address, value, WriteReport::script);
        return 1;
    }
    return TPanelObject::scriptPropertyWrite(code, value);
}

// --- messages, mouse and painting

LRESULT TBarIndicator::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    switch (message) {
    case UsesChannel:
        return TVariableFlags::usesChannel(fields_.area, fields_.address, channel(), int(wParam));
    case UsesAreaOnChannel:
        // The message carries the channel in wParam and the area in lParam.
        return TVariableFlags::usesAreaOnChannel(fields_.area, fields_.address, channel(),
                                                 int(wParam), int(lParam));
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

void TBarIndicator::paintObject(QPainter& painter)
{
    const QRect client = rect();
    const QColor background = TColor::toQColor(fields_.background);
    if (!fields_.transparent) {
        painter.fillRect(client, background);
    } else if (pageMode() == TPanelPage::DesignerMode) {
        painter.setPen(background);
        painter.setBrush(Qt::NoBrush);
        // drawRect paints one pixel beyond the rectangle's width and height, so it is shrunk to
        // keep the right and bottom edges visible.
        painter.drawRect(client.adjusted(0, 0, -1, -1));
    }
    // Before the first refresh the designer's third is shown.
    const int level = level_ < 0 ? fullLevel / 3 : level_;
    const int w = client.width(), h = client.height();
    // Integer division rounds down, yet fullLevel gives exactly the full width or height.
    const int filledW = w * level / fullLevel, filledH = h * level / fullLevel;
    QRect bar;
    // A reversed bar starts from the opposite end. As its level is the complement, a value at a
    // quarter colours the right three quarters, and the boundary stays where the normal bar has
    // it.
    if (!fields_.vertical && !fields_.reverse)
        bar = QRect(0, 0, filledW, h);
    else if (fields_.vertical && !fields_.reverse)
        bar = QRect(0, h - filledH, w, filledH);
    else if (!fields_.vertical)
        bar = QRect(w - filledW, 0, filledW, h);
    else
        bar = QRect(0, 0, w, filledH);
    // A level the server does not hold as read from the PLC is hatched, not shown as a level.
    if (!valid_ && isRunning()) {
        // The hatching covers the whole area, so no boundary can be mistaken for a level.
        painter.fillRect(client, QBrush(TColor::toQColor(fields_.barColour), Qt::BDiagPattern));
        return;
    }
    painter.fillRect(bar, TColor::toQColor(fields_.barColour));
}

void TBarIndicator::mousePressEvent(QMouseEvent* event)
{
    // Outside the designer the event is accepted here, so Qt does not pass it on to the parent
    // widget.
    if (pageMode() == TPanelPage::DesignerMode)
        TPanelObject::mousePressEvent(event);
    else
        event->accept();
}

void TBarIndicator::mouseReleaseEvent(QMouseEvent* event)
{
    if (pageMode() == TPanelPage::DesignerMode)
        TPanelObject::mouseReleaseEvent(event);
    else
        event->accept();
}

void TBarIndicator::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepted in both modes, so a double click reaches neither the base class nor the parent.
    event->accept();
}
