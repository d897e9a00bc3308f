#include "studio/objects/TNumberFormattingDlg.h"

#include "studio/objects/TNumberField.h"
#include "studio/objects/TNumberFormat.h"

#include "ui_numberFormattingDlg.h"

namespace {

constexpr int maxPrecision = 18;

QString numberOrEmpty(std::int32_t value)
{
    return value < 0 ? QString() : QString::number(value);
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
    // Empty is "not set"; number texts show at most 18 digits after the point. The width field
    // cannot be edited, so the stored width stays.
    const auto precision = TNumberField::take(ui_->precisionEdit, 0, maxPrecision, this, {}, TNumberFormat::notSet);
    if (!precision)
        return;
    format_.floatKind = ui_->formatCombo->currentIndex();
    format_.precision = *precision;
    // Flag bits the dialog does not show stay as stored.
    format_.hexFlags = (format_.hexFlags & ~(TNumberFormat::hexPrefix | TNumberFormat::hexLeadingZeros)) |
                       (ui_->prefixBox->isChecked() ? TNumberFormat::hexPrefix : 0) |
                       (ui_->zeroesBox->isChecked() ? TNumberFormat::hexLeadingZeros : 0);
    QDialog::accept();
}
