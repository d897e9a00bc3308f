/*
 * Shows a chart's fields as text and writes the edited values back when OK is pressed. The
 * constructor fills the widgets and only then connects the signals, so filling them does not
 * trigger the handlers. While the user types, the grid line counts and the device ID are worked
 * out again from the text. Accepting works on a copy of the fields and hands it to the chart with
 * setFields, at more than one point, so some values reach the chart even when a later check keeps
 * the dialog open.
 */
#include "studio/objects/chart/TLineGraphWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/TVariableDlgFields.h"

#include "ui_LineGraphWndDlg.h"

#include <QIntValidator>

#include <optional>

using namespace TVariableDlgFields;

namespace {

// Hexadecimal digits up to the first other character.
std::uint32_t hexPrefix(const QString& text)
{
    // "1A" gives 1 * 16 + 10 = 26, and "FF, x" stops at the comma with 255. Text without a leading
    // hexadecimal digit gives 0, which is also a valid colour, so callers must test for blank text
    // themselves.
    std::uint32_t value = 0;
    for (const QChar c : text.trimmed()) {
        const int digit = QString(c).toInt(nullptr, 16);
        // toInt has already returned 0 for a character that is no digit, so this test is what
        // tells a real 0 from the end of the number.
        if (!c.isDigit() && (c.toLower() < QLatin1Char('a') || c.toLower() > QLatin1Char('f')))
            break;
        value = value * 16 + std::uint32_t(digit);
    }
    return value;
}

QString hexText(std::uint32_t colour)
{
    // Pads to six digits, so 0xFF is shown as 0000FF and hexPrefix reads the same value back.
    return QString::asprintf("%06X", colour);
}

}  // namespace

TLineGraphWndDlg::TLineGraphWndDlg(TLineChart& chart, QWidget* parent)
    : QDialog(parent), chart_(chart), ui_(std::make_unique<Ui::LineGraphWndDlg>())
{
    ui_->setupUi(this);
    const TLineChartFields& f = chart.fields();
    fillChannels(ui_->channelCombo, chart.channel());
    fillAreas(ui_->areaCombo, f.area);
    if (f.area == PLC_AREA_DATABLOCK || f.area == PLC_AREA_OBJECTS)
        ui_->datablockEdit->setText(QString::number(f.datablock));
    // The activated signal comes only from a user's choice, so the datablock field's enabled state
    // has to be set once by hand here.
    areaChosen();
    if (f.address >= 0)
        ui_->addressEdit->setText(QString::number(f.address));
    ui_->samplesEdit->setText(QString::number(f.samples));
    ui_->doubleBox->setChecked(f.doubleRegister);
    ui_->unsignedRadio->setChecked(!f.isSigned());
    ui_->signedRadio->setChecked(f.isSigned());
    ui_->minEdit->setText(QString::number(f.minimum));
    ui_->maxEdit->setText(QString::number(f.maximum));
    ui_->yDivEdit->setText(QString::number(f.yDivision));
    ui_->xDivEdit->setText(QString::number(f.xDivision));
    ui_->lineColourEdit->setText(hexText(f.lineColour));
    ui_->lineWidthEdit->setText(QString::number(f.lineWidth));
    // Missing values are shown as blank fields, here and for the colour below; accept turns blank
    // back into the same markers.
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
    ui_->idEdit->setValidator(new QIntValidator(0, 0xFFFE, ui_->idEdit));
    if (chart.numericId() >= 0)
        ui_->idEdit->setText(QString::number(chart.numericId()));
    showScript(ui_->scriptEdit, chart.script());
    ui_->deviceIdEdit->setText(deviceIdText(chart.script()));
    // Needs all five number fields filled, and runs by hand because their signals are connected
    // only afterwards.
    showLineCounts();
    for (QLineEdit* e : {ui_->minEdit, ui_->maxEdit, ui_->yDivEdit, ui_->samplesEdit, ui_->xDivEdit})
        connect(e, &QLineEdit::textChanged, this, &TLineGraphWndDlg::showLineCounts);
    connect(ui_->areaCombo, &QComboBox::activated, this, &TLineGraphWndDlg::areaChosen);
    connect(ui_->scriptEdit, &QPlainTextEdit::textChanged, this, [this] {
        ui_->deviceIdEdit->setText(deviceIdText(scriptText(ui_->scriptEdit)));
    });
    connectButtons(this, ui_->okButton, ui_->cancelButton, ui_->helpButton, "#objects-chart");
}

TLineGraphWndDlg::~TLineGraphWndDlg() = default;

void TLineGraphWndDlg::areaChosen()
{
    const int area = ui_->areaCombo->currentIndex();
    ui_->datablockEdit->setEnabled(area == PLC_AREA_DATABLOCK || area == PLC_AREA_OBJECTS);
}

void TLineGraphWndDlg::showLineCounts()
{
    const auto minimum = signedNumber(ui_->minEdit->text());
    const auto maximum = signedNumber(ui_->maxEdit->text());
    const auto y = signedNumber(ui_->yDivEdit->text());
    // Each limit is divided separately and truncated towards zero: 0 to 65535 with a division of
    // 10000 gives 6 - 0 = 6 lines. A field that holds no number, or a division of 0, blanks the
    // count, which also avoids dividing by zero.
    ui_->hLinesEdit->setText(minimum && maximum && y && *y != 0
                                 ? QString::number(*maximum / *y - *minimum / *y)
                                 : QString());
    const auto samples = signedNumber(ui_->samplesEdit->text());
    const auto x = signedNumber(ui_->xDivEdit->text());
    // With the default 64 samples and a division of 8 this shows 8.
    ui_->vLinesEdit->setText(samples && x && *x != 0 ? QString::number(*samples / *x) : QString());
}

void TLineGraphWndDlg::accept()
{
    // Starting from the current fields means that a value whose text cannot be read keeps its old
    // setting.
    TLineChartFields f = chart_.fields();
    chart_.setChannel(ui_->channelCombo->currentIndex());
    const auto samples = unsignedNumber(ui_->samplesEdit->text(), TLineChartFields::maxSamples);
    // A single sample is refused. The channel has already been set by this point, but no field has
    // changed yet.
    if (!samples || *samples < 2) {
        TInteraction::current().beep();
        ui_->samplesEdit->setFocus();
        return;
    }
    f.samples = int(*samples);
    f.area = std::max(0, ui_->areaCombo->currentIndex());
    // Stores the sample count and the area before the datablock is checked, so both stay on the
    // chart if that check ends the method.
    chart_.setFields(f);
    if (f.area == PLC_AREA_DATABLOCK) {
        const auto datablock = checkDatablock(this, ui_->datablockEdit, f.area, f.datablock, "");
        if (!datablock)
            return;
        // In the Objects area an unreadable number keeps the old one, and the remaining areas
        // leave the stored datablock untouched.
        f.datablock = *datablock;
    } else if (const auto id = unsignedNumber(ui_->datablockEdit->text(), 65535);
               f.area == PLC_AREA_OBJECTS && id) {
        f.datablock = int(*id);
    }
    // A bad address beeps, but the other fields are still taken over.
    const auto address = unsignedNumber(ui_->addressEdit->text(), 0x7FFFFFFF);
    // Remembered to the end, where it decides whether the dialog may close. The limit passed above
    // is the largest int, so the cast below cannot turn negative.
    const bool addressTaken = address.has_value();
    if (addressTaken)
        f.address = int(*address);
    else
        TInteraction::current().beep();
    f.format = ui_->signedRadio->isChecked() ? 1 : 0;
    if (const auto v = signedNumber(ui_->minEdit->text()))
        f.minimum = *v;
    if (const auto v = signedNumber(ui_->maxEdit->text()))
        f.maximum = *v;
    // The minimum must lie below the maximum; equal limits are refused too. The divisions, line
    // settings, script and name are read further down, so they keep their old values on the chart
    // until the range is corrected.
    if (f.minimum >= f.maximum) {
        chart_.setFields(f);
        TInteraction::current().beep();
        ui_->minEdit->setFocus();
        return;
    }
    if (const auto v = signedNumber(ui_->yDivEdit->text()))
        f.yDivision = *v;
    if (const auto v = signedNumber(ui_->xDivEdit->text()))
        f.xDivision = *v;
    f.statistics = ui_->statisticsBox->isChecked();
    const auto base = signedNumber(ui_->localBaseEdit->text());
    // Blank or negative input becomes -1, which the constructor shows as an empty field.
    f.localBase = base && *base >= 0 ? *base : -1;
    f.lineColour = hexPrefix(ui_->lineColourEdit->text());
    if (const auto v = signedNumber(ui_->lineWidthEdit->text()))
        f.lineWidth = *v;
    f.mirror = ui_->mirrorBox->isChecked();
    // Blank has to be tested first, because hexPrefix would turn it into 0 and so into a black
    // line instead of none.
    f.referenceColour = ui_->refColourEdit->text().trimmed().isEmpty()
                            ? -1
                            : std::int32_t(hexPrefix(ui_->refColourEdit->text()));
    const auto reference = signedNumber(ui_->refValueEdit->text());
    f.referenceValue = reference ? *reference : TLineChartFields::none;
    f.doubleRegister = ui_->doubleBox->isChecked();
    chart_.setScript(scriptText(ui_->scriptEdit));
    chart_.setVisibleFlag(!ui_->hideBox->isChecked());
    const std::string name = ui_->nameEdit->text().toLatin1().toStdString();
    // The comparison ignores case, so changing "chart" to "Chart" alone does not rename the
    // object.
    if (QString::fromLatin1(name.c_str()).compare(QString::fromLatin1(chart_.name().c_str()),
                                                  Qt::CaseInsensitive) != 0)
        chart_.setName(name);
    const QString id = ui_->idEdit->text().trimmed();
    // An empty ID is stored as -1, meaning none.
    chart_.setNumericId(id.isEmpty() ? -1 : id.toInt());
    // Comes after setScript because setFields also applies the script's directives, and these must
    // come from the new text.
    chart_.setFields(f);
    // With a bad address everything else is already stored, yet the dialog stays open for another
    // try.
    if (addressTaken)
        QDialog::accept();
}
