/*
 * Finds the PLC variable behind an object and writes it as text for the designer. of tries the
 * object kinds in turn and reads the address fields of the one that matches; it yields either a
 * list of bits or a register, and nothing when the address is unset or the kind has none. text
 * then joins channel, datablock or object ID, area name and address with spaces, leaving out the
 * parts that say nothing.
 */
#include "studio/designer/TObjectVariable.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TAddressFormat.h"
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
#include "studio/testrun/TTestRun.h"

namespace {

// A register of 0 to 65534; 65535 and negative numbers name none.
bool isRegister(int address)
{
    return address >= 0 && address < 0xFFFF;
}

TObjectVariable registerVariable(const TPanelObject& object, int area, int datablock, int address,
                                 bool doubleRegister = false)
{
    // Bit variables pass -1 as the address and fill bits afterwards, so reg stays at its value for
    // none.
    TObjectVariable v;
    v.channel = object.channel();
    v.area = area;
    v.datablock = datablock;
    v.reg = address;
    v.doubleRegister = doubleRegister;
    return v;
}

}  // namespace

std::optional<TObjectVariable> TObjectVariable::of(const TPanelObject& object)
{
    std::optional<TObjectVariable> v;
    // Leaves v empty when the address names no register, so an unset object reports no variable
    // instead of a wrong one.
    const auto withRegister = [&](int area, int datablock, int address, bool doubleRegister = false) {
        if (isRegister(address))
            v = registerVariable(object, area, datablock, address, doubleRegister);
    };
    if (const auto* led = qobject_cast<const TLedObject*>(&object)) {
        TObjectVariable bits = registerVariable(object, led->fields().area, led->fields().datablock, -1);
        // Unused places are dropped. An LED with all its places unused has no variable, even
        // though its area and datablock are filled in.
        for (const std::uint16_t bit : led->fields().bits)
            if (bit != TLedObject::unused)
                bits.bits.push_back(bit);
        if (!bits.bits.empty())
            v = bits;
    } else if (const auto* numeric = qobject_cast<const TNumericVariable*>(&object)) {
        const TNumericFields& f = numeric->numericFields();
        withRegister(f.area, f.datablock, f.address, f.use32Bit);
    } else if (const auto* input = qobject_cast<const TInputField*>(&object)) {
        withRegister(input->fields().area, input->fields().datablock, input->fields().reg,
                     input->fields().doubleRegister);
    } else if (const auto* button = qobject_cast<const TButtonObject*>(&object)) {
        const TButtonFields& f = button->fields();
        // The action decides which address counts: a bit action reads bitAddress, a register
        // action reads reg. A button with another action has no variable, whatever its address
        // fields hold.
        if (TButtonActions::isBitAction(f.action) && f.bitAddress != TButtonFields::none) {
            v = registerVariable(object, f.area, f.datablock, -1);
            v->bits.push_back(f.bitAddress);
        } else if (TButtonActions::isRegisterAction(f.action)) {
            withRegister(f.area, f.datablock, f.reg);
        }
    } else if (const auto* slider = qobject_cast<const TSliderObject*>(&object)) {
        withRegister(slider->fields().area, slider->fields().datablock, slider->fields().address,
                     slider->fields().is32Bit);
    } else if (const auto* bar = qobject_cast<const TBarIndicator*>(&object)) {
        withRegister(bar->fields().area, bar->fields().datablock, bar->fields().address);
    } else if (const auto* chart = qobject_cast<const TLineChart*>(&object)) {
        withRegister(chart->fields().area, chart->fields().datablock, chart->fields().address);
    } else if (const auto* box = qobject_cast<const TCheckBoxObject*>(&object)) {
        const TCheckBoxFields f = box->fields();
        // The same range as for registers, 0 to 65534, applied here to a bit address.
        if (f.bitAddress >= 0 && f.bitAddress < 0xFFFF) {
            v = registerVariable(object, f.area, f.datablock, -1);
            v->bits.push_back(f.bitAddress);
        }
    } else if (const auto* radio = qobject_cast<const TRadioButtonObject*>(&object)) {
        const TRadioButtonFields f = radio->fields();
        withRegister(f.area, f.datablock, f.address);
    }
    return v;
}

QString TObjectVariable::text(int addressFormat) const
{
    // A 32-bit register 12 in datablock 3 on channel 0 becomes "Datablock 3 12 (32-bit)": the
    // channel is left out for 0, and the area has no name of its own beside "Datablock".
    QStringList parts;
    if (channel != 0)
        parts << QStringLiteral("Channel %1").arg(channel);
    // In the Objects area the datablock number is the other object's ID.
    if (area == PLC_AREA_OBJECTS)
        parts << QStringLiteral("Objects ID %1,").arg(datablock);
    else if (area == PLC_AREA_DATABLOCK || datablock != 0)
        parts << QStringLiteral("Datablock %1").arg(datablock);
    // Other areas are named after the datablock number, which appears for them only when it is not
    // 0.
    if (area != PLC_AREA_DATABLOCK && area != PLC_AREA_OBJECTS)
        parts << QString::fromLatin1(TTestRun::areaName(area));
    // A filled bit list wins over reg. Several bits, as an LED can have, are listed with commas.
    if (!bits.empty()) {
        QStringList addresses;
        for (const int bit : bits)
            addresses << QString::fromStdString(TAddressFormat::format(std::uint16_t(bit), addressFormat, area));
        parts << addresses.join(QStringLiteral(", "));
    } else {
        parts << QString::number(reg) + (doubleRegister ? QStringLiteral(" (32-bit)") : QString());
    }
    return parts.join(QLatin1Char(' '));
}
