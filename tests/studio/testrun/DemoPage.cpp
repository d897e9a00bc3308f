/*
 * Builds the demo page in code: a caption column at the left, numeric variables at x 200 and a
 * lamp, served by one simulator channel. build() sets the page and channel 0 first, then places
 * the objects row by row. The helpers create an object with the page as parent, read its field
 * struct, change a few members and store the struct back, so the other members keep their
 * defaults. What sets a row apart, such as number format, precision or write access, is added
 * through the pointer that value() returns.
 */
#include "DemoPage.h"

#include "TestRunSupport.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TColor.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/text/TTextObject.h"

namespace {

// The height is stored negative, so 14 becomes -14. By the LOGFONT convention that asks for a
// character height, not a cell height.
TLogFont font(int height, int weight = 400)
{
    TLogFont f;
    f.faceName = "Arial";
    f.height = -height;
    f.weight = weight;
    return f;
}

void label(TPanelPage& page, int x, int y, const char* text, int height = 14, int weight = 400)
{
    auto* object = new TTextObject(&page, x, y);
    TTextFields f = object->fields();
    f.text = text;
    f.font = font(height, weight);
    object->setFields(f);
    object->fitToText(text, TTextObject::fitWidth | TTextObject::fitHeight);
}

TNumericVariable* value(TPanelPage& page, int y, const char* name, int address, int format)
{
    TNumericVariable* object = TestRunSupport::addNumeric(page, 200, y, address, format);
    object->setName(name);
    object->setFont(font(14, 700));
    TTextFields t = object->fields();
    t.textColour = 0x804000;
    object->setFields(t);
    object->setPageRect(QRect(200, y, 100, 20));
    return object;
}

// Green while coil 0 is on, red while it is off: a lamp keeps its last colour while none of its
// rows holds, so one row alone would stay green after the first blink.
void lamp(TPanelPage& page, int x, int y)
{
    auto* object = new TLedObject(&page, x, y);
    object->setName("lamp");
    TLedObject::Fields f = object->fields();
    f.area = PLC_AREA_OUTPUT;
    f.bits[TLedObject::Green] = 0;
    f.bits[TLedObject::Red] = 0;
    f.invert[TLedObject::Red] = true;
    f.sizeType = 2;  // 16 pixels, whatever the studio's default size
    object->setFields(f);
}

}  // namespace

void DemoPage::build(TPanelPage& page)
{
    page.setPageSize(400, 270);
    page.setBackground({}, true, TColor::fromRgb(0xEE, 0xF2, 0xF6));
    // Class 1: the lamp's coil is in an area that class 0 does not have.
    TestRunSupport::setTcpChannel(page, 0, "127.0.0.1", simulatorPort, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    // The value goes together with its bit in specifiedMask, which marks the interval as given for
    // this channel.
    page.commParams(0).pollInterval = 250;
    page.commParams(0).specifiedMask |= TCommParams::specPollInterval;

    label(page, 16, 12, "Live values from plcsim", 20, 700);
    label(page, 16, 44, "Options > Test run starts and stops the run.", 12);
    label(page, 16, 84, "Counter, register 0");
    value(page, 84, "counter", 0, 0);
    label(page, 16, 112, "Counter in hex");
    TNumericVariable* hex = value(page, 112, "counterHex", 0, 7);
    TNumericFields f = hex->numericFields();
    f.number.hexFlags = 3;
    hex->setNumericFields(f);
    label(page, 16, 140, "Sine, register 1 / 100");
    // With a precision of 2 the raw register is shown divided by 100, so 123 reads 1.23.
    TNumericVariable* sine = value(page, 140, "sine", 1, 11);
    // f is read anew from each object before it is changed. Storing the copy taken from the hex
    // variable would give this one its format and address.
    f = sine->numericFields();
    f.number.precision = 2;
    sine->setNumericFields(f);
    label(page, 16, 168, "Lamp, coil 0");
    lamp(page, 284, 168);
    label(page, 16, 196, "Set point, register 2");
    TNumericVariable* setPoint = value(page, 196, "setPoint", 2, 0);
    f = setPoint->numericFields();
    f.allowChange = true;
    setPoint->setNumericFields(f);
    setPoint->setScript("$title=\"Set point\";");
    label(page, 16, 224, "Click the set point in test run to write a new value.", 12);
}
