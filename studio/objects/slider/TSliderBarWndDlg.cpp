/*
 * Edits a slider's variable, number format, range and behaviour. The constructor copies the
 * slider's fields into the widgets, and accept carries them back in stages: channel and area
 * first, then datablock, address and format, and the rest once the range and dead zone have
 * passed. A check that fails returns early, and what earlier stages stored stays in the slider.
 */
#include "studio/objects/slider/TSliderBarWndDlg.h"

#include "studio/document/TInteraction.h"
#include "studio/objects/TScriptDirectives.h"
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

// Needs the complete Ui class from the generated header, so it cannot be defaulted in the class
// declaration.
TSliderBarWndDlg::~TSliderBarWndDlg() = default;

void TSliderBarWndDlg::accept()
{
    TSliderFields f = slider_.fields();
    slider_.setChannel(ui_->channelCombo->currentIndex());
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    slider_.setFields(f);
    const auto datablock =
        checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "Enter Id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    // A bad address does not end the method: the old address is kept and the remaining entries are
    // still checked and stored, but the dialog does not close.
    bool stayOpen = false;
    if (const auto address = unsignedNumber(ui_->addressEdit->text()); address && *address <= 0x7FFFFFFF) {
        f.address = std::int32_t(*address);
    } else {
        TInteraction::current().beep();
        stayOpen = true;
    }
    f.format = ui_->signedRadio->isChecked() ? 1 : 0;
    // Stored before the range is checked, so a refused minimum or maximum does not undo the new
    // address and format.
    slider_.setFields(f);

    const auto minimum = signedNumber(ui_->minEdit->text());
    if (!minimum) {
        TInteraction::current().beep();
        ui_->minEdit->setFocus();
        return;
    }
    const auto maximum = signedNumber(ui_->maxEdit->text());
    if (!maximum) {
        TInteraction::current().beep();
        ui_->maxEdit->setFocus();
        return;
    }
    // The limits follow the format and the width the dialog shows.
    const bool byte = TScriptDirectives::typeOverrideByte(scriptText(ui_->scriptEdit));
    const bool wide = ui_->doubleBox->isChecked();
    int low = 0, high = 0;
    // Format 1 is signed. The byte override wins over the 32-bit box: with both set, a signed
    // slider runs from -128 to 127. Unsigned ranges start at 0, and the 32-bit one ends at INT_MAX
    // because the limit is held in an int.
    if (f.format == 1) {
        low = byte ? -128 : wide ? INT_MIN : -32768;
        high = byte ? 127 : wide ? INT_MAX : 32767;
    } else {
        high = byte ? 255 : wide ? INT_MAX : 65535;
    }
    // Checking the minimum against low and the maximum against high is enough: the later test that
    // maximum exceeds minimum keeps both inside the range. A signed byte slider from -200 to 100
    // stops here.
    if (*minimum < low) {
        stop(this, QString::asprintf("Min value must be >= %d", low));
        ui_->minEdit->setFocus();
        return;
    }
    if (*maximum > high) {
        stop(this, QString::asprintf("Max value must be <= %d", high));
        ui_->maxEdit->setFocus();
        return;
    }
    // Equal values are refused as well, so a stored range spans at least one step.
    if (*maximum <= *minimum) {
        stop(this, QStringLiteral("Max must be higher than min"));
        return;
    }
    const auto deadZone = unsignedNumber(ui_->deadZoneEdit->text());
    // The dead zone is parsed as unsigned, and the upper bound keeps the conversion to int from
    // overflowing. Zero is accepted.
    if (!deadZone || *deadZone > INT_MAX) {
        TInteraction::current().beep();
        ui_->deadZoneEdit->setFocus();
        return;
    }
    f.deadZone = int(*deadZone);
    f.is32Bit = wide;
    slider_.setScript(scriptText(ui_->scriptEdit));
    f.updateImmediately = ui_->immediateBox->isChecked();
    f.returnToZero = ui_->returnBox->isChecked();
    f.minimum = *minimum;
    f.maximum = *maximum;
    takeName(slider_, ui_->nameEdit->text());
    slider_.setFields(f);
    // After a bad address everything else has been saved, and the user can correct the address and
    // press OK again.
    if (!stayOpen)
        QDialog::accept();
}
