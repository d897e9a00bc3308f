/*
 * Shows a radio button's fields for editing and writes them back on OK. The constructor fills the
 * widgets from the object, followScript keeps the device ID and byte displays in line with the
 * script text, and accept checks the input step by step. A refused entry leaves the dialog open.
 */
#include "studio/objects/radio/TRadiobuttonWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/checkbox/TCheckboxWndDlg.h"
#include "studio/objects/radio/TRadioButtonObject.h"

#include "ui_RadiobuttonWndDlg.h"

using namespace TVariableDlgFields;

TRadiobuttonWndDlg::TRadiobuttonWndDlg(TRadioButtonObject& object, QWidget* parent)
    : QDialog(parent), object_(object), ui_(std::make_unique<Ui::RadiobuttonWndDlg>())
{
    ui_->setupUi(this);
    const TRadioButtonFields f = object.fields();
    fillChannels(ui_->channelCombo, object.channel());
    fillAreas(ui_->areaCombo, f.area);
    if (f.area == PLC_AREA_DATABLOCK || f.area == PLC_AREA_OBJECTS)
        ui_->datablockEdit->setText(QString::number(unsigned(f.datablock)));
    // -1 means unset, so the field stays blank, and accept insists on a number before the dialog
    // can close with OK.
    if (f.address >= 0)
        ui_->addressEdit->setText(QString::number(f.address));
    if (f.value >= 0)
        ui_->valueEdit->setText(QString::number(f.value));
    ui_->captionEdit->setText(QString::fromLatin1(f.caption.c_str()));
    showScript(ui_->scriptEdit, object.script());
    // Called once by hand, because the script was filled in before the signal was connected.
    followScript();
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, &TRadiobuttonWndDlg::followScript);
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-radiobutton");
}

// Defined here, where the Ui class is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
TRadiobuttonWndDlg::~TRadiobuttonWndDlg() = default;

// Both widgets merely display what the script says; accept does not read them back.
void TRadiobuttonWndDlg::followScript()
{
    const std::string script = scriptText(ui_->scriptEdit);
    ui_->deviceIdEdit->setText(deviceIdText(script));
    ui_->byteBox->setChecked(TScriptDirectives::typeOverrideByte(script));
}

void TRadiobuttonWndDlg::accept()
{
    TRadioButtonFields f = object_.fields();
    object_.setChannel(ui_->channelCombo->currentIndex());
    // A combo box without a selection reports -1, which becomes area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    // Channel and area are stored before the checks, so they remain in the object even when a
    // later entry is refused.
    object_.setFields(f);
    const auto datablock = checkDatablock(this, ui_->datablockEdit, f.area, f.datablock,
                                          TCheckboxWndDlg::objectsMessage, TCheckboxWndDlg::datablockMessage);
    if (!datablock)
        return;
    f.datablock = *datablock;
    object_.setFields(f);
    const auto address = unsignedNumber(ui_->addressEdit->text(), 65535);
    if (!address) {
        refuse(this, ui_->addressEdit, QStringLiteral("Enter a variable address within 0 and 65535"));
        return;
    }
    // The limit is 65535 with the byte override too; such a button above 255 beeps when clicked
    // instead of writing.
    const auto value = unsignedNumber(ui_->valueEdit->text(), 65535);
    if (!value) {
        refuse(this, ui_->valueEdit, QStringLiteral("Enter a value within 0 and 65535"));
        return;
    }
    f.value = int(*value);
    f.address = int(*address);
    f.caption = ui_->captionEdit->text().toLatin1().toStdString();
    // The byte and device ID overrides follow from the script.
    object_.setScript(scriptText(ui_->scriptEdit));
    object_.setFields(f);
    QDialog::accept();
}
