/*
 * Edits a button's lamp settings in fields that belong to the caller. The constructor copies them
 * into the widgets, and accept() checks the input and copies it back; cancelling writes nothing.
 * The fields are held by reference, so they must outlive the dialog.
 */
#include "studio/objects/button/TLampBtnAnimateDlg.h"

#include "studio/document/TInteraction.h"
#include "studio/objects/TAddressFormat.h"
#include "studio/objects/button/TButtonActions.h"

#include "ui_lampBtnAnimateDlg.h"

TLampBtnAnimateDlg::TLampBtnAnimateDlg(TButtonFields& fields, int pageFormat, QWidget* parent)
    : QDialog(parent), fields_(fields), pageFormat_(pageFormat), ui_(std::make_unique<Ui::lampBtnAnimateDlg>())
{
    ui_->setupUi(this);
    // The empty first row shifts the background colours by one: colour i sits at row i + 1, so
    // backgroundColour runs from 0 to colourCount, while lampColour is the row itself.
    ui_->backgroundCombo->addItem(QString());
    for (int i = 0; i < TButtonActions::colourCount; ++i) {
        ui_->colorCombo->addItem(QString::fromLatin1(TButtonActions::colourName(i)));
        ui_->backgroundCombo->addItem(QString::fromLatin1(TButtonActions::colourName(i)));
    }
    ui_->colorCombo->setCurrentIndex(fields.lampColour < TButtonActions::colourCount ? fields.lampColour : -1);
    ui_->bitAddressEdit->setText(QString::fromStdString(TAddressFormat::format(fields.lampBit, pageFormat, fields.area)));
    ui_->invertBox->setChecked(fields.invert);
    ui_->standardColorsBox->setChecked(fields.useStandardColors);
    ui_->backgroundCombo->setCurrentIndex(fields.backgroundColour <= TButtonActions::colourCount ? fields.backgroundColour : 0);
    connect(ui_->okButton, &QPushButton::clicked, this, &TLampBtnAnimateDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TLampBtnAnimateDlg::reject);
}

TLampBtnAnimateDlg::~TLampBtnAnimateDlg() = default;

void TLampBtnAnimateDlg::accept()
{
    const int colour = ui_->colorCombo->currentIndex();
    const std::uint16_t bit =
        TAddressFormat::read(ui_->bitAddressEdit->text().toLatin1().toStdString(), pageFormat_, fields_.area);
    // Both inputs are checked before the first field is written, so a refusal leaves the caller's
    // fields as they were.
    if (colour < 0 || bit == TAddressFormat::noAddress) {
        TInteraction::current().beep();
        return;
    }
    fields_.lampColour = std::uint16_t(colour);
    fields_.lampBit = bit;
    fields_.invert = ui_->invertBox->isChecked();
    fields_.useStandardColors = ui_->standardColorsBox->isChecked();
    fields_.backgroundColour = std::max(0, ui_->backgroundCombo->currentIndex());
    QDialog::accept();
}
