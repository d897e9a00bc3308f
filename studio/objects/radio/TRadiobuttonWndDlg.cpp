/*
 * Edits a copy of the radio button's fields and stores it on OK. The constructor fills the widgets
 * from the object, and followScript keeps the device ID and byte box in step with the script text
 * while it is typed. accept() runs the checks in turn, returns at the first refusal with the
 * dialog still open, and calls the object's setters only after the last one.
 */
#include "studio/objects/radio/TRadiobuttonWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TScriptDirectives.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TScriptField.h"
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
    // An address or value of -1 means unset and is not written into its field as a number.
    if (f.address >= 0)
        ui_->addressEdit->setText(QString::number(f.address));
    if (f.value >= 0)
        ui_->valueEdit->setText(QString::number(f.value));
    ui_->captionEdit->setText(QString::fromLatin1(f.caption.c_str()));
    TScriptField::fill(ui_->scriptEdit, object.script());
    // The script was filled in before the signal is connected, so the first update has to be
    // called by hand.
    followScript();
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, &TRadiobuttonWndDlg::followScript);
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-radiobutton");
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TRadiobuttonWndDlg::~TRadiobuttonWndDlg() = default;

void TRadiobuttonWndDlg::followScript()
{
    const std::string script = TScriptField::fromEditText(ui_->scriptEdit->toPlainText());
    ui_->deviceIdEdit->setText(deviceIdText(script));
    ui_->byteBox->setChecked(TScriptDirectives::typeOverrideByte(script));
}

void TRadiobuttonWndDlg::accept()
{
    // Every field is checked before anything is stored: a refusal leaves the radio button as it was.
    TRadioButtonFields f = object_.fields();
    // currentIndex() is -1 when nothing is selected; that becomes area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    const auto datablock = checkDatablock(this, ui_->datablockEdit, f.area, f.datablock,
                                          TCheckboxWndDlg::objectsMessage, TCheckboxWndDlg::datablockMessage);
    if (!datablock)
        return;
    f.datablock = *datablock;
    const auto address = TNumberField::take(ui_->addressEdit, 0, 65535, this,
                                            QStringLiteral("Enter a variable address within 0 and 65535"));
    if (!address)
        return;
    // The range is the same with the byte override: 300 is accepted here, and clickAction then
    // beeps instead of writing it.
    const auto value =
        TNumberField::take(ui_->valueEdit, 0, 65535, this, QStringLiteral("Enter a value within 0 and 65535"));
    if (!value)
        return;
    // The byte and device ID overrides follow from the script.
    const auto script = TScriptField::take(ui_->scriptEdit, object_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;
    f.value = *value;
    f.address = *address;
    // Characters outside Latin-1 do not survive this conversion.
    f.caption = ui_->captionEdit->text().toLatin1().toStdString();

    object_.setChannel(ui_->channelCombo->currentIndex());
    object_.setScript(*script);
    object_.setFields(f);
    QDialog::accept();
}
