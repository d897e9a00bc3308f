/*
 * Presents a variable's description and current text, has the variable itself check what is typed,
 * and keeps the accepted entry for the caller.
 */
#include "studio/objects/numeric/TChangeValueDlg.h"

#include "studio/objects/TEntryCheck.h"
#include "studio/objects/numeric/TNumericVariable.h"

#include "ui_changeValueDlg.h"

TChangeValueDlg::TChangeValueDlg(TNumericVariable& object, QWidget* parent)
    : QDialog(parent), object_(object), ui_(std::make_unique<Ui::changeValueDlg>())
{
    ui_->setupUi(this);
    setWindowTitle(object.dialogTitle());
    ui_->designationLabel->setText(object.designationLine());
    ui_->typeLabel->setText(object.typeLine());
    ui_->commentLabel->setText(object.commentLine());
    ui_->valueEdit->setText(object.editText());
    ui_->valueEdit->selectAll();
    // Asked once, on opening; accept later goes by the button's state instead of asking the
    // variable again.
    ui_->okButton->setEnabled(object.canChangeValue());
    connect(ui_->okButton, &QPushButton::clicked, this, &TChangeValueDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TChangeValueDlg::reject);
    ui_->valueEdit->setFocus();
}

TChangeValueDlg::~TChangeValueDlg() = default;

QString TChangeValueDlg::enteredText() const
{
    return ui_->valueEdit->text();
}

void TChangeValueDlg::accept()
{
    // Enter reaches here even while OK is greyed.
    if (!ui_->okButton->isEnabled()) {
        ui_->valueEdit->setFocus();
        return;
    }
    const TValueFormat::Entry entry = object_.checkEntry(enteredText());
    // A refused entry returns before entry_ is assigned, so entry() never hands out a value that
    // failed the check.
    if (!TEntryCheck::passes(*this, *ui_->valueEdit, entry))
        return;
    // Stored before the base accept closes the dialog, so the caller finds it ready.
    entry_ = entry;
    QDialog::accept();
}
