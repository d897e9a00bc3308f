/*
 * Shows an Input field's variable, value format and display options and writes the user's changes
 * straight into that field. The constructor copies the field's state into the widgets, and the
 * handlers it connects keep the range captions and the setup button in step with later clicks.
 * setup() changes the scaling or number format in the field at once, while accept() gathers the
 * other widgets and stores them in stages. The dialog closes only after the datablock and the
 * address have passed, so a refusal leaves the earlier stages stored.
 */
#include "studio/objects/input/TEditWndDlg.h"

#include "studio/objects/TValueFormat.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/TNumberFormattingDlg.h"

#include "ui_EditWndDlg.h"

using namespace TVariableDlgFields;

TEditWndDlg::TEditWndDlg(TInputField& input, QWidget* parent)
    : QDialog(parent), input_(input), ui_(std::make_unique<Ui::EditWndDlg>())
{
    ui_->setupUi(this);
    const TInputFields& f = input.fields();
    showVariable(this,
                 {ui_->channelCombo, ui_->areaCombo, ui_->datablockEdit, ui_->addressEdit, nullptr,
                  ui_->deviceIdEdit, ui_->scriptEdit},
                 input, f.area, f.datablock, f.reg);
    ui_->unsignedRadio->setChecked(f.format == TValueFormat::unsignedInteger);
    ui_->signedRadio->setChecked(f.format == TValueFormat::signedInteger);
    ui_->physRadio->setChecked(f.format == TValueFormat::phys);
    ui_->floatRadio->setChecked(f.format == TValueFormat::floatingPoint);
    ui_->hexRadio->setChecked(f.format == TValueFormat::hexadecimal);
    // The handlers below react to clicked, which setChecked() does not emit, so the button's first
    // state has to be set here. The same holds for the showRanges() call after the double box.
    ui_->setupButton->setEnabled(f.format == TValueFormat::phys ||
                                 f.format == TValueFormat::floatingPoint ||
                                 f.format == TValueFormat::hexadecimal);
    ui_->doubleBox->setChecked(f.doubleRegister);
    showRanges();
    ui_->effect3DBox->setChecked(f.effect3D);
    ui_->hideBox->setChecked(!input.isVisibleFlag());
    ui_->fitBox->setChecked(f.fit);
    ui_->passwordBox->setChecked(f.password);
    ui_->designationBox->setChecked(f.showDesignation);
    ui_->typeBox->setChecked(f.showType);
    ui_->commentBox->setChecked(f.showComment);
    // A negative id means the field has none and shows as empty text, not as a number.
    const QString id = input.numericId() >= 0 ? QString::number(input.numericId()) : QString();
    ui_->idEdit->setText(id);
    ui_->outIdEdit->setText(id);
    ui_->nameEdit->setText(QString::fromLatin1(input.name().c_str()));

    connect(ui_->doubleBox, &QCheckBox::clicked, this, [this] { showRanges(); });
    for (QRadioButton* plain : {ui_->unsignedRadio, ui_->signedRadio})
        connect(plain, &QRadioButton::clicked, this, [this] { ui_->setupButton->setEnabled(false); });
    for (QRadioButton* tuned : {ui_->physRadio, ui_->floatRadio, ui_->hexRadio})
        connect(tuned, &QRadioButton::clicked, this, [this] { ui_->setupButton->setEnabled(true); });
    connect(ui_->setupButton, &QPushButton::clicked, this, [this] { setup(); });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#input_field");
}

// Defined here because the header only forward-declares Ui::EditWndDlg, and unique_ptr needs the
// complete type to delete it.
TEditWndDlg::~TEditWndDlg() = default;

void TEditWndDlg::showRanges()
{
    const bool wide = ui_->doubleBox->isChecked();
    ui_->unsignedRadio->setText(QStringLiteral("&Unsigned ") +
                                (wide ? QString::asprintf("(0 - %lu)", 4294967295ul)
                                      : QString::asprintf("(0 - %u)", 65535u)));
    ui_->signedRadio->setText(QStringLiteral("&Signed ") +
                              (wide ? QString::asprintf("(±%li)", 2147483647l)
                                    : QString::asprintf("(±%i)", 32767)));
}

void TEditWndDlg::setup()
{
    if (ui_->physRadio->isChecked()) {
        // A field can be without a scaling record; it gets a default one to edit, and keeps it
        // even if the scaling dialog is cancelled.
        if (!input_.phys())
            input_.setPhys(std::make_unique<TPhysScaling>());
        input_.phys()->edit(true, this);
    } else if (ui_->floatRadio->isChecked() || ui_->hexRadio->isChecked()) {
        // The record changes on the number dialog's own OK, whatever becomes of this one.
        TInputFields f = input_.fields();
        TNumberFormattingDlg dlg(f.number, this);
        if (dlg.exec() == QDialog::Accepted)
            input_.setFields(f);
    }
}

void TEditWndDlg::accept()
{
    // Starts from the field's current record, so members without a widget here, such as the font,
    // and a number format stored by setup() survive OK.
    TInputFields f = input_.fields();
    input_.setChannel(ui_->channelCombo->currentIndex());
    // currentIndex() is -1 when nothing is selected; that becomes area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    input_.setFields(f);
    const auto datablock =
        checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "Enter id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    input_.setFields(f);
    // The address must fit the 16-bit reg: 65535 passes, 65536 keeps the dialog open without a
    // message. Channel, area and datablock are already stored by then.
    const auto reg = unsignedNumber(ui_->addressEdit->text());
    if (!reg || *reg >= 65536)
        return;
    f.reg = std::uint16_t(*reg);
    // PHYS is the fallback when none of the other four buttons is checked.
    f.format = ui_->unsignedRadio->isChecked()   ? TValueFormat::unsignedInteger
               : ui_->signedRadio->isChecked()   ? TValueFormat::signedInteger
               : ui_->hexRadio->isChecked()      ? TValueFormat::hexadecimal
               : ui_->floatRadio->isChecked()    ? TValueFormat::floatingPoint
                                                 : TValueFormat::phys;
    f.effect3D = ui_->effect3DBox->isChecked();
    f.password = ui_->passwordBox->isChecked();
    input_.setScript(scriptText(ui_->scriptEdit, 255));
    input_.setVisibleFlag(!ui_->hideBox->isChecked());
    f.fit = ui_->fitBox->isChecked();
    f.reservedA = f.reservedB = 0xFFFF;
    f.doubleRegister = ui_->doubleBox->isChecked();
    f.showDesignation = ui_->designationBox->isChecked();
    f.showType = ui_->typeBox->isChecked();
    f.showComment = ui_->commentBox->isChecked();
    input_.setFields(f);
    takeNumericId(input_, ui_->outIdEdit->text());
    ui_->idEdit->setText(ui_->outIdEdit->text().left(10));
    takeName(input_, ui_->nameEdit->text());
    QDialog::accept();
}
