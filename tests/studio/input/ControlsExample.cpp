/*
 * Fills a page with controls that read and write a Modbus slave, in two columns. build() sets the
 * page and its channel first, then lets one helper after another create objects. The objects are
 * neither added nor deleted here: the page handed to each constructor is their only link to it.
 * Settings go through plain field structs that are filled in and handed over with setFields().
 * Several controls share a register on purpose of display, so an address or range changed in one
 * has to be changed in its partner.
 */
#include "ControlsExample.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TColor.h"
#include "studio/document/TPanelPage.h"
#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/slider/TSliderObject.h"
#include "studio/objects/text/TTextObject.h"

namespace {

// The height is given as a positive number and stored negative, 13 as -13. In a Windows LOGFONT
// that means the height of the characters rather than of the cell.
TLogFont arial(int height, int weight = 400)
{
    TLogFont f;
    f.faceName = "Arial";
    f.height = -height;
    f.weight = weight;
    return f;
}

void label(TPanelPage* page, int x, int y, const char* text, int height = 13, int weight = 400)
{
    auto* object = new TTextObject(page, x, y);
    // Starting from the object's present fields keeps the defaults of everything not set below.
    TTextFields f = object->fields();
    f.text = text;
    f.transparent = true;
    f.font = arial(height, weight);
    object->setFields(f);
    // The fit comes last because the size depends on the text and on the font just set.
    object->fitToText(text, TTextObject::fitWidth | TTextObject::fitHeight);
}

// The object is returned so that the caller can go on with it, as the percent field does for its
// limit and unit.
TInputField* input(TPanelPage* page, int x, int y, const char* name, int reg, std::uint16_t format)
{
    auto* object = new TInputField(page, x, y);
    object->setName(name);
    TInputFields f = object->fields();
    f.area = PLC_AREA_REGISTER;
    f.reg = std::uint16_t(reg);
    f.format = format;
    object->setFields(f);
    object->setFont(arial(14));
    return object;
}

// The result is not yet applied, so a caller can still change it, as the jog bar does with format
// and direction.
TBarFields barAt(int reg, int minimum, int maximum, std::uint32_t colour)
{
    TBarFields f;
    f.area = PLC_AREA_REGISTER;
    f.address = reg;
    f.minimum = minimum;
    f.maximum = maximum;
    f.barColour = colour;
    return f;
}

// Class 1, so that the check boxes reach the simulator's coils.
void setSimulatorChannel(TPanelPage* page)
{
    // This is a reference, so the assignments below change the page's own channel 0.
    TCommParams& channel = page->commParams(0);
    channel.connectionType = PLC_LINK_TCPIP;
    channel.ipAddress = "127.0.0.1";
    channel.portNumber = ControlsExample::simulatorPort;
    channel.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
    channel.deviceId = 1;
    channel.pollInterval = 100;
    // Each value assigned above has its bit here, and bits already set are kept. Another value set
    // in this function needs its bit as well.
    channel.specifiedMask |= TCommParams::specConnectionType | TCommParams::specIpAddress |
                             TCommParams::specPortNumber | TCommParams::specProtocol |
                             TCommParams::specDeviceId | TCommParams::specPollInterval;
}

void addInputSliderBar(TPanelPage* page)
{
    label(page, 12, 10, "Input fields, sliders and bars", 18, 700);

    label(page, 12, 44, "R0 unsigned");
    input(page, 120, 40, "inputUnsigned", 0, 0);
    label(page, 12, 74, "R1 signed");
    input(page, 120, 70, "inputSigned", 1, 1);
    label(page, 12, 104, "R2 percent");
    TInputField* percent = input(page, 120, 100, "inputPercent", 2, 2);
    percent->phys()->maximum = 100;
    percent->phys()->unit = "%";
    percent->fitToSample();
    label(page, 12, 134, "R3 hexadecimal");
    input(page, 120, 130, "inputHex", 3, 7);

    label(page, 12, 170, "R4 set point 0 - 1000");
    auto* setPoint = new TSliderObject(page, 12, 188);
    setPoint->setName("setPoint");
    // One struct serves both sliders, so whatever the second does not overwrite carries over from
    // the first.
    TSliderFields s;
    s.area = PLC_AREA_REGISTER;
    s.address = 4;
    s.maximum = 1000;
    s.updateImmediately = true;
    setPoint->setFields(s);
    setPoint->setPageRect(QRect(12, 188, 257, 31));

    label(page, 12, 226, "R5 jog -100 - 100, back to zero");
    auto* jog = new TSliderObject(page, 12, 244);
    jog->setName("jog");
    // Only the area is kept from the set point. Address, maximum and immediate update are all
    // replaced, and the last has to be switched off again explicitly.
    s.address = 5;
    // The same format as the field labelled signed. A 16-bit register holds -100 as 65436, so the
    // sign matters for this range.
    s.format = 1;
    s.minimum = -100;
    s.maximum = 100;
    s.deadZone = 10;
    s.updateImmediately = false;
    s.returnToZero = true;
    jog->setFields(s);
    jog->setPageRect(QRect(12, 244, 257, 31));

    label(page, 12, 284, "R4 level");
    auto* level = new TBarIndicator(page, 12, 302);
    level->setName("level");
    // The bar shows register 4, which the set point slider writes, over the same 0 to 1000.
    level->setFields(barAt(4, 0, 1000, 0x40C040));
    level->setPageRect(QRect(12, 302, 257, 12));

    auto* jogBar = new TBarIndicator(page, 280, 188);
    jogBar->setName("jogLevel");
    // Register, range and format match the jog slider, so the bar follows it in both directions.
    TBarFields v = barAt(5, -100, 100, TColor::fromRgb(0x40, 0x40, 0xFF));
    v.format = 1;
    v.vertical = true;
    jogBar->setFields(v);
    // The bar ends at 188 + 126 = 314, level with the bottom of the horizontal bar at 302 + 12.
    jogBar->setPageRect(QRect(280, 188, 16, 126));
}

// Registers 0 to 15 side by side (the counter, the sine, the values above), and the sine logged
// every half second with statistics in Local registers 100 on.
void addLineCharts(TPanelPage* page, int x)
{
    label(page, x, 10, "Charts, check boxes, radio buttons", 18, 700);
    auto* array = new TLineChart(page, x, 40);
    TLineChartFields f;
    f.area = PLC_AREA_REGISTER;
    f.address = 0;
    f.samples = 16;
    // 16 samples in steps of 4 and 0 to 2000 in steps of 500 give four divisions each way, with
    // the reference value at half height.
    f.xDivision = 4;
    f.minimum = 0;
    f.maximum = 2000;
    f.yDivision = 500;
    f.referenceColour = std::int32_t(TColor::fromRgb(0, 128, 0));
    f.referenceValue = 1000;
    array->setFields(f);
    array->setName("registers");

    auto* logging = new TLineChart(page, x, 180);
    // The struct still holds the first chart's settings; the 0 to 2000 scale and its division stay
    // as they are.
    f.address = 1;
    // At one sample every half second, 64 samples span 32 seconds.
    f.samples = 64;
    f.xDivision = 8;
    f.statistics = true;
    f.localBase = 100;
    f.lineColour = TColor::fromRgb(0, 0, 192);
    f.mirror = true;
    // Colour and value of the reference line are both taken back, or the first chart's line would
    // carry over.
    f.referenceColour = -1;
    f.referenceValue = TLineChartFields::none;
    logging->setScript("$logging=\"1\";$interval=\"5\";");
    logging->setFields(f);
    logging->setName("trend");
}

// Coils 1 and 2, the second shown inverted; register 30 as a three-way selector.
void addCheckBoxesAndRadioButtons(TPanelPage* page, int x)
{
    const struct {
        int coil;
        bool invert;
        const char* caption;
    } boxes[] = {{1, false, "Pump running"}, {2, true, "Valve closed"}};
    int y = 324;
    for (const auto& b : boxes) {
        auto* box = new TCheckBoxObject(page, x, y);
        TCheckBoxFields f = box->fields();
        f.area = PLC_AREA_OUTPUT;
        f.bitAddress = b.coil;
        f.invert = b.invert;
        f.caption = b.caption;
        box->setFields(f);
        box->setPageRect(QRect(x, y, 140, 24));
        // Each box is 24 high with a gap of 4, so the tops are at 324 and 352.
        y += 28;
    }
    const char* const modes[] = {"Off", "Manual", "Automatic"};
    y = 324;
    for (int value = 0; value < 3; ++value) {
        auto* button = new TRadioButtonObject(page, x + 154, y);
        TRadioButtonFields f = button->fields();
        // All three buttons share register 30 and differ only in their value, which is what makes
        // them one selector.
        f.area = PLC_AREA_REGISTER;
        f.address = 30;
        // The loop index is both the stored value and the position in modes, so reordering the
        // captions changes what is written: Manual is 1.
        f.value = value;
        f.caption = modes[value];
        button->setFields(f);
        // The last button ends at 380 + 24 = 404, inside the page height of 420, and the right
        // edge is 474 + 121 = 595 of 620.
        button->setPageRect(QRect(x + 154, y, 121, 24));
        y += 28;
    }
}

}  // namespace

namespace ControlsExample {

// The order of these calls, and of the objects within them, is the order on the page.
// ControlsExampleTest compares it with the committed file index by index, so a change here means
// generating that file again.
void build(TPanelPage* page)
{
    page->setPageSize(620, 420);
    page->setBackground({}, true, TColor::fromRgb(0xF4, 0xF1, 0xE8));
    setSimulatorChannel(page);
    addInputSliderBar(page);
    addLineCharts(page, 320);
    addCheckBoxesAndRadioButtons(page, 320);
}

}  // namespace ControlsExample
