/*
 * Lets the operator type a new value for an Input field and keeps it for the caller once it passes
 * the field's own check. The constructor fills the lines from the field; accept stores the checked
 * entry, and writing it to the register is left to the caller.
 */
#include "studio/objects/input/TInputValueDlg.h"

#include "studio/objects/TEntryCheck.h"

#include "ui_inputValueDlg.h"

TInputValueDlg::TInputValueDlg(TInputField& input, QWidget* parent)
    : QDialog(parent), input_(input), ui_(std::make_unique<Ui::inputValueDlg>())
{
    ui_->setupUi(this);
    ui_->designationLabel->setText(input.designationLine());
    ui_->typeLabel->setText(input.typeLine());
    ui_->commentLabel->setText(input.fields().showComment ? QString::fromLatin1(input.script().c_str())
                                                          : QString());
    ui_->valueEdit->setText(input.entryText());
    ui_->valueEdit->selectAll();
    ui_->okButton->setEnabled(input.entryAllowed());
    connect(ui_->okButton, &QPushButton::clicked, this, &TInputValueDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TInputValueDlg::reject);
}

TInputValueDlg::~TInputValueDlg() = default;

void TInputValueDlg::accept()
{
    // Enter reaches here through the default button even while OK is disabled.
    if (!ui_->okButton->isEnabled())
        return;
    const TValueFormat::Entry entry = input_.checkEntry(ui_->valueEdit->text());
    if (!TEntryCheck::passes(*this, *ui_->valueEdit, entry))
        return;
    // Stored before the dialog closes, because the caller reads entry() once exec has returned.
    entry_ = entry;
    QDialog::accept();
}
