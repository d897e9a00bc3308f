/*
 * Edits a number format in place: the constructor copies its fields into the controls, and
 * accept() checks the texts and writes everything back. The format is held by reference, so it
 * must outlive the dialog, and it stays unchanged on cancel.
 */
#include "studio/objects/TNumberFormattingDlg.h"

#include "studio/objects/TNumberFormat.h"

#include "ui_numberFormattingDlg.h"

namespace {

QString numberOrEmpty(std::int32_t value)
{
    return value < 0 ? QString() : QString::number(value);
}

// Empty is "not set"; otherwise an unsigned decimal number.
bool readNumber(const QString& text, std::int32_t& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = TNumberFormat::notSet;
        return true;
    }
    bool ok = false;
    const unsigned long n = t.toULong(&ok);
    // The limit keeps the cast from turning negative, which would read as "not set".
    if (!ok || n > 0x7FFFFFFFul)
        return false;
    value = std::int32_t(n);
    return true;
}

}  // namespace

TNumberFormattingDlg::TNumberFormattingDlg(TNumberFormat& format, QWidget* parent)
    : QDialog(parent), format_(format), ui_(std::make_unique<Ui::numberFormattingDlg>())
{
    ui_->setupUi(this);
    // The combo index is the float kind itself, so the entries must follow the order 0 to 4. Index
    // -1 selects nothing and equals notSet.
    ui_->formatCombo->setCurrentIndex(format.floatKind >= 0 && format.floatKind <= 4 ? format.floatKind : -1);
    ui_->widthEdit->setText(numberOrEmpty(format.width));
    ui_->precisionEdit->setText(numberOrEmpty(format.precision));
    ui_->prefixBox->setChecked(format.hexFlags & TNumberFormat::hexPrefix);
    ui_->zeroesBox->setChecked(format.hexFlags & TNumberFormat::hexLeadingZeros);
    connect(ui_->okButton, &QPushButton::clicked, this, &TNumberFormattingDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TNumberFormattingDlg::reject);
}

// Defined here because unique_ptr needs the complete Ui type to delete it, and the header only
// declares it.
TNumberFormattingDlg::~TNumberFormattingDlg() = default;

void TNumberFormattingDlg::accept()
{
    // Both texts are parsed into locals first, so a bad one leaves the format untouched and the
    // dialog open.
    std::int32_t width = 0, precision = 0;
    if (!readNumber(ui_->widthEdit->text(), width) || !readNumber(ui_->precisionEdit->text(), precision))
        return;
    format_.floatKind = ui_->formatCombo->currentIndex();
    format_.width = width;
    format_.precision = precision;
    // Flag bits the dialog does not show stay as stored.
    format_.hexFlags = (format_.hexFlags & ~(TNumberFormat::hexPrefix | TNumberFormat::hexLeadingZeros)) |
                       (ui_->prefixBox->isChecked() ? TNumberFormat::hexPrefix : 0) |
                       (ui_->zeroesBox->isChecked() ? TNumberFormat::hexLeadingZeros : 0);
    QDialog::accept();
}
