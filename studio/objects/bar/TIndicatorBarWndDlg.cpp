#include "studio/objects/bar/TIndicatorBarWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TColor.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TObjectIdField.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/bar/TBarIndicator.h"

#include "ui_IndicatorBarWndDlg.h"

#include <cfloat>
#include <cmath>
#include <tuple>

using namespace TVariableDlgFields;

TIndicatorBarWndDlg::TIndicatorBarWndDlg(TBarIndicator& bar, QWidget* parent)
    : QDialog(parent), bar_(bar), ui_(std::make_unique<Ui::IndicatorBarWndDlg>())
{
    ui_->setupUi(this);
    const TBarFields& f = bar.fields();
    showVariable(this,
                 {ui_->channelCombo, ui_->areaCombo, ui_->datablockEdit, ui_->addressEdit,
                  ui_->byteBox, ui_->deviceIdEdit, ui_->scriptEdit},
                 bar, f.area, f.datablock, f.address);
    ui_->doubleBox->setChecked(f.is32Bit);
    showFormat(ui_->unsignedRadio, ui_->signedRadio, ui_->floatRadio, f.format);
    if (f.format == 6) {
        ui_->minEdit->setText(TNumberField::decimalText(f.floatMinimum, 7));
        ui_->maxEdit->setText(TNumberField::decimalText(f.floatMaximum, 7));
    } else {
        ui_->minEdit->setText(QString::number(f.minimum));
        ui_->maxEdit->setText(QString::number(f.maximum));
    }
    ui_->verticalBox->setChecked(f.vertical);
    ui_->reverseBox->setChecked(f.reverse);
    ui_->transparentBox->setChecked(f.transparent);
    ui_->range420Box->setChecked(f.range4to20);
    ui_->nameEdit->setText(QString::fromLatin1(bar.name().c_str()));
    TObjectIdField::fill(ui_->idEdit, bar.numericId());
    ui_->foregroundEdit->setText(TColor::toHexText(f.barColour));
    ui_->backgroundEdit->setText(TColor::toHexText(f.background));

    connect(ui_->foregroundButton, &QPushButton::clicked, this,
            [this] { chooseColour(ui_->foregroundEdit, bar_.fields().barColour); });
    connect(ui_->backgroundButton, &QPushButton::clicked, this,
            [this] { chooseColour(ui_->backgroundEdit, bar_.fields().background); });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-bar-indicator");
}

// Defaulted here because the unique_ptr member needs the complete Ui type, which the header only
// declares.
TIndicatorBarWndDlg::~TIndicatorBarWndDlg() = default;

void TIndicatorBarWndDlg::chooseColour(QLineEdit* field, std::uint32_t stored)
{
    std::uint32_t colour = TColor::fromHexText(field->text()).value_or(stored);
    if (TInteraction::current().chooseColour(this, colour, customColours_))
        field->setText(TColor::toHexText(colour));
}

void TIndicatorBarWndDlg::accept()
{
    // Every field is checked before anything is stored: a refusal leaves the bar as it was.
    TBarFields f = bar_.fields();
    const auto script = TScriptField::take(ui_->scriptEdit, bar_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    const auto datablock =
        checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "Enter Id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    const auto address = TNumberField::take(ui_->addressEdit, 0, 65535, this, QStringLiteral("Enter valid address"));
    if (!address)
        return;
    f.address = *address;
    f.is32Bit = ui_->doubleBox->isChecked();
    f.format = chosenFormat(ui_->unsignedRadio, ui_->signedRadio, f.format);
    if (f.format == 6) {
        // The range is stored in single precision; the level divides by it.
        const auto single = [](const QLineEdit* edit) -> std::optional<float> {
            const auto value = TNumberField::parseDecimal(edit->text());
            return value && std::abs(*value) <= FLT_MAX ? std::optional<float>(float(*value)) : std::nullopt;
        };
        const auto low = single(ui_->minEdit), high = single(ui_->maxEdit);
        if (!low || !high) {
            TNumberField::refuse(low ? ui_->maxEdit : ui_->minEdit, this, QStringLiteral("Enter a decimal number."));
            return;
        }
        if (*low >= *high) {
            TNumberField::refuse(ui_->maxEdit, this, QStringLiteral("Max must be higher than min"));
            return;
        }
        f.floatMinimum = *low;
        f.floatMaximum = *high;
    } else {
        const auto range = takeRange(this, ui_->minEdit, ui_->maxEdit);
        if (!range)
            return;
        std::tie(f.minimum, f.maximum) = *range;
    }
    const auto id = TObjectIdField::take(ui_->idEdit, this);
    if (!id)
        return;
    if (const auto c = TColor::fromHexText(ui_->foregroundEdit->text()))
        f.barColour = *c;
    if (const auto c = TColor::fromHexText(ui_->backgroundEdit->text()))
        f.background = *c;
    f.vertical = ui_->verticalBox->isChecked();
    f.reverse = ui_->reverseBox->isChecked();
    f.transparent = ui_->transparentBox->isChecked();
    f.range4to20 = ui_->range420Box->isChecked();

    bar_.setScript(*script);
    bar_.setChannel(ui_->channelCombo->currentIndex());
    takeName(bar_, ui_->nameEdit->text());
    bar_.setNumericId(*id);
    bar_.setFields(f);
    QDialog::accept();
}
