/*
 * Mirrors one PLC bit as a check mark and toggles that bit when clicked. Polling is registered
 * with the server first; each script cycle then reads the polled bit, remembers it raw in
 * lastRead_ and derives the mark and the enabled look from it. A click writes the opposite of
 * lastRead_, so it relies on what the last successful cycle saw. The record is read and written in
 * the same order, flags, control part, address, and copies are made through a snapshot.
 */
#include "studio/objects/checkbox/TCheckBoxObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/checkbox/TButtonControlDump.h"
#include "studio/objects/checkbox/TCheckBoxSnapshot.h"
#include "studio/objects/checkbox/TCheckboxWndDlg.h"
#include "studio/script/TScriptSymbol.h"

#include <QCheckBox>

TCheckBoxObject::TCheckBoxObject(TPanelPage* page, int x, int y)
    : TButtonControlObject(page, "checkbox", x, y, 101, 51, windowStyle, new QCheckBox)
{
    TCheckBoxFields f;
    f.caption = "Text";
    setFields(f);
}

// The flags word leads the record, and it is read here as an argument because the private
// constructor needs it twice: for the control part and for the invert bit.
TCheckBoxObject::TCheckBoxObject(TPanelStream& stream, TPanelPage* page)
    : TCheckBoxObject(stream, page, stream.readU32())
{
}

TCheckBoxObject::TCheckBoxObject(TPanelStream& s, TPanelPage* page, std::uint32_t flags)
    : TButtonControlObject(page, new QCheckBox)
{
    readControlRecord(s, flags, flagHighDatablock);
    const auto address = std::int32_t(s.readU32());
    // On a failed read the address stays -1 and invert stays false, so a truncated record gives a
    // box without a variable.
    if (!s.good())
        return;
    bitAddress_ = address;
    invert_ = (flags & flagInvert) != 0;
}

void TCheckBoxObject::registerKind()
{
    TKindRegistry::instance().add<TCheckBoxObject>(kindTag, [](const TPanelObject& o, TKindRegistry::Fields& out) {
        const TCheckBoxFields f = static_cast<const TCheckBoxObject&>(o).fields();
        TButtonControlDump::describe(f, out);
        out.emplace_back("bit address", std::to_string(f.bitAddress));
        out.emplace_back("invert", f.invert ? "1" : "0");
    });
    TInsertRegistry::instance().add(insertCommand, [](TPanelPage* page, QPoint at) -> TPanelObject* {
        return new TCheckBoxObject(page, at.x(), at.y());
    });
}

TCheckBoxFields TCheckBoxObject::fields() const
{
    TCheckBoxFields f;
    static_cast<TButtonControlFields&>(f) = controlFields();
    f.bitAddress = bitAddress_;
    f.invert = invert_;
    return f;
}

void TCheckBoxObject::setFields(const TCheckBoxFields& fields)
{
    bitAddress_ = fields.bitAddress;
    invert_ = fields.invert;
    setControlFields(fields);
}

TPanelObject* TCheckBoxObject::clone(int dx, int dy, TPanelPage* page) const
{
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TCheckBoxObject::makeSnapshot() const
{
    return std::make_unique<TCheckBoxSnapshot>(*this);
}

int TCheckBoxObject::openPropertiesDialog()
{
    TCheckboxWndDlg dlg(*this, parentWidget());
    return finishPropertiesDialog(dlg.exec() == QDialog::Accepted ? 1 : 0);
}

void TCheckBoxObject::writeRecord(TPanelStream& s) const
{
    s.writeU32(controlFlags(flagHighDatablock) | (invert_ ? flagInvert : 0));
    writeControlRecord(s);
    // An unset address of -1 goes out as 0xFFFFFFFF; the std::int32_t cast on loading turns it
    // back into -1.
    s.writeU32(std::uint32_t(bitAddress_));
}

const char* TCheckBoxObject::kindName() const
{
    return "Checkbox";
}

void TCheckBoxObject::registerPolling(int channel, IDatabaseServer* server)
{
    // Registers the bit just for the box's own channel, which must be 0 to 7, and skips a box
    // without an address (-1).
    if (channel < 0 || channel > 7 || channel != this->channel() || !server || bitAddress_ < 0)
        return;
    const TButtonControlFields& f = controlFields();
    server->pollAddBooleanVariable(f.area, f.datablock, bitAddress_, deviceIdOverride());
}

void TCheckBoxObject::scriptCycle(int channel, IDatabaseServer* server, int pageMode)
{
    if (channel != this->channel())
        return;
    // These defaults stand when there is no address or no server: the box looks enabled and
    // unmarked, even if it is inverted.
    bool enabled = true;
    bool shown = false;
    if (bitAddress_ >= 0 && server) {
        const TButtonControlFields& f = controlFields();
        CHAR valid = 0;
        server->hasValidPolledBoolean(f.area, f.datablock, bitAddress_, deviceIdOverride(), &valid);
        // A constant is not polled data, so it counts as valid whatever the server answered.
        if (f.area == PLC_AREA_CONST)
            valid = 1;
        if (!valid) {
            // Without valid data the mark is cleared too, while lastRead_ keeps the value of the
            // last good read.
            enabled = false;
        } else {
            // For a constant the address itself is the value: 0 gives false, 1 or 17 gives true.
            // The branch below replaces it for real variables, and only there is lastRead_
            // updated.
            bool bit = bitAddress_ != 0;
            if (f.area != PLC_AREA_CONST) {
                BYTE value = 0;
                server->readBoolean(f.area, f.datablock, bitAddress_, deviceIdOverride(), &value);
                bit = value != 0;
                lastRead_ = bit;
            }
            // With invert set, a bit of 1 shows no mark and a bit of 0 shows one.
            shown = bit != invert_;
        }
    }
    showMark(shown);
    showEnabled(enabled);
    runScript(pageMode);
}

int TCheckBoxObject::scriptPropertyRead(int code)
{
    if (code == keyword_intValue)
        return markState() ? 1 : 0;
    return TPanelObject::scriptPropertyRead(code);
}

void TCheckBoxObject::clickAction()
{
    IDatabaseServer* server = serverOfMyChannel();
    if (!server)
        return;
    if (bitAddress_ < 0) {
        TInteraction::current().beep();
        return;
    }
    // The raw bit, not the shown state: an inverted box writes the same as a plain one.
    const TButtonControlFields& f = controlFields();
    // With lastRead_ true this writes 0, otherwise 1; before the first successful read lastRead_
    // is false, so a click writes 1.
    writeVariable(TVariableWriter::Kind::boolean, f.area, f.datablock, bitAddress_, lastRead_ ? 0 : 1,
                  WriteReport::operatorAction);
}
