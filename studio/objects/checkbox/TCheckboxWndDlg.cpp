/*
 * Edits a check box through a copy of its fields: the constructor fills the widgets from the
 * object, and OK parses them back, storing the result only after the last check has passed. The
 * address format is fixed when the dialog opens and serves both for showing and for reading the
 * address. The chosen area decides whether a datablock applies and how the address text is
 * interpreted, so it is read before either of them.
 */
#include "studio/objects/checkbox/TCheckboxWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TAddressFormat.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TVariableDlgFields.h"

#include "ui_CheckboxWndDlg.h"

using namespace TVariableDlgFields;

TCheckboxWndDlg::TCheckboxWndDlg(TCheckBoxObject& object, QWidget* parent)
    : QDialog(parent),
      object_(object),
      format_(TAddressFormat::formatOfHolder(&object)),
      ui_(std::make_unique<Ui::CheckboxWndDlg>())
{
    ui_->setupUi(this);
    const TCheckBoxFields f = object.fields();
    fillChannels(ui_->channelCombo, object.channel());
    fillAreas(ui_->areaCombo, f.area);
    if (f.area == PLC_AREA_DATABLOCK || f.area == PLC_AREA_OBJECTS)
        ui_->datablockEdit->setText(QString::number(unsigned(f.datablock)));
    // The combo box signals activated just for a choice by the user, so the initial enabled state
    // of the datablock field has to be set by hand.
    areaChosen();
    // An unset address of -1 leaves the field empty instead of being cast to 65535.
    if (f.bitAddress >= 0)
        ui_->addressEdit->setText(QString::fromLatin1(
            TAddressFormat::format(std::uint16_t(f.bitAddress), format_, f.area).c_str()));
    ui_->invertBox->setChecked(f.invert);
    ui_->captionEdit->setText(QString::fromLatin1(f.caption.c_str()));
    ui_->nameEdit->setText(QString::fromLatin1(object.name().c_str()));
    TScriptField::fill(ui_->scriptEdit, object.script());
    ui_->deviceIdEdit->setText(deviceIdText(object.script()));
    ui_->addressFormatLabel->setText(ui_->addressFormatLabel->text() +
                                     QString::fromLatin1(TAddressFormat::checkBoxLabelName(format_)));
    connect(ui_->areaCombo, &QComboBox::activated, this, &TCheckboxWndDlg::areaChosen);
    // The device ID is derived from the script, so it follows each edit of the text, before
    // anything is stored.
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, [this] {
        ui_->deviceIdEdit->setText(deviceIdText(TScriptField::fromEditText(ui_->scriptEdit->toPlainText())));
    });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-checkbox");
}

// Defined here because the unique_ptr needs the complete Ui class to delete it, and the header
// only declares that class.
TCheckboxWndDlg::~TCheckboxWndDlg() = default;

void TCheckboxWndDlg::areaChosen()
{
    const int area = ui_->areaCombo->currentIndex();
    ui_->datablockEdit->setEnabled(area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS);
}

void TCheckboxWndDlg::accept()
{
    // Every field is checked before anything is stored: a refusal leaves the check box as it was.
    TCheckBoxFields f = object_.fields();
    // With nothing selected the index is -1, which becomes area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    const auto datablock = checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, objectsMessage,
                                          datablockMessage);
    if (!datablock)
        return;
    f.datablock = *datablock;
    const std::uint16_t address =
        TAddressFormat::read(ui_->addressEdit->text().toLatin1().toStdString(), format_, f.area);
    if (address == TAddressFormat::noAddress) {
        TNumberField::refuse(ui_->addressEdit, this, QStringLiteral("Enter a valid bit address"));
        return;
    }
    const auto script = TScriptField::take(ui_->scriptEdit, object_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;
    // The parsed address is unsigned, so -1 is not among the values OK can store.
    f.bitAddress = address;
    f.invert = ui_->invertBox->isChecked();
    f.caption = ui_->captionEdit->text().toLatin1().toStdString();

    // From here on nothing can refuse, so the object never ends up with half of the new values.
    object_.setChannel(ui_->channelCombo->currentIndex());
    object_.setScript(*script);
    takeName(object_, ui_->nameEdit->text().left(254));
    object_.setFields(f);
    QDialog::accept();
}
