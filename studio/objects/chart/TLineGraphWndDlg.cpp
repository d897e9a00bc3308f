/*
 * Fills the chart's properties dialog from the chart's stored fields and writes the edited values
 * back. The constructor shows the values, converting those that mean "not set" to empty fields,
 * and keeps the grid line counts, the datablock field and the device ID text in step with the
 * user's input. Accepting gathers the input in a local copy of the fields, checking as it goes,
 * and returns at the first refusal with the dialog still open. The chart itself changes only after
 * the last check has passed.
 */
#include "studio/objects/chart/TLineGraphWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/TNumberField.h"
#include "studio/objects/TObjectIdField.h"
#include "studio/objects/TScriptField.h"
#include "studio/objects/TVariableDlgFields.h"

#include "ui_LineGraphWndDlg.h"

#include <climits>
#include <tuple>

using namespace TVariableDlgFields;

namespace {

// The largest base is 4043, which puts the highest statistics offset, 52, on register 4095.
constexpr int maxLocalBase = 4095 - 52;
constexpr int maxLineWidth = 255;

// Hexadecimal digits up to the first other character.
std::uint32_t hexPrefix(const QString& text)
{
    // Text such as "1F0G2" gives 0x1F0, because the loop stops at the G. Empty text, or text that
    // starts with another character, gives 0, so no input is refused here.
    std::uint32_t value = 0;
    for (const QChar c : text.trimmed()) {
        const int digit = QString(c).toInt(nullptr, 16);
        if (!c.isDigit() && (c.toLower() < QLatin1Char('a') || c.toLower() > QLatin1Char('f')))
            break;
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

// Pads to at least six digits, so 0xFF shows as "0000FF", and hexPrefix reads the same value back.
QString hexText(std::uint32_t colour)
{
    return QString::asprintf("%06X", colour);
}

}  // namespace

TLineGraphWndDlg::TLineGraphWndDlg(TLineChart& chart, QWidget* parent)
    : QDialog(parent), chart_(chart), ui_(std::make_unique<Ui::LineGraphWndDlg>())
{
    ui_->setupUi(this);
    const TLineChartFields& f = chart.fields();
    // The combo's index is the area code itself, so the areas must be filled before areaChosen
    // reads the index to enable the datablock field. That call is explicit because the activated
    // signal fires only when the user picks an entry.
    fillChannels(ui_->channelCombo, chart.channel());
    fillAreas(ui_->areaCombo, f.area);
    if (f.area == PLC_AREA_DATABLOCK || f.area == PLC_AREA_OBJECTS)
        ui_->datablockEdit->setText(QString::number(f.datablock));
    areaChosen();
    // A negative address is shown as an empty field rather than as a number.
    if (f.address >= 0)
        ui_->addressEdit->setText(QString::number(f.address));
    ui_->samplesEdit->setText(QString::number(f.samples));
    ui_->doubleBox->setChecked(f.doubleRegister);
    showFormat(ui_->unsignedRadio, ui_->signedRadio, ui_->floatRadio, f.format);
    ui_->minEdit->setText(QString::number(f.minimum));
    ui_->maxEdit->setText(QString::number(f.maximum));
    ui_->yDivEdit->setText(QString::number(f.yDivision));
    ui_->xDivEdit->setText(QString::number(f.xDivision));
    ui_->lineColourEdit->setText(hexText(f.lineColour));
    ui_->lineWidthEdit->setText(QString::number(f.lineWidth));
    // The two reference fields stay empty for their "none" values, and accept turns empty back
    // into the same values, so opening the dialog and pressing OK does not create a reference line
    // or colour.
    if (f.referenceValue != TLineChartFields::none)
        ui_->refValueEdit->setText(QString::number(f.referenceValue));
    if (f.referenceColour != -1)
        ui_->refColourEdit->setText(hexText(std::uint32_t(f.referenceColour)));
    ui_->statisticsBox->setChecked(f.statistics);
    if (f.statistics && f.localBase >= 0)
        ui_->localBaseEdit->setText(QString::number(f.localBase));
    ui_->mirrorBox->setChecked(f.mirror);
    ui_->hideBox->setChecked(!chart.isVisibleFlag());
    ui_->nameEdit->setText(QString::fromLatin1(chart.name().c_str()));
    TObjectIdField::fill(ui_->idEdit, chart.numericId());
    TScriptField::fill(ui_->scriptEdit, chart.script());
    ui_->deviceIdEdit->setText(deviceIdText(chart.script()));
    // The fields are filled before the signals are connected, so the counts need this first call;
    // after it, each edit of the five fields updates them.
    showLineCounts();
    for (QLineEdit* e : {ui_->minEdit, ui_->maxEdit, ui_->yDivEdit, ui_->samplesEdit, ui_->xDivEdit})
        connect(e, &QLineEdit::textChanged, this, &TLineGraphWndDlg::showLineCounts);
    connect(ui_->areaCombo, &QComboBox::activated, this, &TLineGraphWndDlg::areaChosen);
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, [this] {
        ui_->deviceIdEdit->setText(deviceIdText(TScriptField::fromEditText(ui_->scriptEdit->toPlainText())));
    });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-chart");
}

// Defined here, where the generated Ui class is complete; the header only declares it, and
// unique_ptr cannot delete an incomplete type.
TLineGraphWndDlg::~TLineGraphWndDlg() = default;

void TLineGraphWndDlg::areaChosen()
{
    const int area = ui_->areaCombo->currentIndex();
    ui_->datablockEdit->setEnabled(area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS);
}

void TLineGraphWndDlg::showLineCounts()
{
    // Any text may be in the fields while they are typed: 64 bits hold every quotient, and a
    // division the dialog would refuse shows no count.
    const auto number = [](const QLineEdit* edit) { return TNumberField::parse(edit->text(), INT_MIN, INT_MAX); };
    const auto minimum = number(ui_->minEdit), maximum = number(ui_->maxEdit), y = number(ui_->yDivEdit);
    // Each quotient is cut toward zero before the subtraction. A range of -50 to 100 with division
    // 20 gives 5 - (-2) = 7.
    ui_->hLinesEdit->setText(minimum && maximum && y && *y > 0 ? QString::number(*maximum / *y - *minimum / *y)
                                                               : QString());
    const auto samples = number(ui_->samplesEdit), x = number(ui_->xDivEdit);
    // 100 samples with division 30 show 3. A division of 0, which accept allows, shows an empty
    // count.
    ui_->vLinesEdit->setText(samples && x && *x > 0 ? QString::number(*samples / *x) : QString());
}

// Two outcomes must be kept apart by the caller: an empty optional means the entry was refused and
// accept has to stop, while the value of none is a valid result to store.
std::optional<int> TLineGraphWndDlg::numberOrNone(QLineEdit* edit, int min, int max, int none)
{
    // Empty or not a number gives none; a number outside the range is refused.
    if (!TNumberField::isInteger(edit->text()))
        return none;
    return TNumberField::take(edit, min, max, this);
}

void TLineGraphWndDlg::accept()
{
    // Every field is checked before anything is stored: a refusal leaves the chart as it was.
    TLineChartFields f = chart_.fields();
    const int channel = ui_->channelCombo->currentIndex();
    const auto samples = TNumberField::take(ui_->samplesEdit, 2, TLineChartFields::maxSamples, this);
    if (!samples)
        return;
    f.samples = *samples;
    // A combo without a selection has index -1, which becomes area 0.
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    if (f.area == PLC_AREA_DATABLOCK || f.area == PLC_AREA_OBJECTS) {
        // Only a real datablock goes through checkDatablock; the Objects area takes a plain number
        // from 0 to 65535. With another area the block is skipped and the stored number is kept.
        const auto datablock = f.area == PLC_AREA_DATABLOCK
                                   ? checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "")
                                   : TNumberField::take(ui_->datablockEdit, 0, 65535, this);
        if (!datablock)
            return;
        f.datablock = *datablock;
    }
    const auto address = TNumberField::take(ui_->addressEdit, 0, 65535, this);
    if (!address)
        return;
    f.address = *address;
    f.format = chosenFormat(ui_->unsignedRadio, ui_->signedRadio, f.format);
    const auto range = takeRange(this, ui_->minEdit, ui_->maxEdit);
    if (!range)
        return;
    std::tie(f.minimum, f.maximum) = *range;
    const auto yDivision = TNumberField::take(ui_->yDivEdit, 0, INT_MAX, this);
    if (!yDivision)
        return;
    f.yDivision = *yDivision;
    const auto xDivision = TNumberField::take(ui_->xDivEdit, 0, TLineChartFields::maxSamples, this);
    if (!xDivision)
        return;
    f.xDivision = *xDivision;
    f.statistics = ui_->statisticsBox->isChecked();
    // The field is shown only with statistics on; without them an empty field keeps the stored
    // base. The statistics write up to the base + 52, within the 4096 Local registers.
    const auto base = numberOrNone(ui_->localBaseEdit, 0, maxLocalBase, f.statistics ? -1 : f.localBase);
    if (!base)
        return;
    f.localBase = *base;
    f.lineColour = hexPrefix(ui_->lineColourEdit->text());
    const auto width = TNumberField::take(ui_->lineWidthEdit, 0, maxLineWidth, this);
    if (!width)
        return;
    f.lineWidth = *width;
    f.mirror = ui_->mirrorBox->isChecked();
    // Emptiness is tested separately because hexPrefix would return 0 for it, and 0 is a colour.
    f.referenceColour = ui_->refColourEdit->text().trimmed().isEmpty()
                            ? -1
                            : std::int32_t(hexPrefix(ui_->refColourEdit->text()));
    // The lowest number marks "no reference line".
    const auto reference = numberOrNone(ui_->refValueEdit, INT_MIN + 1, INT_MAX, TLineChartFields::none);
    if (!reference)
        return;
    f.referenceValue = *reference;
    f.doubleRegister = ui_->doubleBox->isChecked();
    const auto id = TObjectIdField::take(ui_->idEdit, this);
    if (!id)
        return;
    const auto script = TScriptField::take(ui_->scriptEdit, chart_.script(), TPanelObject::maxScript, this);
    if (!script)
        return;

    // The script is stored before the fields, because setFields applies the logging directives it
    // finds in the script; the other way round, the chart would run with the directives of the old
    // script.
    chart_.setChannel(channel);
    chart_.setScript(*script);
    chart_.setVisibleFlag(!ui_->hideBox->isChecked());
    takeName(chart_, ui_->nameEdit->text());
    chart_.setNumericId(*id);
    chart_.setFields(f);
    QDialog::accept();
}
