/*
 * Edits a TNumberFormat through a reference: the constructor fills the widgets from it and OK
 * writes it back. numberText() and numberOf() are each other's inverse, with empty text standing
 * for "not set". accept() parses both numbers before it stores anything, so a bad entry leaves the
 * format untouched and the dialog open.
 */
#include "studio/objects/input/TInputNumberFormatDlg.h"

#include "studio/objects/TNumberFormat.h"
#include "studio/objects/TVariableDlgFields.h"

#include "ui_inputNumberFormatDlg.h"

#include <climits>
#include <optional>

namespace {

QString numberText(std::int32_t v)
{
    return v == TNumberFormat::notSet ? QString() : QString::number(v);
}

// Empty is "not set"; anything else must be an unsigned number.
std::optional<std::int32_t> numberOf(const QString& text)
{
    if (text.trimmed().isEmpty())
        return TNumberFormat::notSet;
    const auto v = TVariableDlgFields::unsignedNumber(text);
    // The result is signed, so 2147483647 is the largest number taken; 2147483648 is refused.
    if (!v || *v > INT_MAX)
        return std::nullopt;
    return std::int32_t(*v);
}

}  // namespace

TInputNumberFormatDlg::TInputNumberFormatDlg(TNumberFormat& number, QWidget* parent)
    : QDialog(parent), number_(number), ui_(std::make_unique<Ui::inputNumberFormatDlg>())
{
    ui_->setupUi(this);
    ui_->formatCombo->addItems({QStringLiteral("General"), QStringLiteral("Exponent"),
                                QStringLiteral("Fixed"), QStringLiteral("Number"),
                                QStringLiteral("Currency")});
    // The kind is the index in the order of the items above. A value outside 0 to 4 selects
    // nothing, and OK then stores -1.
    ui_->formatCombo->setCurrentIndex(number.floatKind >= 0 && number.floatKind <= 4 ? number.floatKind : -1);
    ui_->widthEdit->setText(numberText(number.width));
    ui_->precisionEdit->setText(numberText(number.precision));
    ui_->prefixBox->setChecked(number.hexFlags & TNumberFormat::hexPrefix);
    ui_->zeroesBox->setChecked(number.hexFlags & TNumberFormat::hexLeadingZeros);
    connect(ui_->okButton, &QPushButton::clicked, this, &TInputNumberFormatDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TInputNumberFormatDlg::reject);
}

TInputNumberFormatDlg::~TInputNumberFormatDlg() = default;

void TInputNumberFormatDlg::accept()
{
    const auto width = numberOf(ui_->widthEdit->text());
    const auto precision = numberOf(ui_->precisionEdit->text());
    if (!width || !precision)
        return;
    number_.floatKind = ui_->formatCombo->currentIndex();
    number_.width = *width;
    number_.precision = *precision;
    // Only the two bits shown as boxes are replaced; other bits in hexFlags keep their state.
    number_.hexFlags = (number_.hexFlags & ~(TNumberFormat::hexPrefix | TNumberFormat::hexLeadingZeros)) |
                       (ui_->prefixBox->isChecked() ? TNumberFormat::hexPrefix : 0) |
                       (ui_->zeroesBox->isChecked() ? TNumberFormat::hexLeadingZeros : 0);
    QDialog::accept();
}
