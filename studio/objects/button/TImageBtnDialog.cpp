/*
 * Edits four image file names and one activation bit of a TButtonFields that the caller owns. The
 * constructor fills the widgets from those fields; after that the select buttons and the area
 * combo change widget text only. accept() gathers the widgets into a local copy and assigns it to
 * the caller's fields as its last step before closing, so cancelling or a refused entry leaves
 * them as they were. The fields have to outlive the dialog, which holds a reference.
 */
#include "studio/objects/button/TImageBtnDialog.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TAddressFormat.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/button/TButtonFields.h"
#include "studio/objects/button/TButtonWndDlg.h"
#include "studio/objects/image/TImageDlg.h"

#include "ui_imageBtnDialog.h"

TImageBtnDialog::TImageBtnDialog(TButtonFields& fields, int pageFormat, QWidget* parent)
    : QDialog(parent), fields_(fields), pageFormat_(pageFormat), ui_(std::make_unique<Ui::imageBtnDialog>())
{
    ui_->setupUi(this);
    const TButtonFields& f = fields;
    QLineEdit* const edits[] = {ui_->normalEdit, ui_->pressedEdit, ui_->normalActivatedEdit, ui_->pressedActivatedEdit};
    QPushButton* const selects[] = {ui_->normalSelect, ui_->pressedSelect, ui_->normalActivatedSelect,
                                    ui_->pressedActivatedSelect};
    // Edit i belongs to imageFiles[i + 1], so the fourth edit shows entry 4. Entry 0 is not edited
    // here, and accept() uses the same shift.
    for (int i = 0; i < 4; ++i) {
        edits[i]->setText(QString::fromLocal8Bit(f.imageFiles[std::size_t(i + 1)].c_str()));
        QLineEdit* edit = edits[i];
        connect(selects[i], &QPushButton::clicked, this, [this, edit] { selectImage(edit); });
    }
    const auto& a = f.activation[0];
    ui_->areaCombo->addItems(TButtonWndDlg::areaNames());
    // The combo index is the area code, so areaNames() must list the areas in code order. An area
    // beyond PLC_AREA_OBJECTS selects nothing. showArea() is called by hand because the change
    // signal is not connected yet.
    ui_->areaCombo->setCurrentIndex(a.area <= PLC_AREA_OBJECTS ? a.area : -1);
    showArea(a.area);
    connect(ui_->areaCombo, &QComboBox::currentIndexChanged, this, [this](int area) { showArea(area); });
    ui_->bitEdit->setText(QString::fromStdString(TAddressFormat::format(a.bit, pageFormat, f.area)));
    ui_->invertBox->setChecked(a.invert != 0);
    connect(ui_->okButton, &QPushButton::clicked, this, &TImageBtnDialog::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TImageBtnDialog::reject);
}

TImageBtnDialog::~TImageBtnDialog() = default;

void TImageBtnDialog::showArea(int area)
{
    // Returning to one of these areas shows the stored number again, not one typed before the
    // switch.
    const bool numbered = area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS;
    ui_->datablockEdit->setText(numbered ? QString::number(fields_.activation[0].datablock) : QString());
}

void TImageBtnDialog::selectImage(QLineEdit* field)
{
    TInteraction::FileDialog dialog;
    dialog.caption = windowTitle();
    dialog.filter = QStringLiteral("Images files (*.png)");
    dialog.fileName = field->text();
    const QString chosen = TInteraction::current().openFileName(this, dialog);
    if (!chosen.isEmpty())
        field->setText(QString::fromLocal8Bit(TImageDlg::storedName(chosen).c_str()));
}

void TImageBtnDialog::accept()
{
    TButtonFields f = fields_;
    QLineEdit* const edits[] = {ui_->normalEdit, ui_->pressedEdit, ui_->normalActivatedEdit, ui_->pressedActivatedEdit};
    for (std::size_t i = 0; i < 4; ++i)
        f.imageFiles[i + 1] = edits[i]->text().left(255).toLocal8Bit().toStdString();
    auto& a = f.activation[0];
    // With nothing selected the index is -1, which is stored as area 0.
    const int area = std::max(0, ui_->areaCombo->currentIndex());
    a.area = std::uint16_t(area);
    if (area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS) {
        const bool datablock = area == PLC_AREA_DATABLOCK;
        const auto number = TNumberField::take(ui_->datablockEdit, datablock ? 1 : 0, 65535, this,
                                               datablock ? QStringLiteral("Enter datablock > 0 and <= 65535")
                                                         : QStringLiteral("Enter Object Id (in) >= 0 and <= 65535"));
        if (!number)
            return;
        a.datablock = std::uint16_t(*number);
    }
    const QString bitText = ui_->bitEdit->text();
    // An empty bit field is no refusal: the bit keeps the number it had.
    if (!bitText.isEmpty()) {
        const std::uint16_t bit = TAddressFormat::read(bitText.toLatin1().toStdString(), pageFormat_, f.area);
        if (bit == TAddressFormat::noAddress) {
            TInteraction::current().beep();
            return;
        }
        a.bit = bit;
    }
    a.invert = ui_->invertBox->isChecked() ? 1 : 0;
    fields_ = f;
    QDialog::accept();
}
