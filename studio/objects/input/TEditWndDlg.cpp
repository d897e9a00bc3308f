/*
 * Edits an input field's variable, number format, appearance, id, name and script. The constructor
 * fills the widgets and takes private copies of the physical scaling and the number formatting,
 * which the setup button edits in place. OK collects the values into a copy of the fields, stops
 * at the first refusal, and only then passes them to the input field. Cancel therefore also drops
 * changes made in the setup dialogs.
 */
#include "studio/objects/input/TEditWndDlg.h"

#include "studio/objects/TNumberField.h"
#include "studio/objects/TObjectIdField.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/input/TInputField.h"
#include "studio/objects/TNumberFormattingDlg.h"

#include "ui_EditWndDlg.h"

using namespace TVariableDlgFields;

namespace {

// Passed to TScriptField::take as the limit for this dialog, in place of TPanelObject::maxScript.
constexpr std::size_t maxInputScript = 255;

}  // namespace

// The input field may have no scaling of its own; phys_ then starts from a default one, and
// physEdited_ decides whether it is ever stored.
TEditWndDlg::TEditWndDlg(TInputField& input, QWidget* parent)
    : QDialog(parent), input_(input), ui_(std::make_unique<Ui::EditWndDlg>()),
      phys_(input.phys() ? *input.phys() : TPhysScaling()), number_(input.fields().number)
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
    // Setup has something to edit for these three formats alone. The click handlers below repeat
    // the rule, because the state set here covers just the stored format.
    ui_->setupButton->setEnabled(f.format == TValueFormat::phys ||
                                 f.format == TValueFormat::floatingPoint ||
                                 f.format == TValueFormat::hexadecimal);
    ui_->doubleBox->setChecked(f.doubleRegister);
    showRanges();
    ui_->effect3DBox->setChecked(f.effect3D);
    // The box says hidden while the object stores visible, so the value is negated here and again
    // in accept().
    ui_->hideBox->setChecked(!input.isVisibleFlag());
    ui_->fitBox->setChecked(f.fit);
    ui_->passwordBox->setChecked(f.password);
    ui_->designationBox->setChecked(f.showDesignation);
    ui_->typeBox->setChecked(f.showType);
    ui_->commentBox->setChecked(f.showComment);
    TObjectIdField::fill(ui_->idEdit, input.numericId());
    // Both fields start with the same id, but OK reads this one; the other is brought into line
    // after storing.
    TObjectIdField::fill(ui_->outIdEdit, input.numericId());
    ui_->nameEdit->setText(QString::fromLatin1(input.name().c_str()));

    // The signal clicked does not fire for setChecked, hence the direct call to showRanges above.
    connect(ui_->doubleBox, &QCheckBox::clicked, this, [this] { showRanges(); });
    for (QRadioButton* plain : {ui_->unsignedRadio, ui_->signedRadio})
        connect(plain, &QRadioButton::clicked, this, [this] { ui_->setupButton->setEnabled(false); });
    for (QRadioButton* tuned : {ui_->physRadio, ui_->floatRadio, ui_->hexRadio})
        connect(tuned, &QRadioButton::clicked, this, [this] { ui_->setupButton->setEnabled(true); });
    connect(ui_->setupButton, &QPushButton::clicked, this, [this] { setup(); });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#input_field");
}

TEditWndDlg::~TEditWndDlg() = default;

// Rewrites the two integer labels for the register width: one register shows 0 - 65535 and ±32767,
// a double register 0 - 4294967295 and ±2147483647.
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
    if (ui_->physRadio->isChecked())
        physEdited_ = phys_.edit(true, this) || physEdited_;
    else if (ui_->floatRadio->isChecked() || ui_->hexRadio->isChecked())
        TNumberFormattingDlg(number_, this).exec();
}

void TEditWndDlg::accept()
{
    // Every field is checked before anything is stored: a refusal leaves the field as it was.
    TInputFields f = input_.fields();
    // An empty selection has index -1 and becomes area 0. The area is settled first because the
    // datablock check depends on it.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    const auto datablock =
        checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "Enter id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    // The range 0 to 65535 is what makes the cast to 16 bits below lossless.
    const auto reg = TNumberField::take(ui_->addressEdit, 0, 65535, this);
    if (!reg)
        return;
    f.reg = std::uint16_t(*reg);
    const auto script = TScriptField::take(ui_->scriptEdit, input_.script(), maxInputScript, this);
    if (!script)
        return;
    const auto id = TObjectIdField::take(ui_->outIdEdit, this);
    if (!id)
        return;
    // A stored format none of the buttons shows stays as it is.
    if (ui_->unsignedRadio->isChecked())
        f.format = TValueFormat::unsignedInteger;
    else if (ui_->signedRadio->isChecked())
        f.format = TValueFormat::signedInteger;
    else if (ui_->hexRadio->isChecked())
        f.format = TValueFormat::hexadecimal;
    else if (ui_->floatRadio->isChecked())
        f.format = TValueFormat::floatingPoint;
    else if (ui_->physRadio->isChecked())
        f.format = TValueFormat::phys;
    f.effect3D = ui_->effect3DBox->isChecked();
    f.password = ui_->passwordBox->isChecked();
    f.fit = ui_->fitBox->isChecked();
    // Both reserved words are set to 0xFFFF on OK, whatever the field held before.
    f.reservedA = f.reservedB = 0xFFFF;
    f.doubleRegister = ui_->doubleBox->isChecked();
    f.showDesignation = ui_->designationBox->isChecked();
    f.showType = ui_->typeBox->isChecked();
    f.showComment = ui_->commentBox->isChecked();
    f.number = number_;

    // All checks have passed at this point, so the setters below run as one block without a
    // refusal in between.
    input_.setChannel(ui_->channelCombo->currentIndex());
    input_.setScript(*script);
    input_.setVisibleFlag(!ui_->hideBox->isChecked());
    // Stored only after an edit in setup; otherwise a field without scaling would gain a default
    // one just by pressing OK. A copy is handed over, and phys_ stays with the dialog.
    if (physEdited_)
        input_.setPhys(std::make_unique<TPhysScaling>(phys_));
    input_.setFields(f);
    input_.setNumericId(*id);
    ui_->idEdit->setText(ui_->outIdEdit->text().trimmed());
    takeName(input_, ui_->nameEdit->text());
    QDialog::accept();
}
