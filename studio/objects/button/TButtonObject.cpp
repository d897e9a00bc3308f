#include "studio/objects/button/TButtonObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TColor.h"
#include "studio/document/TFontMapping.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonSnapshot.h"
#include "studio/objects/button/TButtonWndDlg.h"
#include "studio/objects/button/TWindowActivation.h"
#include "studio/objects/picture/TBitmapRenderer.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

using namespace TButtonActions;
constexpr std::uint16_t none = TButtonFields::none;

// Counts bytes and drops the end of a longer text; a text of exactly max bytes stays whole.
std::string cut(const std::string& text, std::size_t max)
{
    return text.size() > max ? text.substr(0, max) : text;
}

// usesChannel leaves these areas out when it reports whether the Button uses its channel.
bool isNotVariableArea(int area)
{
    return area == PLC_AREA_SYSTEM || area == PLC_AREA_LOCAL || area == PLC_AREA_CONST || area == PLC_AREA_OBJECTS;
}

// Lists the fields for a page dump. The cast relies on the registry calling this only for objects
// of the kind it was registered with in registerKind.
void describe(const TPanelObject& object, TKindRegistry::Fields& out)
{
    const TButtonFields& f = static_cast<const TButtonObject&>(object).fields();
    out.emplace_back("text", TPageDump::quote(f.text));
    out.emplace_back("action", std::to_string(f.action) + " " + TPageDump::quote(name(f.action)));
    out.emplace_back("variable", "area " + std::to_string(f.area) + " datablock " + std::to_string(f.datablock));
    out.emplace_back("bit address", std::to_string(f.bitAddress));
    out.emplace_back("register", std::to_string(f.reg) + " value " + std::to_string(f.value));
    out.emplace_back("function key", std::to_string(f.functionKey));
    if (f.action == ActivateWindow)
        out.emplace_back("window", TPageDump::quote(f.windowClass) + " " + TPageDump::quote(f.windowTitle));
    if (f.action == ChangePanel)
        out.emplace_back("page name", TPageDump::quote(f.pageName));
    if (f.lighted)
        out.emplace_back("lighted", "lamp bit " + std::to_string(f.lampBit) + " colour " + std::to_string(f.lampColour) +
                                        " background " + std::to_string(f.backgroundColour) +
                                        (f.invert ? " inverted" : ""));
    if (f.imageButton) {
        // Only the four slots that paintImage can choose are listed; slot 0 and slots 5 to 7 are
        // stored but left out here.
        for (std::size_t i = 1; i <= 4; ++i)
            out.emplace_back("image " + std::to_string(i), TPageDump::quote(f.imageFiles[i]));
        const auto& a = f.activation[0];
        out.emplace_back("activation", "area " + std::to_string(a.area) + " datablock " + std::to_string(a.datablock) +
                                           " bit " + std::to_string(a.bit) + (a.invert ? " inverted" : ""));
    }
}

}  // namespace

TButtonObject::TButtonObject(TPanelPage* page) : TPanelObject(page)
{
    setFocusPolicy(Qt::StrongFocus);
    // A lamp lit by the last run is not a state the designer knows.
    if (page)
        connect(page, &TPanelPage::modeChanged, this, [this](int mode) {
            if (!TPanelPage::isRunning(mode)) {
                activated_ = false;
                pressed_ = false;
                update();
            }
        });
}

// Used for a Button newly inserted by the designer. The styles are added to those the base already
// set, and updateWindowStyle comes last to add the bits that follow from the fields.
TButtonObject::TButtonObject(TPanelPage* page, int x, int y) : TButtonObject(page)
{
    TWindowRecord w = windowAttributes();
    w.style |= styleClipSiblings | styleGroup | styleTabStop;
    setWindowAttributes(w);
    setName("button");
    setPageRect(QRect(x, y, 101, 51));
    updateWindowStyle();
}

TButtonObject::TButtonObject(TPanelStream& stream, TPanelPage* page) : TButtonObject(page)
{
    // If the stream fails on the way, the Button keeps the default fields.
    readButtonRecord(stream);
}

TButtonObject::~TButtonObject()
{
    // A momentary flag must not stay set when its Button goes away; there is no one left to
    // tell whether that worked.
    if (fields_.action == SetFlagMomentary && momentaryPressed_)
        writeBit(0, WriteReport::silent);
}

// Makes the kind known in two places: by kindTag with its dump function, and by insertCommand with
// a factory that places a new Button at the given point.
void TButtonObject::registerKind()
{
    TKindRegistry::instance().add<TButtonObject>(kindTag, describe);
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* p, QPoint pt) -> TPanelObject* {
        return new TButtonObject(p, pt.x(), pt.y());
    });
}

int TButtonObject::registerOffset() const
{
    return TScriptDirectives::registerOffset(script());
}

// --- record

void TButtonObject::readButtonRecord(TPanelStream& s)
{
    // The flags stand before the common record and decide which optional parts follow, so the
    // reads below must keep exactly the order of writeRecord.
    const std::uint32_t flags = s.readU32();
    readRecord(s);
    // Everything is read into a local value first and becomes the Button's fields only at the end.
    TButtonFields f;
    f.text = cut(s.readCountedString(), TButtonFields::maxText);
    f.ownFont = s.readU8() != 0;
    f.font = s.readLogFont();
    f.action = s.readU16();
    f.pageName = cut(s.readCountedString(), TButtonFields::maxPageName);
    f.bitAddress = s.readU16();
    f.numberArgument = s.readU16();
    f.lampBit = s.readU16();
    f.lampColour = s.readU16();
    f.password = cut(s.readCountedString(), TButtonFields::maxPassword);
    // A part whose flag is missing takes no bytes in the stream and keeps its default, for example
    // register 100 and value 0 without flagRegister.
    if (flags & flagFunctionKey) {
        f.functionKey = s.readU16();
        f.functionKeyReserved = s.readU16();
    }
    if (flags & flagMultiLine)
        f.multiLine = s.readU8() != 0;
    if (flags & flagRegister) {
        f.reg = s.readU16();
        f.value = s.readU16();
    }
    // No flag announces these two strings; the action read above does, so it must be known before
    // this point.
    if (f.action == ActivateWindow) {
        f.windowClass = cut(s.readCountedString(), TButtonFields::maxWindowText);
        f.windowTitle = cut(s.readCountedString(), TButtonFields::maxWindowText);
    }
    if (flags & flagImage) {
        // A foreign file may hold more names or entries than a Button has: the surplus is read
        // past and dropped.
        const std::uint16_t names = s.readU16();
        // The count comes from the stream and may be as high as 65535; testing good() ends the
        // loop as soon as the data runs out.
        for (std::uint16_t i = 0; i < names && s.good(); ++i) {
            std::string name = s.readCountedString();
            if (i < TButtonFields::imageSlots)
                f.imageFiles[i] = cut(name, TButtonFields::maxWindowText);
        }
        // The same rule as for the names: each entry is read in full to keep the stream position
        // right, and only the first two are kept.
        const std::uint16_t entries = s.readU16();
        for (std::uint16_t i = 0; i < entries && s.good(); ++i) {
            TButtonFields::Activation a;
            a.reserved = s.readU16();
            a.datablock = s.readU16();
            a.area = s.readU16();
            a.bit = s.readU16();
            a.invert = s.readU16();
            if (i < TButtonFields::activationEntries)
                f.activation[i] = a;
        }
    }
    if (flags & flagTextColour)
        f.textColour = s.readColour();
    // A failed read leaves fields_ untouched instead of half filled.
    if (!s.good())
        return;
    f.lighted = (flags & flagLighted) != 0;
    // Five bits in two places: the low four in the shifted field, the fifth as a flag of its own.
    // Colour 18 is stored as 2 with flagBackgroundHigh set, giving 2 + 16.
    f.backgroundColour = int((flags >> backgroundShift) & 0xF) + ((flags & flagBackgroundHigh) ? 16 : 0);
    f.invert = (flags & flagInvert) != 0;
    f.imageButton = (flags & flagImage) != 0;
    f.useStandardColors = (flags & flagStandardColors) != 0;
    f.avoidRead = (flags & flagAvoidRead) != 0;
    f.area = int((flags >> areaShift) & 0xF);
    // The low byte is in the flags and the high byte in the kind byte, which readRecord has
    // already fetched. Datablock 300 comes back as 44 + 256 * 1.
    f.datablock = int(flags >> datablockShift) + ((flags & flagHighDatablock) ? 256 * kindByte() : 0);
    fields_ = f;
}

void TButtonObject::writeRecord(TPanelStream& s) const
{
    const TButtonFields& f = fields_;
    // These two parts are written for each Button, so their flags are set from the start and the
    // writes below need no condition.
    std::uint32_t flags = flagMultiLine | flagRegister;
    if (f.functionKey != none)
        flags |= flagFunctionKey;
    if (f.lighted)
        flags |= flagLighted;
    flags |= std::uint32_t(f.backgroundColour & 0xF) << backgroundShift;
    if (f.backgroundColour & 0x10)
        flags |= flagBackgroundHigh;
    if (f.invert)
        flags |= flagInvert;
    if (f.imageButton)
        flags |= flagImage;
    // The text colour is stored only for lighted and image Buttons; a plain one reads back with
    // the default 0.
    if (f.lighted || f.imageButton)
        flags |= flagTextColour;
    if (f.useStandardColors)
        flags |= flagStandardColors;
    // Without this flag the reader ignores the kind byte and would take datablock 300 for 44.
    if (f.datablock > 255)
        flags |= flagHighDatablock;
    if (f.avoidRead)
        flags |= flagAvoidRead;
    flags |= std::uint32_t(f.area & 0xF) << areaShift;
    flags |= std::uint32_t(f.datablock & 0xFF) << datablockShift;
    // The flags must go out before the common record because the reader needs them to find its way
    // through the rest.
    s.writeU32(flags);
    // The kind byte of the common record carries the datablock's high byte (kept by setFields).
    TPanelObject::writeRecord(s);
    s.writeCountedString(f.text);
    s.writeU8(f.ownFont ? 1 : 0);
    s.writeLogFont(f.font);
    s.writeU16(f.action);
    s.writeCountedString(f.pageName);
    s.writeU16(f.bitAddress);
    s.writeU16(f.numberArgument);
    s.writeU16(f.lampBit);
    s.writeU16(f.lampColour);
    s.writeCountedString(f.password);
    if (flags & flagFunctionKey) {
        s.writeU16(f.functionKey);
        s.writeU16(f.functionKeyReserved);
    }
    s.writeU8(f.multiLine ? 1 : 0);
    s.writeU16(f.reg);
    s.writeU16(f.value);
    // Depends on the action and not on a flag, as in readButtonRecord; both conditions must change
    // together.
    if (f.action == ActivateWindow) {
        s.writeCountedString(f.windowClass);
        s.writeCountedString(f.windowTitle);
    }
    if (f.imageButton) {
        // The counts go before the entries so that a reader with other array sizes can still step
        // over them.
        s.writeU16(TButtonFields::imageSlots);
        for (const std::string& name : f.imageFiles)
            s.writeCountedString(name);
        s.writeU16(TButtonFields::activationEntries);
        for (const auto& a : f.activation) {
            s.writeU16(a.reserved);
            s.writeU16(a.datablock);
            s.writeU16(a.area);
            s.writeU16(a.bit);
            s.writeU16(a.invert);
        }
    }
    if (flags & flagTextColour)
        s.writeColour(f.textColour);
}

// --- fields

void TButtonObject::setFields(const TButtonFields& fields)
{
    // Takes the whole set and then brings it into the limits the record can hold. Strings are cut,
    // while numbers are masked and so wrap around: area 16 becomes 0.
    fields_ = fields;
    fields_.text = cut(fields_.text, TButtonFields::maxText);
    fields_.pageName = cut(fields_.pageName, TButtonFields::maxPageName);
    fields_.password = cut(fields_.password, TButtonFields::maxPassword);
    fields_.windowClass = cut(fields_.windowClass, TButtonFields::maxWindowText);
    fields_.windowTitle = cut(fields_.windowTitle, TButtonFields::maxWindowText);
    fields_.area &= 0xF;
    fields_.datablock &= 0xFFFF;
    fields_.backgroundColour &= 0x1F;
    // Keeps the high byte where writeRecord expects it; datablock 300 sets the kind byte to 1. Any
    // other way of changing the datablock would have to do this too.
    setKindByte(std::uint8_t(fields_.datablock >> 8));
    updateWindowStyle();
    // The file names may have changed, so renderers made for the old ones are dropped.
    clearImageCache();
    update();
}

void TButtonObject::updateWindowStyle()
{
    TWindowRecord w = windowAttributes();
    // Clears the multi-line bit and the low four bits, which hold the button type in a Windows
    // button style, so a type from earlier fields cannot mix with the new one.
    w.style &= ~(styleMultiLine | 0xFu);
    if (fields_.multiLine)
        w.style |= styleMultiLine;
    // Lighted and image Buttons are drawn by the object's own code, which the stored style records
    // as owner-drawn.
    if (fields_.lighted || fields_.imageButton)
        w.style |= styleOwnerDraw;
    setWindowAttributes(w);
}

void TButtonObject::clearImageCache()
{
    // paintImage makes each renderer again when it next needs it.
    for (auto& image : images_)
        image.reset();
    update();
}

QFont TButtonObject::buttonFont() const
{
    // The stored font counts only with ownFont set; otherwise the widget's font is used.
    return fields_.ownFont ? TFontMapping::toQFont(fields_.font) : font();
}

std::string TButtonObject::resolveImage(const std::string& name) const
{
    // The folder of the page's file is passed along as the place an image name is resolved
    // against.
    return TImageRenderer::resolve(name, TImageRenderer::folderOf(page() ? page()->fileName() : std::string()));
}

// --- operations

TPanelObject* TButtonObject::clone(int dx, int dy, TPanelPage* page) const
{
    // A clone is built by the same code as an object restored from a snapshot, so a new field has
    // to be carried in one place only.
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TButtonObject::makeSnapshot() const
{
    return std::make_unique<TButtonSnapshot>(*this);
}

int TButtonObject::openPropertiesDialog()
{
    // Returns 1 only after OK. mousePressEvent relies on that to report the change to the page.
    TButtonWndDlg dialog(*this, parentWidget());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    updateWindowStyle();
    update();
    return 1;
}

void TButtonObject::kindCommand(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (fields_.functionKey == none || wParam != fields_.functionKey || !isRunning())
        return;
    if (message == keyDown) {
        // Auto-repeats and Shift+key run nothing.
        if ((lParam & keyPreviouslyDown) || (page() && page()->keyShiftHeld()))
            return;
        press();
    } else if (message == keyUp) {
        release();
    }
}

// --- variable access

bool TButtonObject::readStateBit(IDatabaseServer* server, int area, int datablock, int bit, bool& on)
{
    // The result says whether a valid value was there, and on carries the state. On failure on is
    // false, so a caller that ignores the result sees a cleared bit.
    on = false;
    // Other objects offer 16-bit registers, so the bit number is split: bit 35 is bit 3 of
    // register 2. This path works without a server.
    if (area == PLC_AREA_OBJECTS) {
        if (!readBooleanFromObject(datablock, bit / 16))
            return false;
        on = (readRegister(server, area, datablock, bit / 16) >> (bit % 16)) & 1;
        return true;
    }
    if (!server)
        return false;
    const int offset = registerOffset();
    const int device = deviceIdOverride();
    CHAR valid = 0;
    BYTE value = 0;
    // The choice between the two families of calls must match addBit in registerPolling, so that
    // the variable asked for here is the one that was polled.
    if (offset != 0) {
        server->hasValidPolledBooleanRegisterOffset(area, datablock, bit, offset, device, &valid);
        if (!valid)
            return false;
        server->readBooleanRegisterOffset(area, datablock, bit, offset, device, &value);
    } else {
        server->hasValidPolledBoolean(area, datablock, bit, device, &valid);
        // Validity is asked before the value; without a valid polled value the read is not
        // attempted.
        if (!valid)
            return false;
        server->readBoolean(area, datablock, bit, device, &value);
    }
    on = value != 0;
    return true;
}

void TButtonObject::writeBit(int state, WriteReport report)
{
    writeVariable(TVariableWriter::Kind::boolean, fields_.area, fields_.datablock, fields_.bitAddress, state, report);
}

void TButtonObject::writeRegisterValue(int value)
{
    if (fields_.area == PLC_AREA_OBJECTS) {
        if (!writeRegister(value, fields_.area, fields_.datablock, fields_.reg))
            TInteraction::current().beep();
        return;
    }
    writeRegister(value, fields_.area, fields_.datablock, fields_.reg);
}

void TButtonObject::writeByteValue(int value)
{
    writeByte(value, fields_.area, fields_.datablock, fields_.reg);
}

// Reads the word, combines it with the stored value and writes it back. With 0x00F3 in the PLC and
// 0x000F as value, AND gives 0x0003, OR 0x00FF, XOR 0x00FC and AND NOT 0x00F0.
void TButtonObject::wordAction(int code)
{
    IDatabaseServer* server = serverOfMyChannel();
    bool valid = false;
    if (fields_.area == PLC_AREA_OBJECTS) {
        valid = readBooleanFromObject(fields_.datablock, fields_.reg) != 0;
    } else if (server) {
        CHAR flag = 0;
        server->hasValidPolledInt16(fields_.area, fields_.datablock, fields_.reg, deviceIdOverride(), &flag);
        valid = flag != 0;
    }
    // Without a valid word the result would be built on an unknown value, so nothing is written.
    if (!valid)
        return;
    // The mask removes the sign extension a negative 16-bit value would bring into the int.
    const int v = readRegister(server, fields_.area, fields_.datablock, fields_.reg) & 0xFFFF;
    const int m = fields_.value;
    int result = v;
    switch (code) {
    case WordAnd: result = v & m; break;
    case WordOr: result = v | m; break;
    case WordXor: result = v ^ m; break;
    // Inverting an int also sets the bits above 16; the mask keeps the result a 16-bit word.
    case WordAndNot: result = v & (~m & 0xFFFF); break;
    default: return;
    }
    writeRegisterValue(result);
}

void TButtonObject::toggleFlag()
{
    IDatabaseServer* server = serverOfMyChannel();
    CHAR valid = 0;
    if (server)
        server->hasValidPolledBoolean(fields_.area, fields_.datablock, fields_.bitAddress, deviceIdOverride(), &valid);
    // Without a known state there is nothing to invert, so the user gets a beep and the flag stays
    // as it is.
    if (!valid) {
        TInteraction::current().beep();
        return;
    }
    bool on = false;
    if (fields_.area == PLC_AREA_OBJECTS) {
        on = (readRegister(server, fields_.area, fields_.datablock, fields_.bitAddress / 16) >> (fields_.bitAddress % 16)) & 1;
    } else {
        BYTE value = 0;
        server->readBoolean(fields_.area, fields_.datablock, fields_.bitAddress, deviceIdOverride(), &value);
        on = value != 0;
    }
    // Inverts the state last polled, which is why registerPolling adds this bit even when
    // avoidRead is set.
    writeBit(on ? 0 : 1);
}

void TButtonObject::performOnDevice()
{
    performDeviceAction(this, {fields_.action, fields_.pageName, fields_.password, fields_.numberArgument});
}

// --- actions

void TButtonObject::press()
{
    switch (fields_.action) {
    case ChangePanel:
    case OpenTerminal:
    case Exit:
    case ShowOptionsMenu:
        performOnDevice();
        break;
    case ShowVideo:
        if (page())
            page()->postMessage(TWindowMessage::ShowVideo);
        break;
    case SetFlagMomentary:
        writeBit(1);
        momentaryPressed_ = true;
        break;
    case TestLed:
        if (page())
            page()->postMessage(TWindowMessage::LampTest, 1);
        break;
    case SetRegister:
        writeRegisterValue(fields_.value);
        break;
    case WordAnd:
    case WordOr:
    case WordXor:
    case WordAndNot:
        wordAction(fields_.action);
        break;
    case WriteByte:
        writeByteValue(fields_.value);
        break;
    default:
        break;
    }
}

void TButtonObject::release()
{
    // Undoes the two held actions, momentary flag and lamp test, and runs those that act when the
    // button comes up. Actions already done in press() fall to the default.
    switch (fields_.action) {
    case SetFlagMomentary:
        writeBit(0);
        momentaryPressed_ = false;
        break;
    case TestLed:
        if (page())
            page()->postMessage(TWindowMessage::LampTest, 0);
        break;
    case ToggleFlag:
        toggleFlag();
        break;
    case ActivateWindow:
        if (!TWindowActivation::activate(fields_.windowClass, fields_.windowTitle))
            TInteraction::current().beep();
        break;
    case SetSrFlag:
        writeBit(1);
        break;
    case ResetSrFlag:
        writeBit(0);
        break;
    default:
        break;
    }
}

// --- polling and the script cycle

void TButtonObject::registerPolling(int channel, IDatabaseServer* server)
{
    // Polling is set up per channel, 0 to 7, and a Button adds variables only to its own.
    if (channel < 0 || channel > 7 || channel != this->channel() || !server)
        return;
    const int device = deviceIdOverride();
    const int offset = registerOffset();
    // Uses the register offset from the script in the same way as readStateBit, which reads these
    // bits later.
    auto addBit = [&](int area, int datablock, int bit) {
        if (offset != 0)
            server->pollAddBooleanVariableRegisterOffset(area, datablock, bit, offset, device);
        else
            server->pollAddBooleanVariable(area, datablock, bit, device);
    };
    if (fields_.lighted && fields_.lampBit != none)
        addBit(fields_.area, fields_.datablock, fields_.lampBit);
    // Both activation entries are polled if they have a bit, though scriptCycle evaluates only the
    // first.
    if (fields_.imageButton) {
        for (const auto& a : fields_.activation)
            if (a.bit != none)
                addBit(a.area, a.datablock, a.bit);
    }
    // ToggleFlag needs the current state and is polled in any case. The three actions that only
    // write a fixed state are polled unless avoidRead is set.
    const int action = fields_.action;
    if (action == ToggleFlag || ((action == SetFlagMomentary || action == SetSrFlag || action == ResetSrFlag) && !fields_.avoidRead))
        server->pollAddBooleanVariable(fields_.area, fields_.datablock, fields_.bitAddress, device);
    // Covers the four word actions by their consecutive codes 14 to 17. SetRegister and WriteByte
    // do not read the old value and add nothing.
    if (action >= WordAnd && action <= WordAndNot)
        server->pollAddIntegerVariable(fields_.area, fields_.datablock, fields_.reg, device);
}

void TButtonObject::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    // Called per channel; going on for a foreign one would read from the wrong server and run the
    // script more than once.
    if (channel != this->channel())
        return;
    if (fields_.lighted && fields_.lampBit != none) {
        bool lit = false, on = false;
        // An unreadable bit leaves the lamp dark even with invert set, because the inversion is
        // applied only to a valid state. With invert, a valid 0 lights it.
        if (server && readStateBit(server, fields_.area, fields_.datablock, fields_.lampBit, on))
            lit = on != fields_.invert;
        // Repaints only on a change, since this runs in each cycle.
        if (lit != activated_) {
            activated_ = lit;
            update();
        }
    }
    // The image state is evaluated only in page modes 0 and 2. It uses the area, datablock and
    // invert setting of the activation entry, not those of the Button.
    if (fields_.imageButton && (pageMode == 0 || pageMode == 2)) {
        bool lit = false, on = false;
        const auto& a = fields_.activation[0];
        if (a.bit != none && readStateBit(server, a.area, a.datablock, a.bit, on))
            lit = on != (a.invert != 0);
        if (lit != activated_) {
            activated_ = lit;
            update();
            // Transparent parts of the images show the page again.
            if (page())
                page()->update(geometry());
        }
    }
    // Runs last, after the lamp state of this cycle has been settled.
    runScript(pageMode);
}

// --- messages

int TButtonObject::usesChannel(int channel) const
{
    if (channel != this->channel())
        return 0;
    // The activation bit has its own area and is tested first, because the test of the Button's
    // area below can already end with 0.
    const auto& a = fields_.activation[0];
    if (fields_.imageButton && !isNotVariableArea(a.area) && a.bit != none)
        return 1;
    if (isNotVariableArea(fields_.area))
        return 0;
    if (fields_.lighted && fields_.lampBit != none)
        return 1;
    // A Button with neither lamp nor image bit uses the channel only if its action writes to a
    // variable.
    return writesVariable(fields_.action) ? 1 : 0;
}

int TButtonObject::usesAreaOnChannel(int channel, int area) const
{
    if (channel != this->channel())
        return 0;
    // Same order as in usesChannel, but each area is compared with the one asked for.
    const auto& a = fields_.activation[0];
    if (fields_.imageButton && a.area == area && a.bit != none)
        return 1;
    if (area != fields_.area)
        return 0;
    if (fields_.lighted && fields_.lampBit != none)
        return 1;
    return writesVariable(fields_.action) ? 1 : 0;
}

LRESULT TButtonObject::windowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace TWindowMessage;
    switch (message) {
    case SetFont:
        // lParam carries a pointer to the font, and a null pointer is ignored. The font is copied,
        // so the sender's data need not outlive the call.
        if (lParam) {
            fields_.font = *reinterpret_cast<const TLogFont*>(lParam);
            fields_.ownFont = true;
            update();
        }
        return 0;
    case SetTextColor:
        fields_.textColour = std::uint32_t(wParam);
        update();
        return 0;
    case GetFont:
        if (lParam)
            *reinterpret_cast<TLogFont*>(lParam) = fields_.font;
        return 0;
    case GetTextColor:
        // The colour is returned in both ways, so a sender may pass no pointer and use the result
        // alone.
        if (lParam)
            *reinterpret_cast<std::uint32_t*>(lParam) = fields_.textColour;
        return LRESULT(fields_.textColour);
    case UsesChannel:
        return usesChannel(int(wParam));
    case UsesAreaOnChannel:
        return usesAreaOnChannel(int(wParam), int(lParam));
    default:
        return TPanelObject::windowMessage(message, wParam, lParam);
    }
}

// --- mouse and focus

void TButtonObject::mousePressEvent(QMouseEvent* event)
{
    const int mode = pageMode();
    if (event->button() == Qt::RightButton) {
        event->accept();
        if (mode == TPanelPage::DesignerMode && page() && !page()->isProtected() && openPropertiesDialog() == 1)
            page()->postMessage(TWindowMessage::PropertiesChanged, reinterpret_cast<WPARAM>(handle()),
                                reinterpret_cast<LPARAM>(this));
        return;
    }
    if (event->button() != Qt::LeftButton || mode == TPanelPage::DesignerMode) {
        TPanelObject::mousePressEvent(event);
        return;
    }
    event->accept();
    pressed_ = true;
    update();
    if (TPanelPage::isRunning(mode))
        press();
}

void TButtonObject::mouseReleaseEvent(QMouseEvent* event)
{
    const int mode = pageMode();
    if (event->button() != Qt::LeftButton || mode == TPanelPage::DesignerMode) {
        TPanelObject::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    if (TPanelPage::isRunning(mode))
        release();
    pressed_ = false;
    update();
}

void TButtonObject::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // The second press of a double click only presses the button down; no action.
    if (event->button() == Qt::LeftButton && pageMode() != TPanelPage::DesignerMode) {
        // Qt follows a double click with an ordinary release, so release() still runs for it in
        // the test run.
        pressed_ = true;
        update();
    }
}

void TButtonObject::focusInEvent(QFocusEvent* event)
{
    TPanelObject::focusInEvent(event);
    // The focus frame is part of the drawing, so gaining or losing the focus needs a repaint.
    update();
}

void TButtonObject::focusOutEvent(QFocusEvent* event)
{
    TPanelObject::focusOutEvent(event);
    update();
}

// --- drawing

void TButtonObject::paintObject(QPainter& painter)
{
    // An image Button is drawn as such even if it is lighted as well.
    if (fields_.imageButton)
        paintImage(painter);
    else if (fields_.lighted)
        paintLighted(painter);
    else
        paintPlain(painter);
}

void TButtonObject::paintPlain(QPainter& painter)
{
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= pressed_ ? QStyle::State_Sunken : QStyle::State_Raised;
    if (!hasFocus())
        option.state &= ~QStyle::State_HasFocus;
    QString text = QString::fromLatin1(fields_.text.c_str());
    // A single-line Button shows the stored line breaks as blanks.
    text.replace(QStringLiteral("\r\n"), fields_.multiLine ? QStringLiteral("\n") : QStringLiteral(" "));
    option.text = text;
    const QFont f = buttonFont();
    painter.setFont(f);
    // initFrom took the metrics of the widget's font; they must match the font set on the painter.
    option.fontMetrics = QFontMetrics(f);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void TButtonObject::paintCentredText(QPainter& painter, const QRect& area)
{
    if (fields_.text.empty())
        return;
    // At most 80 characters; a carriage return and the character after it end a line.
    const std::string text = fields_.text.substr(0, 80);
    QStringList lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            lines << QString::fromLatin1(line.c_str());
            line.clear();
            ++i;
        } else {
            line += text[i];
        }
    }
    // The last line has no carriage return behind it and is added here; a text ending in one gets
    // an empty last line, which counts in the centring.
    lines << QString::fromLatin1(line.c_str());
    const QFontMetrics metrics(painter.font());
    const int lineHeight = metrics.height();
    // Centres the block of lines as a whole. In an area 51 high, from 0 to 50, two lines of height
    // 16 start at 25 + 1 - 16 = 10 and end at 42.
    int y = area.center().y() + 1 - lineHeight * int(lines.size()) / 2;
    painter.save();
    // Text larger than the Button is cut at its edge; save and restore keep this clip from the
    // drawing that follows.
    painter.setClipRect(rect(), Qt::IntersectClip);
    for (const QString& l : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, l);
        y += lineHeight;
    }
    painter.restore();
}

void TButtonObject::paintLighted(QPainter& painter)
{
    QColor face, light = Qt::white, dark;
    if (activated_) {
        // An unset lamp colour is outside the table and gives black for face and edge.
        face = litColour(fields_.lampColour);
        dark = darkColour(fields_.lampColour);
    } else if (fields_.backgroundColour == 0) {
        face = palette().color(QPalette::Button);
        dark = QColor(128, 128, 128);
    } else {
        // Background 0 means the palette's button colour, so the table starts at 1: 1 is Blue and
        // 18 Steelblue, while 19 to 31 give black.
        face = litColour(fields_.backgroundColour - 1);
        dark = darkColour(fields_.backgroundColour - 1);
    }
    const QRect r = rect();
    painter.fillRect(r, face);
    QRect textArea = r;
    if (pressed_) {
        // Swapping the edge colours makes the Button look sunk, and the text moves one pixel right
        // and down with it.
        std::swap(light, dark);
        textArea.translate(1, 1);
    }
    painter.setFont(buttonFont());
    // The stored text colour applies only with an own font and useStandardColors set.
    painter.setPen(fields_.ownFont && fields_.useStandardColors ? TColor::toQColor(fields_.textColour)
                                                                 : palette().color(QPalette::ButtonText));
    painter.setBackgroundMode(Qt::TransparentMode);
    paintCentredText(painter, textArea);
    // Two-pixel edges: light up the left and along the top, dark along the bottom and up the right.
    const int x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    // The second pass lies one pixel further in. The dark lines come after the light ones and so
    // own the shared corners at the bottom left and top right.
    for (int i = 0; i < 2; ++i) {
        painter.setPen(light);
        painter.drawLine(x0 + i, y1 - i, x0 + i, y0 + i);
        painter.drawLine(x0 + i, y0 + i, x1 - i, y0 + i);
        painter.setPen(dark);
        painter.drawLine(x0 + i, y1 - i, x1 - i, y1 - i);
        painter.drawLine(x1 - i, y1 - i, x1 - i, y0 + i);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Four pixels in, which keeps the focus frame clear of the two-pixel edges.
        focus.rect = r.adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void TButtonObject::paintImage(QPainter& painter)
{
    // Slot 1 is unlit and up, 2 unlit and pressed, 3 lit and up, 4 lit and pressed.
    const std::size_t slot = activated_ ? (pressed_ ? 4 : 3) : (pressed_ ? 2 : 1);
    auto& renderer = images_[slot];
    // Each slot gets its renderer at its first drawing and keeps it until clearImageCache.
    if (!renderer)
        renderer = std::make_unique<TBitmapRenderer>();
    renderer->draw(0, rect(), resolveImage(fields_.imageFiles[slot]), painter);
    painter.setFont(buttonFont());
    painter.setPen(fields_.ownFont ? TColor::toQColor(fields_.textColour) : palette().color(QPalette::ButtonText));
    painter.setBackgroundMode(Qt::TransparentMode);
    // The text is drawn after the image so that it lies on top, and it does not move when the
    // Button is pressed.
    paintCentredText(painter, rect());
}
