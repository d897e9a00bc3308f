/*
 * Fills a page with one column of objects per channel. A row of the plans table gives a channel
 * its protocol, unit and variable areas; build() writes the channel's connection settings from
 * that row, then lets a Column place the objects from top to bottom. Both steps index the table by
 * channel number, so the order of its rows decides which port speaks which protocol. Word and bit
 * offsets are fixed inside Column while areas and bases come from the plan, so a new object needs
 * an offset that does not run into a neighbour's.
 */
#include "EveryKindPage.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TCommParams.h"
#include "studio/document/TPanelPage.h"
#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/slider/TSliderObject.h"

#include <string>

namespace {

// Where one channel's objects find their variables.
struct Plan {
    int protocol;
    const char* name;
    // The fields from here on have defaults, so a row may stop early; a row that must set a late
    // field has to spell out those before it, as COMLI does to reach strings.
    int unit = 1;
    int wordArea = PLC_AREA_REGISTER;
    int wordDb = 0;
    int bitArea = PLC_AREA_MEMORY;
    // The check box and the buttons use bitBase + 2 to bitBase + 5. With base 8 that is 10 to 13,
    // which stays below the LED's bits 16 and 17.
    int bitBase = 8;
    int lampArea = PLC_AREA_MEMORY;  // the LED's
    int lampBase = 16;
    bool strings = true;
};

// Indexed by channel, so the rows must keep the channel order. Class 0 has no bit areas here, so
// its bits lie inside registers, addressed as register * 16 + bit: 200 * 16 + 2 = 3202 is bit 2 of
// register 200.
const Plan plans[EveryKindPage::channels] = {
    {PLC_PROTOCOL_COMLI, "comli", 1, PLC_AREA_REGISTER, 0, PLC_AREA_MEMORY, 8, PLC_AREA_MEMORY, 16, false},
    {PLC_PROTOCOL_MODBUS_TCP_CLASS0, "class0", 1, PLC_AREA_REGISTER, 0, PLC_AREA_REGISTER, 200 * 16,
     PLC_AREA_REGISTER, 201 * 16},
    {PLC_PROTOCOL_MODBUS_TCP_CLASS1, "class1", 1, PLC_AREA_REGISTER, 0, PLC_AREA_OUTPUT, 0, PLC_AREA_INPUT, 0},
    {PLC_PROTOCOL_MODBUS_RTU_CLASS1, "rtu", 2, PLC_AREA_REGISTER, 0, PLC_AREA_OUTPUT, 0, PLC_AREA_INPUT, 0},
    {PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP, "s7", 1, PLC_AREA_DATABLOCK, 2, PLC_AREA_MEMORY, 8, PLC_AREA_INPUT, 0},
};

// Word addresses apart by four, so that 32-bit values and S7 bytes never overlap (the chart's
// samples take 10 and 11 on S7).
int word(int k) { return 10 + 4 * k; }

// Lays out one channel's objects and keeps only the position of the next one, so the order of the
// calls in build() is the order on the page.
class Column {
public:
    // Columns are 215 apart and objects 200 wide: channel 4 starts at 10 + 215 * 4 = 870 and ends
    // at 1070, inside the page width of 1090.
    Column(TPanelPage* page, int channel) : page(page), channel(channel), plan(plans[channel]), x(10 + 215 * channel) {}

    // Creates an object at the next free position, gives it the channel and a name such as
    // "s7.bar", and moves y past it with a gap of 6. The caller still has to set its variable.
    template <class Kind>
    Kind* place(const std::string& name, int height = 24)
    {
        auto* object = new Kind(page, x, y);
        object->setChannel(channel);
        object->setName(std::string(plan.name) + "." + name);
        object->setPageRect(QRect(x, y, 200, height));
        y += height + 6;
        return object;
    }
    TNumericVariable* numeric(const std::string& name, int area, int db, int address, int format, bool wide = false)
    {
        auto* n = place<TNumericVariable>(name);
        // Starts from the object's own fields and changes only some, so the rest keep the values
        // the object was made with.
        TNumericFields f = n->numericFields();
        f.area = area;
        f.datablock = db;
        f.address = std::uint16_t(address);
        f.format = std::uint16_t(format);
        f.use32Bit = wide;
        f.stringLength = 6;
        n->setNumericFields(f);
        return n;
    }
    void build()
    {
        const int area = plan.wordArea, db = plan.wordDb;
        numeric("unsigned", area, db, word(0), 0);
        numeric("signed", area, db, word(1), 1);
        numeric("float", area, db, word(2), 6, true);
        TNumericVariable* setPoint = numeric("setPoint", area, db, word(4), 0);
        // The fields are read back after numeric() has set them, so that allowing changes does not
        // lose the area and address.
        TNumericFields f = setPoint->numericFields();
        f.allowChange = true;
        setPoint->setNumericFields(f);

        auto* bar = place<TBarIndicator>("bar", 12);
        TBarFields b;
        b.area = area;
        b.datablock = db;
        b.address = word(5);
        b.maximum = 1000;
        bar->setFields(b);
        auto* slider = place<TSliderObject>("slider", 31);
        TSliderFields s;
        s.area = area;
        s.datablock = db;
        s.address = word(6);
        s.maximum = 100;
        slider->setFields(s);
        auto* input = place<TInputField>("input");
        TInputFields in = input->fields();
        in.area = area;
        in.datablock = db;
        in.reg = std::uint16_t(word(7));
        input->setFields(in);
        // Both radio buttons share the variable at word(8) = 42 and differ only in the value they
        // stand for, 1 or 2, so they act as two choices of one setting.
        for (int value = 1; value <= 2; ++value) {
            auto* radio = place<TRadioButtonObject>("radio" + std::to_string(value));
            TRadioButtonFields r = radio->fields();
            r.area = area;
            r.datablock = db;
            r.address = word(8);
            r.value = value;
            r.caption = "mode " + std::to_string(value);
            radio->setFields(r);
        }
        button("setRegister", TButtonActions::SetRegister, area, db, [](TButtonFields& f) {
            f.reg = std::uint16_t(word(9));
            f.value = 7;
        });
        // Four samples from word(10) = 50 take 50 to 53 as registers, but 50 to 57 where a word is
        // two bytes. That is why word(11) = 54 stays unused and the string starts at word(12) =
        // 58.
        auto* chart = place<TLineChart>("chart", 60);
        TLineChartFields c;
        c.area = area;
        c.datablock = db;
        c.address = word(10);
        c.samples = 4;
        c.maximum = 1000;
        chart->setFields(c);
        // An S7 string takes its length and two bytes more: last.
        if (plan.strings)
            numeric("string", area, db, word(12), 8);

        // The LED has an area of its own because on some protocols it shows inputs, while the
        // check box and the buttons need bits that can be written.
        auto* led = place<TLedObject>("led");
        TLedObject::Fields l = led->fields();
        l.area = plan.lampArea;
        l.bits[TLedObject::Red] = std::uint16_t(plan.lampBase);
        l.bits[TLedObject::Green] = std::uint16_t(plan.lampBase + 1);
        led->setFields(l);
        auto* box = place<TCheckBoxObject>("checkBox");
        TCheckBoxFields check = box->fields();
        check.area = plan.bitArea;
        check.bitAddress = plan.bitBase + 2;
        check.caption = "check";
        box->setFields(check);
        button("momentary", TButtonActions::SetFlagMomentary, plan.bitArea, 0, [&](TButtonFields& f) {
            f.bitAddress = std::uint16_t(plan.bitBase + 3);
            f.avoidRead = true;
        });
        // The lamp bit is a different one from the bit that is toggled: with bitBase 8 the button
        // toggles 12 and its lamp follows 13.
        button("toggle", TButtonActions::ToggleFlag, plan.bitArea, 0, [&](TButtonFields& f) {
            f.bitAddress = std::uint16_t(plan.bitBase + 4);
            f.lighted = true;
            f.lampBit = std::uint16_t(plan.bitBase + 5);
        });

        // An input area for the LED marks the protocols that have analog inputs as well. S7 also
        // has its LED on inputs, so it is excluded by name.
        if (plan.lampArea == PLC_AREA_INPUT && plan.protocol != PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP)
            numeric("analog", PLC_AREA_ANALOG_INPUT, 0, 5, 0);
        if (plan.protocol == PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP) {
            // The other S7 words name datablock 2; this one leaves the datablock to the channel's
            // default, which setChannel() sets to 1.
            numeric("defaultDatablock", PLC_AREA_DEFAULT, 0, 10, 0);
            numeric("byte", PLC_AREA_MEMORY, 0, 30, 0)->setScript("$typeOverride=\"byte\";");
        }
    }

private:
    // The change function runs after the common fields are filled in and before they are handed to
    // the button, so it can add to them or override them. It is called at once and not kept, so
    // callers may capture by reference.
    template <class Change>
    void button(const std::string& name, int action, int area, int db, Change change)
    {
        auto* b = place<TButtonObject>(name, 30);
        TButtonFields f = b->fields();
        f.action = std::uint16_t(action);
        f.area = area;
        f.datablock = db;
        f.text = name;
        change(f);
        b->setFields(f);
    }

    TPanelPage* page;
    int channel;
    const Plan& plan;
    int x;
    int y = 10;
};

// Writes the connection of one channel into the page. The S7 values are set on each channel,
// whatever its protocol.
void setChannel(TPanelPage* page, int channel)
{
    TCommParams& c = page->commParams(channel);
    c.connectionType = PLC_LINK_TCPIP;
    c.ipAddress = "127.0.0.1";
    c.portNumber = std::uint16_t(EveryKindPage::basePort + channel);
    c.protocol = std::uint16_t(plans[channel].protocol);
    c.deviceId = std::uint16_t(plans[channel].unit);
    c.s7DefaultDatablock = 1;
    c.s7Rack = 0;
    c.s7Slot = 2;
    c.pollInterval = 50;
    // The mask marks the fields set above as specified; a field added above needs its bit here
    // too. Bits already set are kept.
    c.specifiedMask |= TCommParams::specConnectionType | TCommParams::specIpAddress | TCommParams::specPortNumber |
                       TCommParams::specProtocol | TCommParams::specDeviceId | TCommParams::specS7DefaultDatablock |
                       TCommParams::specS7Rack | TCommParams::specS7Slot | TCommParams::specPollInterval;
}

}  // namespace

namespace EveryKindPage {

void build(TPanelPage* page)
{
    // The S7 column is the tallest: its last object ends at 593, so the height of 640 leaves room
    // for one more row.
    page->setPageSize(1090, 640);
    for (int channel = 0; channel < channels; ++channel) {
        setChannel(page, channel);
        Column(page, channel).build();
    }
}

}  // namespace EveryKindPage
