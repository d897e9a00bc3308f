/*
 * Shows a bar's fields in the dialog's widgets and writes them back into the bar on OK. The
 * constructor fills the widgets once. From then on accept() and chooseColour() work on a copy of
 * the bar's fields and hand it back through setFields, which also repaints the bar. accept()
 * stores in stages, so the bar can already hold new values while the dialog stays open.
 */
#include "studio/objects/bar/TIndicatorBarWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TColor.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TVariableDlgFields.h"
#include "studio/objects/bar/TBarIndicator.h"

#include "ui_IndicatorBarWndDlg.h"

#include <cmath>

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
    // Format 6 keeps its range in the float pair, the other formats in the integer pair. Seven
    // significant digits show a stored 0.1f as 0.1 and not as 0.1000000015.
    if (f.format == 6) {
        ui_->minEdit->setText(QString::number(double(f.floatMinimum), 'g', 7));
        ui_->maxEdit->setText(QString::number(double(f.floatMaximum), 'g', 7));
    } else {
        ui_->minEdit->setText(QString::number(f.minimum));
        ui_->maxEdit->setText(QString::number(f.maximum));
    }
    ui_->verticalBox->setChecked(f.vertical);
    ui_->reverseBox->setChecked(f.reverse);
    ui_->transparentBox->setChecked(f.transparent);
    ui_->range420Box->setChecked(f.range4to20);
    ui_->nameEdit->setText(QString::fromLatin1(bar.name().c_str()));
    if (bar.numericId() >= 0)
        ui_->idEdit->setText(QString::number(bar.numericId()));
    ui_->foregroundEdit->setText(TColor::toHexText(f.barColour));
    ui_->backgroundEdit->setText(TColor::toHexText(f.background));

    connect(ui_->foregroundButton, &QPushButton::clicked, this,
            [this] { chooseColour(ui_->foregroundEdit, true); });
    connect(ui_->backgroundButton, &QPushButton::clicked, this,
            [this] { chooseColour(ui_->backgroundEdit, false); });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-bar-indicator");
}

// Defaulted here because the unique_ptr member needs the complete Ui type, which the header only
// declares.
TIndicatorBarWndDlg::~TIndicatorBarWndDlg() = default;

void TIndicatorBarWndDlg::chooseColour(QLineEdit* field, bool foreground)
{
    TBarFields f = bar_.fields();
    // The reference points into the local copy f, so the colour picked below is already in f when
    // setFields(f) runs.
    std::uint32_t& colour = foreground ? f.barColour : f.background;
    if (!TInteraction::current().chooseColour(this, colour, customColours_))
        return;
    // The chosen colour is the object's at once, whatever becomes of the dialog.
    bar_.setFields(f);
    field->setText(TColor::toHexText(colour));
}

void TIndicatorBarWndDlg::accept()
{
    TBarFields f = bar_.fields();
    bar_.setScript(scriptText(ui_->scriptEdit));
    bar_.setChannel(ui_->channelCombo->currentIndex());
    // A combo box without a selection gives index -1, which is taken as area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    bar_.setFields(f);
    // Script, channel and area are already stored at this point; a refused datablock ends here and
    // leaves the dialog open.
    const auto datablock =
        checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "Enter Id >= 0 and <= 255");
    if (!datablock)
        return;
    f.datablock = *datablock;
    // Set when the address or float range is refused. The remaining fields are still read, and
    // only the closing at the end is skipped.
    bool stayOpen = false;
    // The upper limit keeps the unsigned number within the signed 32-bit address field.
    if (const auto address = unsignedNumber(ui_->addressEdit->text()); address && *address <= 0x7FFFFFFF) {
        f.address = std::int32_t(*address);
    } else {
        stop(this, QStringLiteral("Enter valid address"));
        ui_->addressEdit->setFocus();
        stayOpen = true;
    }
    f.is32Bit = ui_->doubleBox->isChecked();
    // The three radio buttons map to 6 for float, 1 for signed and 0 for unsigned; unsigned is
    // also the result when none is checked.
    f.format = ui_->floatRadio->isChecked() ? 6 : ui_->signedRadio->isChecked() ? 1 : 0;
    if (f.format == 6) {
        bool minOk = false, maxOk = false;
        const float low = QLocale().toFloat(ui_->minEdit->text().trimmed(), &minOk);
        const float high = QLocale().toFloat(ui_->maxEdit->text().trimmed(), &maxOk);
        // A float range must be two numbers, the maximum above the minimum: the level divides by it.
        if (minOk && maxOk && std::isfinite(low) && std::isfinite(high) && low < high) {
            f.floatMinimum = low;
            f.floatMaximum = high;
        } else {
            TInteraction::current().beep();
            stayOpen = true;
        }
    } else {
        // Text that is no number leaves the previous limit in place without a message.
        if (const auto v = signedNumber(ui_->minEdit->text()))
            f.minimum = *v;
        if (const auto v = signedNumber(ui_->maxEdit->text()))
            f.maximum = *v;
    }
    bar_.setFields(f);
    if (f.minimum >= f.maximum) {
        TInteraction::current().beep();
        return;
    }
    // Colour text that cannot be parsed keeps the colour the bar had.
    if (const auto c = TColor::fromHexText(ui_->foregroundEdit->text()))
        f.barColour = *c;
    if (const auto c = TColor::fromHexText(ui_->backgroundEdit->text()))
        f.background = *c;
    f.vertical = ui_->verticalBox->isChecked();
    f.reverse = ui_->reverseBox->isChecked();
    f.transparent = ui_->transparentBox->isChecked();
    f.range4to20 = ui_->range420Box->isChecked();
    takeName(bar_, ui_->nameEdit->text());
    takeNumericId(bar_, ui_->idEdit->text());
    bar_.setFields(f);
    if (!stayOpen)
        QDialog::accept();
}
