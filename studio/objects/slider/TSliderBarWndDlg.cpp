/*
 * Edits a copy of the slider's fields and stores it on OK. accept() checks the variable first,
 * then the script, then the limits, because the allowed range depends on the format, the 32-bit
 * box and the byte override found in the script. A refusal returns with the dialog open and the
 * slider unchanged; the setters run only after the last check.
 */
#include "studio/objects/slider/TSliderBarWndDlg.h"

#include "studio/objects/TNumberField.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/slider/TSliderObject.h"

#include "ui_SliderBarWndDlg.h"

#include <climits>

using namespace TVariableDlgFields;

TSliderBarWndDlg::TSliderBarWndDlg(TSliderObject& slider, QWidget* parent)
    : QDialog(parent), slider_(slider), ui_(std::make_unique<Ui::SliderBarWndDlg>())
{
    ui_->setupUi(this);
    const TSliderFields& f = slider.fields();
    showVariable(this,
                 {ui_->channelCombo, ui_->areaCombo, ui_->datablockEdit, ui_->addressEdit,
                  ui_->byteBox, ui_->deviceIdEdit, ui_->scriptEdit},
                 slider, f.area, f.datablock, f.address);
    ui_->doubleBox->setChecked(f.is32Bit);
    showFormat(ui_->unsignedRadio, ui_->signedRadio, ui_->floatRadio, f.format);
    ui_->minEdit->setText(QString::number(f.minimum));
    ui_->maxEdit->setText(QString::number(f.maximum));
    ui_->deadZoneEdit->setText(QString::number(f.deadZone));
    ui_->immediateBox->setChecked(f.updateImmediately);
    ui_->returnBox->setChecked(f.returnToZero);
    ui_->nameEdit->setText(QString::fromLatin1(slider.name().c_str()));

    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-slider");
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TSliderBarWndDlg::~TSliderBarWndDlg() = default;

void TSliderBarWndDlg::accept()
{
    // Every field is checked before anything is stored: a refusal leaves the slider as it was.
    TSliderFields f = slider_.fields();
    // currentIndex() is -1 when nothing is selected; that becomes area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    const auto datablock =
        checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "Enter Id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    const auto address = TNumberField::take(ui_->addressEdit, 0, 65535, this);
    if (!address)
        return;
    f.address = *address;
    f.format = chosenFormat(ui_->unsignedRadio, ui_->signedRadio, f.format);

    // The limits follow the format and the width the dialog shows.
    const auto script = TScriptField::take(ui_->scriptEdit, slider_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;
    // The override is read from the script just typed, not from the stored one, so a changed
    // directive counts in this same OK.
    const bool byte = TScriptDirectives::typeOverrideByte(*script);
    const bool wide = ui_->doubleBox->isChecked();
    // The byte override wins over the 32-bit box: signed with both set gives -128 to 127. For
    // other formats low stays 0, and 32 bits end at INT_MAX because the limits are stored as
    // signed 32-bit numbers.
    int low = 0, high = 0;
    if (f.format == 1) {
        low = byte ? -128 : wide ? INT_MIN : -32768;
        high = byte ? 127 : wide ? INT_MAX : 32767;
    } else {
        high = byte ? 255 : wide ? INT_MAX : 65535;
    }
    // Parsing over the whole int range keeps a number that is merely too low apart from text that
    // gives no number. With low at 0, -5 brings "Min value must be >= 0", while an empty result
    // brings the range message.
    const auto minimum = TNumberField::parse(ui_->minEdit->text(), INT_MIN, INT_MAX);
    if (!minimum || *minimum < low) {
        TNumberField::refuse(ui_->minEdit, this,
                             minimum ? QString::asprintf("Min value must be >= %d", low)
                                     : TNumberField::rangeMessage(low, high));
        return;
    }
    const auto maximum = TNumberField::parse(ui_->maxEdit->text(), INT_MIN, INT_MAX);
    // Only the upper end is tested here. The next check needs maximum above minimum, and minimum
    // is already at least low, so both limits end up inside the range.
    if (!maximum || *maximum > high) {
        TNumberField::refuse(ui_->maxEdit, this,
                             maximum ? QString::asprintf("Max value must be <= %d", high)
                                     : TNumberField::rangeMessage(low, high));
        return;
    }
    // Equal limits are refused too: 10 and 10 would leave the slider no travel.
    if (*maximum <= *minimum) {
        TNumberField::refuse(ui_->maxEdit, this, QStringLiteral("Max must be higher than min"));
        return;
    }
    // The dead zone is checked on its own and is not compared with the span between the limits.
    const auto deadZone = TNumberField::take(ui_->deadZoneEdit, 0, INT_MAX, this);
    if (!deadZone)
        return;
    f.deadZone = *deadZone;
    f.is32Bit = wide;
    f.updateImmediately = ui_->immediateBox->isChecked();
    f.returnToZero = ui_->returnBox->isChecked();
    // The casts lose nothing, since both numbers were parsed within INT_MIN and INT_MAX.
    f.minimum = int(*minimum);
    f.maximum = int(*maximum);

    slider_.setChannel(ui_->channelCombo->currentIndex());
    slider_.setScript(*script);
    takeName(slider_, ui_->nameEdit->text());
    slider_.setFields(f);
    QDialog::accept();
}
