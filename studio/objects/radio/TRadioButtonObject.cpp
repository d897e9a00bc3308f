/*
 * Shows whether one PLC variable holds one set value, and writes that value on a click. On the
 * button's own channel, registerPolling asks the server to poll the variable; scriptCycle then
 * reads it, sets the mark and the enabled state and runs the script. clickAction only writes, so
 * the mark follows when a later cycle reads the new value. The common control settings live in the
 * base class, address and value in extra_, and fields() and setFields() join and split the two.
 */
#include "studio/objects/radio/TRadioButtonObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/checkbox/TButtonControlDump.h"
#include "studio/objects/radio/TRadioButtonSnapshot.h"
#include "studio/objects/radio/TRadiobuttonWndDlg.h"
#include "studio/script/TScriptSymbol.h"

#include <QRadioButton>

TRadioButtonObject::TRadioButtonObject(TPanelPage* page, int x, int y)
    : TButtonControlObject(page, "radiobutton", x, y, 121, 51, windowStyle, new QRadioButton)
{
    // Address and value stay -1, so a new button is not polled and a click writes nothing until
    // both are set.
    TRadioButtonFields f;
    f.caption = name();
    setFields(f);
}

// The flags word is read first because writeRecord puts it ahead of the control record.
TRadioButtonObject::TRadioButtonObject(TPanelStream& stream, TPanelPage* page)
    : TRadioButtonObject(stream, page, stream.readU32())
{
}

TRadioButtonObject::TRadioButtonObject(TPanelStream& s, TPanelPage* page, std::uint32_t flags)
    : TButtonControlObject(page, new QRadioButton)
{
    readControlRecord(s, flags, flagHighDatablock);
    TRadioButtonFields f;
    f.address = std::int32_t(s.readU32());
    f.value = std::int32_t(s.readU32());
    f.reservedByte = s.readU8();
    f.reservedWord = s.readU32();
    // A record cut short leaves extra_ at its defaults, address and value -1, rather than half
    // filled.
    if (s.good())
        extra_ = f;
}

void TRadioButtonObject::registerKind()
{
    TKindRegistry::instance().add<TRadioButtonObject>(kindTag, [](const TPanelObject& o, TKindRegistry::Fields& out) {
        const TRadioButtonFields f = static_cast<const TRadioButtonObject&>(o).fields();
        TButtonControlDump::describe(f, out);
        out.emplace_back("address", std::to_string(f.address));
        out.emplace_back("value", std::to_string(f.value));
    });
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* page, QPoint at) -> TPanelObject* {
        return new TRadioButtonObject(page, at.x(), at.y());
    });
}

TRadioButtonFields TRadioButtonObject::fields() const
{
    // The base part inside extra_ can be stale, as after loading from a stream, so the base
    // class's own copy replaces it.
    TRadioButtonFields f = extra_;
    static_cast<TButtonControlFields&>(f) = controlFields();
    return f;
}

void TRadioButtonObject::setFields(const TRadioButtonFields& fields)
{
    extra_ = fields;
    setControlFields(fields);
}

TPanelObject* TRadioButtonObject::clone(int dx, int dy, TPanelPage* page) const
{
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TRadioButtonObject::makeSnapshot() const
{
    return std::make_unique<TRadioButtonSnapshot>(*this);
}

int TRadioButtonObject::openPropertiesDialog()
{
    // By the time exec() returns Accepted, the dialog has already stored its fields in this
    // object.
    TRadiobuttonWndDlg dlg(*this, parentWidget());
    return finishPropertiesDialog(dlg.exec() == QDialog::Accepted ? 1 : 0);
}

void TRadioButtonObject::writeRecord(TPanelStream& s) const
{
    s.writeU32(controlFlags(flagHighDatablock));
    writeControlRecord(s);
    // An unset address of -1 goes out as 0xFFFFFFFF, and the cast in the stream constructor turns
    // it back into -1. Order and widths here must match that constructor.
    s.writeU32(std::uint32_t(extra_.address));
    s.writeU32(std::uint32_t(extra_.value));
    s.writeU8(extra_.reservedByte);
    s.writeU32(extra_.reservedWord);
}

const char* TRadioButtonObject::kindName() const
{
    return "Radiobutton";
}

void TRadioButtonObject::registerPolling(int channel, IDatabaseServer* server)
{
    if (channel < 0 || channel > 7 || channel != this->channel() || !server || extra_.address < 0)
        return;
    const TButtonControlFields& f = controlFields();
    // The same byte or 16-bit choice is made in scriptCycle; if the two differed, it would ask
    // about a variable that was never polled.
    if (hasTypeOverrideByte())
        server->pollAddByteVariable(f.area, f.datablock, extra_.address);
    else
        server->pollAddIntegerVariable(f.area, f.datablock, extra_.address, deviceIdOverride());
}

void TRadioButtonObject::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    if (channel != this->channel())
        return;
    bool enabled = true;
    // Without an address, a server or valid data the value stays 65535, so a button standing for 3
    // shows unmarked. Only invalid data also disables the button.
    int value = noValue;
    if (extra_.address >= 0 && server) {
        const TButtonControlFields& f = controlFields();
        const bool byteType = hasTypeOverrideByte();
        CHAR valid = 0;
        if (f.area == PLC_AREA_CONST)
            valid = 1;
        else if (f.area == PLC_AREA_OBJECTS)
            valid = readBooleanFromObject(f.datablock, extra_.address) ? 1 : 0;
        else if (byteType)
            server->hasValidPolledByte(f.area, f.datablock, extra_.address, &valid);
        else
            server->hasValidPolledInt16(f.area, f.datablock, extra_.address, deviceIdOverride(), &valid);
        if (!valid)
            enabled = false;
        else
            value = byteType ? readByte(server, f.area, f.datablock, extra_.address)
                             : readRegister(server, f.area, f.datablock, extra_.address);
    }
    showMark(value == extra_.value);
    showEnabled(enabled);
    runScript(pageMode);
}

int TRadioButtonObject::scriptPropertyRead(int code)
{
    // Scripts get the mark as 1 or 0, not the number held by the variable.
    if (code == keyword_intValue)
        return markState() ? 1 : 0;
    return TPanelObject::scriptPropertyRead(code);
}

void TRadioButtonObject::clickAction()
{
    IDatabaseServer* server = serverOfMyChannel();
    if (!server)
        return;
    const TButtonControlFields& f = controlFields();
    const bool byteType = hasTypeOverrideByte();
    // A button never confirmed in its dialog, or a byte button above 255, has nothing to write.
    if (extra_.address < 0 || extra_.value < 0 || (byteType && extra_.value > 255)) {
        TInteraction::current().beep();
        return;
    }
    if (byteType)
        writeByte(extra_.value, f.area, f.datablock, extra_.address);
    else
        writeRegister(extra_.value, f.area, f.datablock, extra_.address);
}
