/*
 * Shows one PLC variable as text and writes new values back to it. registerPolling announces the
 * variable to the server; scriptCycle then calls refresh, which checks validity, reads the value
 * into lastValue_ and renders it through TValueFormat when it changed or forceRender_ is set. The
 * change-value dialog, script reads and reads from other objects use the cached lastValue_ and
 * valid_, so they see the state of the last refresh. The 32-bit field and the byte override
 * together decide the width, and polling, reading, sizing and writing must branch on them alike.
 * Records and copies carry numeric_ and phys_.
 */
#include "studio/objects/numeric/TNumericVariable.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/numeric/TChangeValueDlg.h"
#include "studio/objects/numeric/TNumericSnapshot.h"
#include "studio/objects/numeric/TWatchDlg.h"
#include "studio/script/TScriptSymbol.h"

#include <QMouseEvent>

#include <array>

namespace {

// Shortens to at most max bytes; a shorter text comes back unchanged. The limits passed in leave
// one byte of the fixed record field free.
std::string cut(const std::string& text, std::size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

// Goes through c_str(), so the result ends at the first zero byte of the text.
QString latin1(const std::string& text)
{
    return QString::fromLatin1(text.c_str());
}

void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    // The cast holds because registerKind registers this function together with TNumericVariable
    // and its kindTag.
    const auto& v = static_cast<const TNumericVariable&>(object);
    const TNumericFields& f = v.numericFields();
    out.emplace_back("text", TPageDump::quote(v.fields().text));
    out.emplace_back("area", std::to_string(f.area));
    out.emplace_back("datablock", std::to_string(f.datablock));
    out.emplace_back("address", std::to_string(f.address));
    out.emplace_back("format", std::to_string(f.format));
    out.emplace_back("32-bit", f.use32Bit ? "1" : "0");
    out.emplace_back("string length", std::to_string(f.stringLength));
    out.emplace_back("allow change", f.allowChange ? "1" : "0");
    out.emplace_back("password", f.password ? "1" : "0");
    out.emplace_back("text file", TPageDump::quote(f.textFile));
    out.emplace_back("default text", TPageDump::quote(f.defaultText));
}

// Formats whose text length depends on the content rather than on the number range. No sample can
// give their width, so fitting changes just their height and the user sets the width by the
// handle.
bool heightOnlyFormat(int format)
{
    return format == TValueFormat::text || format == TValueFormat::asciiHighFirst ||
           format == TValueFormat::asciiLowFirst || format == TValueFormat::string ||
           format == TValueFormat::stringReversed;
}

}  // namespace

// Starts an empty object for clone, which fills it through copyNumericInto. The in-class initial
// values already give the state that setUpWindow would set.
TNumericVariable::TNumericVariable(TPanelPage* page) : TTextObject(page)
{
    phys_ = std::make_unique<TPhysScaling>();
    setMouseTracking(true);
}

TNumericVariable::TNumericVariable(TPanelPage* page, int x, int y) : TTextObject(page, x, y)
{
    setName("numericVariable");
    phys_ = std::make_unique<TPhysScaling>();
    fields_.alignment = TTextFields::alignRight;
    setUpWindow();
}

// Reads the record in the exact order in which writeRecord writes it. The flags word comes first,
// because it says which optional fields follow at the end and also holds the small numbers: string
// length in bits 8 to 15, area in bits 20 to 23, low byte of the datablock in bits 24 to 31.
TNumericVariable::TNumericVariable(TPanelStream& s, TPanelPage* page) : TTextObject(page)
{
    const std::uint32_t flags = s.readU32();
    readTextRecord(s);
    TNumericFields f;
    f.allowChange = (flags & flagAllowChange) != 0;
    f.showDesignation = (flags & flagNoDesignation) == 0;
    f.showType = (flags & flagNoType) == 0;
    f.showComment = (flags & flagNoComment) == 0;
    f.password = (flags & flagPassword) != 0;
    f.stringLength = int((flags >> 8) & 0xFF);
    f.area = int((flags >> 20) & 0xF);
    f.datablock = int(flags >> 24);
    // kindByte() is filled by readTextRecord, so this has to stay after that call. Datablock 300
    // is stored as low byte 44 and kind byte 1, and 44 + 1 * 256 gives 300 again.
    if (flags & flagDatablockHigh)
        f.datablock += kindByte() * 256;
    f.address = s.readU16();
    f.format = s.readU16();
    phys_ = TPhysScaling::readEntry(s);
    f.textFile = s.readFixedText(TNumericFields::textFileSize);
    f.defaultText = s.readFixedText(TNumericFields::defaultTextSize);
    f.oem = s.readU8() != 0;
    // The last two fields are present just when their flags are set. Reading them without the flag
    // would consume bytes of whatever follows in the stream.
    f.use32Bit = (flags & flag32BitPresent) ? s.readU8() != 0 : false;
    f.number = (flags & flagNumberFormatPresent) ? TNumberFormat::read(s) : TNumberFormat::forMissingRecord();
    numeric_ = f;
    // Clears the text that came with the record, as the shown text is made from the value at the
    // next refresh.
    setUpWindow();
}

void TNumericVariable::registerKind()
{
    TKindRegistry::instance().add<TNumericVariable>(kindTag, describe);
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint pt) -> TPanelObject* {
        // The position constructor sets name, alignment and state; the font is taken from the page
        // afterwards, since it is the page that knows its default.
        auto* numeric = new TNumericVariable(p, pt.x(), pt.y());
        numeric->takeInsertFont(p->defaultFont());
        return numeric;
    });
}

// Counterpart of the stream constructor: a change in order or width here needs the same change
// there.
void TNumericVariable::writeRecord(TPanelStream& s) const
{
    const TNumericFields& f = numeric_;
    // Both flags are set without a condition because the 32-bit byte and the number format are
    // written without a condition below.
    std::uint32_t flags = flag32BitPresent | flagNumberFormatPresent;
    flags |= f.allowChange ? flagAllowChange : 0;
    // The three display options are stored inverted: a clear bit means the line is shown.
    flags |= f.showDesignation ? 0 : flagNoDesignation;
    flags |= f.showType ? 0 : flagNoType;
    flags |= f.showComment ? 0 : flagNoComment;
    flags |= f.password ? flagPassword : 0;
    flags |= f.datablock > 255 ? flagDatablockHigh : 0;
    // The masks keep each number inside its own bits, so an area above 15 or a length above 255
    // loses its upper bits instead of spilling into the neighbouring fields.
    flags |= std::uint32_t(f.stringLength & 0xFF) << 8;
    flags |= std::uint32_t(f.area & 0xF) << 20;
    flags |= std::uint32_t(f.datablock & 0xFF) << 24;
    s.writeU32(flags);
    // The datablock's high byte travels in the kind byte of the common record.
    const_cast<TNumericVariable*>(this)->setKindByte(std::uint8_t((f.datablock >> 8) & 0xFF));
    writeTextRecord(s);
    s.writeU16(f.address);
    s.writeU16(f.format);
    TPhysScaling::writeEntry(s, phys_.get());
    s.writeFixedText(f.textFile, TNumericFields::textFileSize);
    s.writeFixedText(f.defaultText, TNumericFields::defaultTextSize);
    s.writeU8(f.oem ? 1 : 0);
    s.writeU8(f.use32Bit ? 1 : 0);
    f.number.write(s);
}

// Resets the display state so that the first refresh renders whatever it reads. The fields and the
// PHYS record are left alone.
void TNumericVariable::setUpWindow()
{
    // For the sizing cursor over the corner.
    setMouseTracking(true);
    fields_.text.clear();
    lastValue_ = noLastValue;
    forceRender_ = true;
    designationShown_ = false;
    wasOnline_ = false;
    valid_ = false;
}

void TNumericVariable::setNumericFields(const TNumericFields& fields)
{
    numeric_ = fields;
    // Cut to 12 and 80 characters, what the fixed record fields hold beside their end byte, so the
    // object shows the same text before saving and after loading.
    numeric_.textFile = cut(numeric_.textFile, TNumericFields::textFileSize - 1);
    numeric_.defaultText = cut(numeric_.defaultText, TNumericFields::defaultTextSize - 1);
    // Keeps the kind byte in step with the datablock: 300 gives 1, and 255 or less gives 0.
    setKindByte(std::uint8_t((numeric_.datablock >> 8) & 0xFF));
    lastValue_ = noLastValue;
    // Needed beside noLastValue, because 0x7FFFFFFF is also a possible 32-bit value and would then
    // count as unchanged.
    forceRender_ = true;
    repaintText();
}

// Takes ownership and frees the former record, so pointers got earlier from phys() become invalid.
// Null is allowed: sizing then uses a default TPhysScaling and integer reads return 0. The new
// scaling shows at the next refresh.
void TNumericVariable::setPhys(std::unique_ptr<TPhysScaling> phys)
{
    phys_ = std::move(phys);
    forceRender_ = true;
}

// The 32-bit field wins over the byte override. The branches in registerPolling, refresh and
// writeEntry follow the same precedence.
int TNumericVariable::valueWidth() const
{
    return numeric_.use32Bit ? 32 : byteOverride() ? 8 : 16;
}

bool TNumericVariable::isStringFormat() const
{
    return numeric_.format == TValueFormat::string || numeric_.format == TValueFormat::stringReversed;
}

// --- sizing

std::string TNumericVariable::sizingSample() const
{
    const int width = valueWidth();
    // The arguments go in the order 32, 8, 16 bits. Hexadecimal with a 16-bit width, for example,
    // picks the third text, "0xFFFF".
    const auto pick = [width](const char* w32, const char* w8, const char* w16) {
        return std::string(width == 32 ? w32 : width == 8 ? w8 : w16);
    };
    switch (numeric_.format) {
    case TValueFormat::unsignedInteger:
        return pick(" 2147483647", " 255", " 00000");
    case TValueFormat::signedInteger:
        return pick(" -21474836478", " -128", " -00000");
    case TValueFormat::floatingPoint:
        return " -1.2345678E-123";
    case TValueFormat::hexadecimal:
        return pick("0xFFFFFFFF", "0xFF", "0xFFFF");
    case TValueFormat::phys:
        return (phys_ ? *phys_ : TPhysScaling()).sample().toLatin1().toStdString();
    case TValueFormat::timeOfDay:
        return " hh:mm:ss ";
    case TValueFormat::timeOfDayMs:
        return " hh:mm:ss.SSS ";
    case TValueFormat::unixTime:
        return " yyyy-mm-dd hh:mm:ss ";
    case TValueFormat::unsignedFixed:
    case TValueFormat::signedFixed:
        return pick(" -2147483.6478", " -1.23", " -0.0000");
    // Text, ASCII and string formats land here. Their sample matters for its height alone, since
    // fitToText drops the width for them.
    default:
        return "Sample";
    }
}

std::string TNumericVariable::fitSample() const
{
    return sizingSample();
}

void TNumericVariable::fitToText(const std::string& text, int mode)
{
    // Masking with fitHeight removes a requested width fit but does not add a height fit that the
    // caller left out.
    TTextObject::fitToText(text, heightOnlyFormat(numeric_.format) ? (mode & fitHeight) : mode);
}

void TNumericVariable::refitToSample()
{
    if (fields_.fit)
        fitToText(sizingSample(), fitWidth | fitHeight);
}

// With fit on, the text dictates the size and the handle is refused, except for the formats whose
// width is never fitted.
bool TNumericVariable::canResizeByHandle() const
{
    return heightOnlyFormat(numeric_.format) || !fields_.fit;
}

// --- copies

void TNumericVariable::copyNumericInto(TNumericVariable& copy, int dx, int dy) const
{
    // The base values go first; setNumericFields then sets the kind byte and the render state of
    // the copy from the numeric fields.
    copyInto(copy, dx, dy);
    copy.setNumericFields(numeric_);
    copy.setPhys(phys_ ? std::make_unique<TPhysScaling>(*phys_) : nullptr);
}

TPanelObject* TNumericVariable::clone(int dx, int dy, TPanelPage* page) const
{
    auto* copy = new TNumericVariable(page);
    copyNumericInto(*copy, dx, dy);
    return copy;
}

std::unique_ptr<TObjectSnapshot> TNumericVariable::makeSnapshot() const
{
    return std::make_unique<TNumericSnapshot>(*this);
}

int TNumericVariable::openPropertiesDialog()
{
    TWatchDlg dlg(*this, parentWidget());
    // The dialog stores into the object itself on OK, so a cancel leaves nothing to undo here. The
    // result is 1 when the object was changed by OK and 0 otherwise.
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    repaintText();
    return 1;
}

const char* TNumericVariable::kindName() const
{
    return "Numeric variable";
}

// --- run time

void TNumericVariable::prepareRun()
{
    lastValue_ = 0x41;
}

void TNumericVariable::registerPolling(int channel, IDatabaseServer* server)
{
    // Objects of other channels stay silent, as does a call without a server.
    if (channel != this->channel() || !server)
        return;
    const TNumericFields& f = numeric_;
    // The string test comes first, as in refresh, so a string format is polled as a string even
    // when the 32-bit field is set. What is registered here has to match what refresh reads.
    if (isStringFormat())
        server->pollAddStringVariable(f.area, f.datablock, f.address, f.stringLength, deviceIdOverride());
    else if (f.use32Bit)
        server->pollAddDoubleIntegerVariable(f.area, f.datablock, f.address, deviceIdOverride());
    else if (byteOverride())
        server->pollAddByteVariable(f.area, f.datablock, f.address);
    else
        server->pollAddIntegerVariable(f.area, f.datablock, f.address, deviceIdOverride());
}

void TNumericVariable::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    if (channel == this->channel())
        refresh(server, pageMode);
}

// Passes the text on just when it differs, so a steady value does not cause a setText in each
// cycle.
void TNumericVariable::showText(const std::string& text)
{
    if (text != fields_.text)
        setText(text);
}

TValueTextCache* TNumericVariable::valueTexts() const
{
    const TPanelPage* p = page();
    return p ? p->valueTexts() : nullptr;
}

// Gathers what rendering and the edit text of the dialog need, so both work from the same
// settings. phys and cache are borrowed pointers: the result must not outlive this object's PHYS
// record.
TValueFormat::Value TNumericVariable::valueInputs(std::int32_t raw, bool online) const
{
    TValueFormat::Value v;
    v.raw = raw;
    v.online = online;
    v.format = numeric_.format;
    v.phys = phys_.get();
    v.cache = valueTexts();
    v.textFile = latin1(numeric_.textFile);
    v.defaultText = latin1(numeric_.defaultText);
    v.number = numeric_.number;
    v.password = numeric_.password;
    v.width = valueWidth();
    // Derived from v.width, so the width has to be set before.
    v.maxLength = TValueFormat::maxLength(v.width);
    v.currentText = latin1(fields_.text);
    return v;
}

void TNumericVariable::refresh(IDatabaseServer* server, int pageMode)
{
    const TNumericFields& f = numeric_;
    TPanelPage* p = page();
    // In the designer the address can stand in for the value: address 100 shows as "R100", or as
    // "[DR100]" with 32 bits, and address 12000 as plain "12000". No value is read and no script
    // runs in this case.
    if (p && p->showVariableDesignations() && !p->isProtected() && p->mode() == TPanelPage::DesignerMode) {
        const char* pattern = f.use32Bit ? "[DR%i]" : f.address < 10000 ? "R%i" : "%i";
        showText(QString::asprintf(pattern, int(f.address)).toStdString());
        designationShown_ = true;
        return;
    }
    // Leaving the designation view forces a rendering. Otherwise an unchanged value would pass the
    // comparison below and the designation would stay on screen.
    if (designationShown_) {
        designationShown_ = false;
        forceRender_ = true;
    }
    // Going offline forces one rendering, because the raw value then becomes 0 and a last value of
    // 0 would hide the change of state.
    if (server) {
        wasOnline_ = true;
    } else if (wasOnline_) {
        wasOnline_ = false;
        forceRender_ = true;
    }

    // Strings are read and shown directly, without the raw value. This branch returns before
    // valid_, lastValue_ and the script call are reached.
    if (isStringFormat() && server) {
        std::array<CHAR, 257> buffer{};
        server->readString(f.area, f.datablock, f.address, f.stringLength, 0, deviceIdOverride(), buffer.data());
        // The forced zero in the last place guarantees an end for the conversion to std::string,
        // whatever was copied into the buffer.
        buffer.back() = 0;
        std::string text = buffer.data();
        // "BADC" becomes "ABCD". With an odd length the last character has no partner and stays
        // where it is.
        if (f.format == TValueFormat::stringReversed)
            // Each register holds two characters in the other order.
            for (std::size_t i = 0; i + 1 < text.size(); i += 2)
                std::swap(text[i], text[i + 1]);
        if (f.password)
            text = "********";
        showText(text);
        return;
    }

    if (server) {
        bool valid = false;
        // Validity depends on the source: a constant needs no polling, another object is asked
        // through its boolean value, and the remaining areas ask the server about the polled
        // value.
        if (f.area == PLC_AREA_CONST) {
            valid = true;
        } else if (f.area == PLC_AREA_OBJECTS) {
            valid = readBooleanFromObject(f.datablock, 0) != 0;
        } else {
            CHAR answer = 0;
            if (byteOverride())
                server->hasValidPolledByte(f.area, f.datablock, f.address, &answer);
            else
                server->hasValidPolledInt16(f.area, f.datablock, f.address, deviceIdOverride(), &answer);
            valid = answer != 0;
        }
        valid_ = valid;
        if (!valid) {
            showText(invalidText);
            // Once the value is valid again it may equal lastValue_; without the forced rendering
            // the "**" would then remain.
            forceRender_ = true;
            return;
        }
    }

    // Without a server the value stays 0 and is rendered with online set to false.
    std::int32_t raw = 0;
    if (server) {
        if (f.use32Bit) {
            INT value = 0;
            server->readDoubleRegister(f.area, f.datablock, f.address, deviceIdOverride(), &value);
            raw = value;
        } else if (byteOverride()) {
            raw = readByte(server, f.area, f.datablock, f.address);
        } else {
            raw = readRegister(server, f.area, f.datablock, f.address);
        }
    }
    // Rendering is limited to changes and forced cases. Both members are updated before the
    // rendering, so the next cycle compares against this value.
    if (forceRender_ || raw != lastValue_) {
        forceRender_ = false;
        lastValue_ = raw;
        showText(TValueFormat::render(valueInputs(raw, server != nullptr)).toLatin1().toStdString());
    }
    // Reached in cycles with an unchanged value too, but not after the early returns for
    // designation, string and invalid value.
    runScript(pageMode);
}

// --- other objects and scripts

int TNumericVariable::readValueAsBoolean(int)
{
    return valid_ ? 1 : 0;
}

// Index 0 is the whole value, 16 its second-lowest byte and 17 its lowest byte: for 0x1234 (4660)
// they give 18 and 52. The result comes from the last refresh and does not consider valid_; that
// is what readValueAsBoolean reports.
int TNumericVariable::readValueAsInteger(int k)
{
    const std::int32_t last = lastValue_;
    const auto divisor = [this] {
        const int d = numeric_.number.precision;
        int result = 1;
        // A precision from 0 to 5 gives a divisor from 1 to 100000; one outside this range counts
        // as 0, so the divisor cannot become zero. With precision 2 a raw 1234 reads as 12.
        for (int i = 0; i < (d >= 0 && d <= 5 ? d : 0); ++i)
            result *= 10;
        return result;
    };
    switch (numeric_.format) {
    case TValueFormat::unsignedInteger:
    case TValueFormat::signedInteger:
    case TValueFormat::text:
    case TValueFormat::asciiHighFirst:
    case TValueFormat::asciiLowFirst:
    case TValueFormat::hexadecimal:
        if (k == 0)
            return last;
        if (k == 16)
            return (last / 256) % 256;
        if (k == 17)
            return last % 256;
        return 0;
    case TValueFormat::phys:
        return phys_ ? phys_->reg(k) : 0;
    case TValueFormat::unsignedFixed:
        // Divided as unsigned, so a raw value with the top bit set counts as large and not as
        // negative: -1 with precision 1 gives 429496729, where the signed division gives 0.
        return k == 0 ? int(std::uint32_t(last) / std::uint32_t(divisor())) : 0;
    case TValueFormat::signedFixed:
        return k == 0 ? last / divisor() : 0;
    default:
        return 0;
    }
}

int TNumericVariable::scriptPropertyRead(int code)
{
    if (code != keyword_intValue)
        return TTextObject::scriptPropertyRead(code);
    // A script gets 0 for an invalid value and cannot tell it from a real 0 by this property.
    if (!valid_)
        return 0;
    std::int32_t value = lastValue_;
    // Extends the sign of narrow values: 65535 becomes -1 at 16 bits and 200 becomes -56 at 8
    // bits. At 32 bits the value already has its sign.
    if (numeric_.format == TValueFormat::signedInteger) {
        if (valueWidth() == 16 && value > 32767)
            value -= 65536;
        else if (valueWidth() == 8 && value > 127)
            value -= 256;
    }
    return value;
}

// Writes to the local area alone. For other areas the assignment has no effect, yet the property
// counts as handled and the result is 1.
int TNumericVariable::scriptPropertyWrite(int code, int value)
{
    if (code != keyword_intValue)
        return TTextObject::scriptPropertyWrite(code, value);
    if (numeric_.area == PLC_AREA_LOCAL) {
        // Scripts keep their integer arithmetic: the value goes as the script computed it.
        writeVariable(numeric_.use32Bit ? TVariableWriter::Kind::int32 : TVariableWriter::Kind::int16, numeric_.area,
                      numeric_.datablock, numeric_.address, value, WriteReport::script);
    }
    return 1;
}

int TNumericVariable::writeValueFromObject(int, int)
{
    return 0;
}

// --- change value

QString TNumericVariable::designationLine() const
{
    const TNumericFields& f = numeric_;
    if (!f.showDesignation)
        return {};
    if (f.area == PLC_AREA_CONST)
        return QString::asprintf("Const %d", int(f.address));
    // In the Objects area the datablock field holds the ID of the other object, so ID 7 with
    // address 3 gives "Objects.Id(7).R3".
    if (f.area == PLC_AREA_OBJECTS)
        return QString::asprintf("Objects.Id(%d)", f.datablock) + QString::asprintf(".R%d", int(f.address));
    return variableDesignation(f.area, f.datablock, valueWidth(), f.address);
}

QString TNumericVariable::typeLine() const
{
    if (!numeric_.showType)
        return {};
    return TValueFormat::formatName(numeric_.format, valueWidth(), latin1(numeric_.textFile), numeric_.stringLength);
}

// The comment is the script text after its leading directives. Each pass removes one piece from
// '$' to the semicolon and a line end right behind it, so $title="Speed"; followed by a new line
// and "Pump 1" leaves "Pump 1".
QString TNumericVariable::commentLine() const
{
    if (!numeric_.showComment)
        return {};
    std::string rest = script();
    for (;;) {
        const std::size_t semicolon = rest.find(';');
        // The test for empty must stand before front(). A '$' without a semicolon ends the loop
        // and stays part of the comment.
        if (rest.empty() || rest.front() != '$' || semicolon == std::string::npos)
            break;
        rest.erase(0, semicolon + 1);
        if (rest.rfind("\r\n", 0) == 0)
            rest.erase(0, 2);
    }
    return latin1(rest);
}

QString TNumericVariable::dialogTitle() const
{
    const std::string& s = script();
    const std::size_t at = s.find("$title=");
    if (at != std::string::npos) {
        const std::size_t start = at + 7 + 1;  // after the opening quotation mark
        const std::size_t semicolon = s.find(';', start);
        // In $title="Speed"; the name starts at 8 and the semicolon is at 14, so 14 - 8 - 1 = 5
        // characters are taken and the closing quotation mark is left out. A semicolon right at
        // the start would make that length negative, which the last condition prevents.
        if (start <= s.size() && semicolon != std::string::npos && semicolon > start) {
            const std::string title = s.substr(start, semicolon - start - 1);
            if (!title.empty())
                return latin1(title);
        }
    }
    return QStringLiteral("Change value");
}

QString TNumericVariable::editText() const
{
    // Starts from the cached value, not from a new read, so the entry begins with what the last
    // refresh saw.
    return TValueFormat::editText(valueInputs(lastValue_, serverOfMyChannel() != nullptr));
}

bool TNumericVariable::canChangeValue() const
{
    return numeric_.allowChange && numeric_.area != PLC_AREA_CONST && numeric_.format != TValueFormat::string &&
           numeric_.format != TValueFormat::unixTime && numeric_.format != TValueFormat::stringReversed;
}

TValueFormat::Entry TNumericVariable::checkEntry(const QString& typed) const
{
    // The same test decides here as for the dialog, so an entry for a fixed value is refused with
    // a reason before any parsing.
    if (!canChangeValue())
        return {false, 0, false, QStringLiteral("The value of this object cannot be changed.")};
    return TValueFormat::entry(typed, numeric_.format, valueWidth(), numeric_.number, phys_.get(),
                               latin1(numeric_.textFile), valueTexts());
}

bool TNumericVariable::writeEntry(const TValueFormat::Entry& entry, WriteDone done, WriteReport report)
{
    const TNumericFields& f = numeric_;
    if (!entry.accepted)
        return false;
    // A 16-bit write to another object is finished when the call returns, so done runs at once.
    // The result is true even after a failed write, because done has then received the outcome.
    if (f.area == PLC_AREA_OBJECTS && !f.use32Bit && !byteOverride()) {
        const bool written = writeRegister(entry.value, f.area, f.datablock, f.address) != 0;
        if (!written)
            TInteraction::current().beep();
        if (done)
            done({written ? TVariableWriter::Status::written : TVariableWriter::Status::failed, {}});
        return true;
    }
    using Kind = TVariableWriter::Kind;
    // A floating-point write needs 32 bits; with a narrower width isFloat is not considered.
    const Kind kind = f.use32Bit ? (entry.isFloat ? Kind::floating : Kind::int32) : byteOverride() ? Kind::byte : Kind::int16;
    // Narrow values are reduced to their bits: -1 is sent as 255 for a byte and as 65535 for 16
    // bits. A 32-bit value goes unchanged.
    const std::int32_t value = kind == Kind::byte ? entry.value & 0xFF : kind == Kind::int16 ? entry.value & 0xFFFF : entry.value;
    // Without a server for the channel there is nothing to write to.
    return writeVariable(kind, f.area, f.datablock, f.address, value, report, std::move(done));
}

void TNumericVariable::showChangeValueDialog()
{
    TChangeValueDlg dlg(*this, window());
    if (dlg.exec() == QDialog::Accepted)
        writeEntry(dlg.entry());
}

// --- messages and mouse

LRESULT TNumericVariable::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    // Answers questions about the variable with 1 or 0. wParam carries the channel and, for
    // UsesAreaOnChannel, lParam the area. An object without an address answers 0 to both.
    const TNumericFields& f = numeric_;
    switch (message) {
    case UsesChannel:
        return f.area != PLC_AREA_SYSTEM && f.area != PLC_AREA_LOCAL && f.area != PLC_AREA_CONST &&
                       f.area != PLC_AREA_OBJECTS && f.address != TNumericFields::noAddress &&
                       int(wParam) == channel()
                   ? 1
                   : 0;
    // Register addresses from 0xFC00 upwards do not count as use of the register area.
    case UsesAreaOnChannel:
        return int(wParam) == channel() && int(lParam) == f.area && f.address != TNumericFields::noAddress &&
                       !(f.area == PLC_AREA_REGISTER && f.address >= 0xFC00)
                   ? 1
                   : 0;
    default:
        return TTextObject::windowMessage(message, wParam, lParam);
    }
}

bool TNumericVariable::inSizingCorner(QPoint localPoint) const
{
    // The corner is a square of 12 pixels: for an object of 100 x 20 it starts at x 88 and y 8.
    constexpr int corner = 12;
    return numeric_.format == TValueFormat::text && pageMode() == TPanelPage::DesignerMode &&
           localPoint.x() >= width() - corner && localPoint.y() >= height() - corner;
}

void TNumericVariable::mousePressEvent(QMouseEvent* event)
{
    TTextObject::mousePressEvent(event);
    // Selected by the press, the object is then resized as by its lower-right handle.
    if (event->button() == Qt::LeftButton && inSizingCorner(event->position().toPoint()) && page())
        page()->sendMessage(TWindowMessage::SizeHandlePressed, 5);
}

// Relies on mouse tracking, since Qt otherwise sends move events just while a button is held. The
// cursor is touched when the pointer crosses the border of the corner, not at each move.
void TNumericVariable::mouseMoveEvent(QMouseEvent* event)
{
    const bool corner = inSizingCorner(event->position().toPoint());
    if (corner != sizingCursor_) {
        sizingCursor_ = corner;
        if (corner)
            setCursor(Qt::SizeFDiagCursor);
        else
            unsetCursor();
    }
    TTextObject::mouseMoveEvent(event);
}

void TNumericVariable::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class finishes the release first, because the dialog below runs its own event loop
    // and returns when it is closed.
    TTextObject::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && isRunning())
        showChangeValueDialog();
}
