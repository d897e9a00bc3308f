/*
 * Lets the user edit one check box's variable, caption, name and script. The constructor copies
 * the object's values into the widgets and then connects the signals. On OK, accept reads the
 * widgets back and writes to the object in stages: channel and area first, then the datablock,
 * then the bit address with everything else. The dialog holds a reference to the object, which
 * must therefore outlive it.
 */
#include "studio/objects/checkbox/TCheckboxWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/objects/TAddressFormat.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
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
    // The activated signal comes only from a choice by the user, not from setting the index in
    // code, so the datablock field's first enabled state needs this direct call.
    areaChosen();
    // A new check box has bit address -1, which leaves the field blank.
    if (f.bitAddress >= 0)
        ui_->addressEdit->setText(QString::fromLatin1(
            TAddressFormat::format(std::uint16_t(f.bitAddress), format_, f.area).c_str()));
    ui_->invertBox->setChecked(f.invert);
    ui_->captionEdit->setText(QString::fromLatin1(f.caption.c_str()));
    ui_->nameEdit->setText(QString::fromLatin1(object.name().c_str()));
    showScript(ui_->scriptEdit, object.script());
    ui_->deviceIdEdit->setText(deviceIdText(object.script()));
    ui_->addressFormatLabel->setText(ui_->addressFormatLabel->text() +
                                     QString::fromLatin1(TAddressFormat::checkBoxLabelName(format_)));
    connect(ui_->areaCombo, &QComboBox::activated, this, &TCheckboxWndDlg::areaChosen);
    // The device ID is derived from the script, so it is worked out again on each edit.
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, [this] {
        ui_->deviceIdEdit->setText(deviceIdText(scriptText(ui_->scriptEdit)));
    });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-checkbox");
}

TCheckboxWndDlg::~TCheckboxWndDlg() = default;

void TCheckboxWndDlg::areaChosen()
{
    // The list index is compared directly with the area codes, so the entries must stay in code
    // order.
    const int area = ui_->areaCombo->currentIndex();
    ui_->datablockEdit->setEnabled(area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS);
}

void TCheckboxWndDlg::accept()
{
    TCheckBoxFields f = object_.fields();
    object_.setChannel(ui_->channelCombo->currentIndex());
    // With no entry selected the index is -1, which is stored as area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    object_.setFields(f);
    const auto datablock = checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, objectsMessage,
                                          datablockMessage);
    if (!datablock)
        return;
    f.datablock = *datablock;
    object_.setFields(f);
    const std::uint16_t address =
        TAddressFormat::read(ui_->addressEdit->text().toLatin1().toStdString(), format_, f.area);
    // The address is read according to the area just chosen; unreadable text returns here, and the
    // dialog stays open because QDialog::accept is not reached.
    if (address == TAddressFormat::noAddress) {
        refuse(this, ui_->addressEdit, QStringLiteral("Enter a valid bit address"));
        return;
    }
    f.bitAddress = address;
    f.invert = ui_->invertBox->isChecked();
    f.caption = ui_->captionEdit->text().toLatin1().toStdString();
    object_.setScript(scriptText(ui_->scriptEdit));
    const std::string name = ui_->nameEdit->text().toLatin1().left(254).toStdString();
    // The comparison ignores case: changing "Pump" to "pump" keeps the stored "Pump".
    if (QString::fromLatin1(name.c_str()).compare(QString::fromLatin1(object_.name().c_str()),
                                                  Qt::CaseInsensitive) != 0)
        object_.setName(name);
    object_.setFields(f);
    QDialog::accept();
}
