// Line chart: record, directives, drawing, the registers other objects use, script properties
// and the dialog.
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/objects/chart/TLineGraphWndDlg.h"
#include "studio/script/TScriptSymbol.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "ui_LineGraphWndDlg.h"

#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// The word that marks a stored field as not set; the reader replaces it with that field's default.
constexpr std::uint32_t unset = 0x80000000u;

// Shared ground for the chart tests: a page to put charts on, and a pair of helpers that write a
// chart to bytes and read it back through the kind registry. Tests can alter the bytes in between
// to imitate other stored records.
class LineChartTest : public testing::Test {
protected:
    static void SetUpTestSuite() { TLineChart::registerKind(); }
    // Writing goes through the registry, so the bytes begin with the kind's number and not with
    // the chart's own record.
    static std::vector<std::uint8_t> entry(const TPanelObject& object)
    {
        TPanelStream s;
        TKindRegistry::instance().writeEntry(s, &object);
        return s.bytes();
    }
    // The result is null if the entry yields another kind of object. Callers keep it in a
    // unique_ptr, which ends before the fixture's page does. A bad stream is reported but does not
    // stop the test, so callers check the pointer themselves.
    TLineChart* readBack(const std::vector<std::uint8_t>& bytes)
    {
        TPanelStream s(bytes);
        auto* chart = dynamic_cast<TLineChart*>(TKindRegistry::instance().readEntry(s, &page));
        EXPECT_TRUE(s.good());
        return chart;
    }
    TPanelPage page{nullptr};
};

TEST_F(LineChartTest, NewChartDefaults)
{
    // The insert registry looks charts up under 318, while the stored entry carries 319; the two
    // numbers are not interchangeable.
    const std::unique_ptr<TPanelObject> made(TInsertRegistry::instance().find(318)->make(&page, QPoint(5, 6)));
    auto* chart = dynamic_cast<TLineChart*>(made.get());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->name(), "chart");
    EXPECT_EQ(chart->pageRect(), QRect(5, 6, 201, 131));
    EXPECT_STREQ(chart->kindName(), "Graph");
    EXPECT_EQ(chart->windowAttributes().style, 0x54000000u);
    EXPECT_EQ(chart->fields(), TLineChartFields{});
    // Colours are held with red in the low byte, the reverse of qRgb's order: this default is
    // drawn as qRgb(255, 0, 0).
    EXPECT_EQ(chart->fields().lineColour, 0x0000FFu);
    EXPECT_FALSE(chart->loggingMode());
    EXPECT_EQ(chart->loggingInterval(), 1000);
}

TEST_F(LineChartTest, RecordRoundTrip)
{
    struct Case {
        TLineChartFields f;
        std::uint32_t flags;
    };
    TLineChartFields a;
    a.area = PLC_AREA_REGISTER;
    a.address = 100;
    a.minimum = -50;
    a.maximum = 50;
    a.format = 1;
    a.yDivision = 25;
    // The two cases take both ends of the allowed sample count, 1024 here and 2 in b.
    a.samples = 1024;
    a.xDivision = 128;
    a.statistics = true;
    a.localBase = 100;
    a.lineColour = 0x00FF00;
    a.lineWidth = 1;
    a.referenceColour = 0xFF0000;
    a.referenceValue = 10;
    a.mirror = true;
    a.doubleRegister = true;
    TLineChartFields b;
    b.area = PLC_AREA_DATABLOCK;
    // A datablock above 255 is split over the record: for 0x1FF the low byte FF becomes the top
    // byte of the flags word, and the high byte 01 goes to byte 7.
    b.datablock = 0x1FF;
    b.address = 0;
    b.samples = 2;
    b.xDivision = 0;
    const Case cases[] = {{a, 0x00500000}, {b, 0xFF100001}, {TLineChartFields{}, 0}};
    for (const Case& c : cases) {
        auto* chart = new TLineChart(&page, 0, 0);
        chart->setFields(c.f);
        const auto bytes = entry(*chart);
        EXPECT_EQ(bytes[0] | bytes[1] << 8, 319);
        // The last byte is widened before the shift, because 0xFF << 24 does not fit in an int.
        EXPECT_EQ(std::uint32_t(bytes[2] | bytes[3] << 8 | bytes[4] << 16 | std::uint32_t(bytes[5]) << 24), c.flags);
        EXPECT_EQ(bytes[7], std::uint8_t(c.f.datablock >> 8));
        // The tail: 8 reserved words of 0x80000000, three flags, seven zeros and ten ones.
        ASSERT_GT(bytes.size(), 52u);
        // The tail is addressed from the end, since the part before it varies in length: 32 + 3 +
        // 7 + 10 = 52 bytes. The size check above keeps this pointer inside the buffer.
        const std::uint8_t* tail = bytes.data() + bytes.size() - 52;
        // Words are stored low byte first, so 0x80000000 reads 00 00 00 80 and every fourth byte
        // is 0x80.
        for (int i = 0; i < 32; ++i)
            EXPECT_EQ(tail[i], i % 4 == 3 ? 0x80 : 0);
        EXPECT_EQ(tail[32], c.f.statistics);
        EXPECT_EQ(tail[33], c.f.mirror);
        EXPECT_EQ(tail[34], c.f.doubleRegister);
        for (int i = 35; i < 42; ++i)
            EXPECT_EQ(tail[i], 0);
        for (int i = 42; i < 52; ++i)
            EXPECT_EQ(tail[i], 1);
        const std::unique_ptr<TLineChart> back(readBack(bytes));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fields(), c.f);
        // Writing the read chart again catches differences in the record that fields() does not
        // show.
        EXPECT_EQ(entry(*back), bytes);
        delete chart;
    }
}

TEST_F(LineChartTest, UnsetWordsReadAsDefaults)
{
    auto* chart = new TLineChart(&page, 0, 0);
    TLineChartFields f;
    // Differs from the default of 64, so the derived X division below can only come from this
    // count.
    f.samples = 40;
    chart->setFields(f);
    auto bytes = entry(*chart);
    delete chart;
    // Fields after the common record: address, min, max, then format at 12 ... reference at 44.
    const std::size_t fields = bytes.size() - 52 - 48;
    // An index counts 32-bit words from the start of the fields: 3 is the format at byte 12, 11
    // the reference value at byte 44. Word 5, the sample count, is left out on purpose, so that 40
    // survives and the X division default can be worked out from it.
    for (int index : {3, 4, 6, 7, 8, 9, 10, 11})
        for (int i = 0; i < 4; ++i)
            bytes[fields + std::size_t(index) * 4 + std::size_t(i)] = std::uint8_t(unset >> (8 * i));
    const std::unique_ptr<TLineChart> back(readBack(bytes));
    ASSERT_TRUE(back);
    const TLineChartFields& r = back->fields();
    EXPECT_EQ(r.format, 0);
    EXPECT_EQ(r.yDivision, 10000);
    EXPECT_EQ(r.samples, 40);
    EXPECT_EQ(r.xDivision, 5);  // 40 / 8
    EXPECT_EQ(r.localBase, -1);
    EXPECT_EQ(r.lineColour, 0x0000FFu);
    EXPECT_EQ(r.lineWidth, 2);
    EXPECT_EQ(r.referenceColour, -1);
    EXPECT_EQ(r.referenceValue, TLineChartFields::none);

    // A stored count beyond the table is brought into 2 to 1024.
    for (int i = 0; i < 4; ++i)
        bytes[fields + 5 * 4 + std::size_t(i)] = std::uint8_t(5000 >> (8 * i));
    const std::unique_ptr<TLineChart> big(readBack(bytes));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->fields().samples, 1024);
    // The preview is sized from the limited count, not from the stored 5000.
    EXPECT_EQ(big->previewCurve().size(), 1024u);
}

TEST_F(LineChartTest, Directives)
{
    struct Case {
        const char* script;
        bool logging;
        int interval;
    };
    // The interval is given in tenths of a second: 5 becomes 500 ms and 65535 becomes 6553500 ms.
    // The whole text must be a number up to 65535, so "5x" and "70000" leave the 1000 ms default.
    // A directive of 0 is kept as 0, whereas 0 written by another object gives 1000. Logging is
    // switched on by "1" and not by "2".
    const Case cases[] = {
        {"$logging=\"1\";$interval=\"5\";", true, 500},
        {"$logging=\"1\";$interval=\"x\";", true, 1000},
        {"$interval=\"5x\";", false, 1000},
        {"$interval=\"70000\";", false, 1000},
        {"$interval=\"65535\";", false, 6553500},
        {"$interval=\"0\";", false, 0},
        {"$interval=\"3\"", false, 1000},  // no closing ";
        {"$logging=\"2\";", false, 1000},
        {"", false, 1000},
    };
    for (const Case& c : cases) {
        TLineChart chart(&page, 0, 0);
        chart.setScript(c.script);
        chart.applyDirectives();
        EXPECT_EQ(chart.loggingMode(), c.logging) << c.script;
        EXPECT_EQ(chart.loggingInterval(), c.interval) << c.script;
        // The file's chart starts at 1000 ms and takes the directives again.
        const std::unique_ptr<TLineChart> back(readBack(entry(chart)));
        EXPECT_EQ(back->loggingInterval(), c.interval) << c.script;
    }
    // Without the directive the interval stays as another object set it.
    TLineChart chart(&page, 0, 0);
    chart.writeValueFromObject(TLineChart::registerInterval, 7);
    chart.applyDirectives();
    EXPECT_EQ(chart.loggingInterval(), 700);
}

TEST_F(LineChartTest, RegistersForOtherObjectsAndScripts)
{
    // Other objects reach the chart through numbered registers and scripts through keywords, but
    // both act on the same running state: a halt written to a register is undone below by the
    // script's start. Writes return 1 when taken and 0 when refused.
    TLineChart chart(&page, 0, 0);
    for (int k : {1023, 1024, 1025, 1026, 1027, 1028})
        EXPECT_EQ(chart.readValueAsBoolean(k), k >= 1024 && k <= 1027 ? 1 : 0) << k;
    // Read back in the directive's unit, tenths of a second: 1000 ms gives 10.
    EXPECT_EQ(chart.readValueAsInteger(TLineChart::registerInterval), 10);
    EXPECT_EQ(chart.readValueAsInteger(TLineChart::registerRunning), 1);
    EXPECT_EQ(chart.writeValueFromObject(TLineChart::registerRunning, 0), 1);
    EXPECT_FALSE(chart.loggingRunning());
    EXPECT_EQ(chart.scriptPropertyWrite(keyword_start, 1), 1);
    EXPECT_TRUE(chart.loggingRunning());
    // Writing 0 to stop does not halt the chart; it keeps running until 1 is written.
    EXPECT_EQ(chart.scriptPropertyWrite(keyword_stop, 0), 1);
    EXPECT_TRUE(chart.loggingRunning());
    EXPECT_EQ(chart.scriptPropertyWrite(keyword_stop, 1), 1);
    EXPECT_FALSE(chart.loggingRunning());
    EXPECT_EQ(chart.writeValueFromObject(TLineChart::registerInterval, 0), 1);
    EXPECT_EQ(chart.loggingInterval(), 1000);
    // Another object's value is held to the interval the directive can give.
    for (const auto& [tenths, ms] : {std::pair{7, 700}, std::pair{65535, 6553500}, std::pair{INT_MAX, 6553500}}) {
        // INT_MAX tenths times 100 does not fit in an int, so the value has to be limited to 65535
        // before it is turned into milliseconds in that type.
        chart.writeValueFromObject(TLineChart::registerInterval, tenths);
        EXPECT_EQ(chart.loggingInterval(), ms) << tenths;
    }
    // Register 1025 answers the boolean read above, yet it cannot be written.
    EXPECT_EQ(chart.writeValueFromObject(1025, 1), 0);
    EXPECT_EQ(chart.scriptPropertyWrite(keyword_intValue, 1), 0);
    EXPECT_EQ(chart.scriptPropertyRead(keyword_statIntCount), 0);
}

TEST_F(LineChartTest, ChannelAndAreaQueries)
{
    TLineChart chart(&page, 0, 0);
    TLineChartFields f;
    f.area = PLC_AREA_REGISTER;
    chart.setFields(f);
    EXPECT_EQ(chart.sendMessage(TWindowMessage::UsesChannel, 0, 0), 0);  // no address
    // The two queries differ at this address. From 0xFC00 on, the chart still counts as using the
    // channel but no longer as using the register area on it; 0xFBFF, one below, counts for both.
    f.address = 0xFC00;
    chart.setFields(f);
    EXPECT_NE(chart.sendMessage(TWindowMessage::UsesChannel, 0, 0), 0);
    EXPECT_EQ(chart.sendMessage(TWindowMessage::UsesAreaOnChannel, 0, PLC_AREA_REGISTER), 0);
    f.address = 0xFBFF;
    chart.setFields(f);
    EXPECT_NE(chart.sendMessage(TWindowMessage::UsesAreaOnChannel, 0, PLC_AREA_REGISTER), 0);
    // The second argument is the channel asked about, and this chart is on channel 0.
    EXPECT_EQ(chart.sendMessage(TWindowMessage::UsesChannel, 1, 0), 0);
    // Local registers belong to the server itself, so such a chart uses no channel.
    f.area = PLC_AREA_LOCAL;
    chart.setFields(f);
    EXPECT_EQ(chart.sendMessage(TWindowMessage::UsesChannel, 0, 0), 0);
}

// Paints the chart into an image of its own size without showing it. The white start matters: a
// pixel of another colour was painted by the chart. RGB32 keeps pixels opaque, so they compare
// directly with qRgb values.
QImage draw(TLineChart& chart)
{
    QImage image(chart.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    chart.render(&image);
    return image;
}

// The grid's colour. The tests tell grid lines from the curve and the black axes by this exact
// value.
bool isGrey(QRgb p)
{
    return p == qRgb(192, 192, 192);
}

TEST_F(LineChartTest, GridLinesFollowTheDivisions)
{
    page.resize(400, 300);
    auto* chart = new TLineChart(&page, 0, 0);
    chart->resize(201, 131);
    TLineChartFields f;
    f.lineWidth = 0;
    f.lineColour = 0xFFFFFF;  // a white curve keeps out of the way
    chart->setFields(f);
    QImage image = draw(*chart);
    // N = 64, X division 8: vertical lines at samples 0, 8, ..., 56, at x = 200 * i / 63.
    const int row = 60;
    // Sample 8 falls at x = 1600 / 63 = 25 and sample 56 at 177. Row 60 lies between the
    // horizontal lines at rows 71 and 51, so grey found here belongs to a vertical line.
    for (int i = 8; i <= 56; i += 8)
        EXPECT_TRUE(isGrey(image.pixel(200 * i / 63, row))) << i;
    EXPECT_FALSE(isGrey(image.pixel(200 * 4 / 63, row)));
    // Y division 10000 over 0..65535: lines at the values 10000, 20000, ..., 60000.
    const int column = 100;
    int horizontal = 0;
    // Column 100 just misses the vertical line of sample 32 at x = 101, so each grey pixel is one
    // horizontal line. The loop stops short of the bottom, where the axis is.
    for (int y = 0; y < 129; ++y)
        horizontal += isGrey(image.pixel(column, y)) ? 1 : 0;
    EXPECT_EQ(horizontal, 6);
    // For 10000: 10000 * 130 / 65535 = 19, which gives row 111.
    EXPECT_TRUE(isGrey(image.pixel(column, 130 - 10000 * 130 / 65535)));

    // X division 0: no grid at all.
    f.xDivision = 0;
    // The Y division is still 10000 here, so an X division of 0 turns off the horizontal lines as
    // well.
    chart->setFields(f);
    image = draw(*chart);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_FALSE(isGrey(image.pixel(x, y))) << x << "," << y;
}

TEST_F(LineChartTest, DesignerShowsThePreviewWaveAndTheReferenceLine)
{
    page.resize(400, 300);
    auto* chart = new TLineChart(&page, 0, 0);
    chart->resize(201, 131);
    TLineChartFields f;
    f.minimum = -1000;
    f.maximum = 1000;
    f.xDivision = 0;
    f.lineWidth = 1;
    f.referenceColour = 0x00FF00;  // green
    f.referenceValue = 500;
    chart->setFields(f);
    // The wave: three quarters of the half range times -sin(10 x) / x, x from pi down to pi / 4.
    const std::vector<int>& wave = chart->previewCurve();
    ASSERT_EQ(wave.size(), 64u);
    // The amplitude is three quarters of 1000, that is 750. At the first sample the sine is nearly
    // 0, so the curve starts at 0.
    EXPECT_EQ(wave[0], int(std::round(750 * -std::sin(31.4159) / 3.14159)));
    int highest = 0;
    for (int v : wave)
        highest = std::max(highest, std::abs(v));
    // The sine is at most 1 and x at least 0.785, so no sample exceeds 750 / 0.785, about 955, and
    // the wave stays inside the range of -1000 to 1000.
    EXPECT_LE(highest, 750 / 0.785);
    const double x63 = 3.14159 - 2.35659;
    EXPECT_EQ(wave[63], int(std::round(750 * -std::sin(10 * x63) / x63)));

    const QImage image = draw(*chart);
    EXPECT_EQ(image.pixel(150, chart->yOfValue(500, 131)), qRgb(0, 255, 0));
    for (int i : {0, 20, 40, 63}) {
        // The test asks the chart for the same positions that painting uses, so it does not depend
        // on rounding. Sample 0 lies on the left edge, where the black axis may cover the curve.
        const QRgb p = image.pixel(chart->xOfSample(i, 201), chart->yOfValue(wave[std::size_t(i)], 131));
        EXPECT_TRUE(p == qRgb(255, 0, 0) || p == qRgb(0, 0, 0)) << i;  // the red curve, or an axis
    }
    // The axes: black along the left and bottom edges.
    EXPECT_EQ(image.pixel(0, 60), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(100, 130), qRgb(0, 0, 0));
}

TEST_F(LineChartTest, ValueRowsAndOneValueRange)
{
    TLineChart chart(&page, 0, 0);
    TLineChartFields f;
    f.minimum = 0;
    f.maximum = 100;
    chart.setFields(f);
    // A height of 101 has rows 0 to 100, so the minimum falls on the last row and the maximum on
    // row 0. Values outside the range are not held to the edge: below the minimum gives 4095, far
    // under the chart, and above the maximum gives -1.
    EXPECT_EQ(chart.yOfValue(0, 101), 100);
    EXPECT_EQ(chart.yOfValue(100, 101), 0);
    EXPECT_EQ(chart.yOfValue(-1, 101), 4095);
    EXPECT_EQ(chart.yOfValue(101, 101), -1);
    f.mirror = true;
    chart.setFields(f);
    // Mirrored, sample 0 moves to the right edge and the last of the 64 samples to the left one.
    EXPECT_EQ(chart.xOfSample(0, 201), 200);
    EXPECT_EQ(chart.xOfSample(63, 201), 0);
    // A stored range of a single value must not divide by zero.
    f.maximum = 0;
    chart.setFields(f);
    EXPECT_EQ(chart.yOfValue(0, 101), 100);
    chart.resize(50, 50);
    // Nothing is compared here; drawing only has to get through a range with no height.
    draw(chart);
}

// Adds an interaction that records messages, so a refusing dialog does not wait for a click.
class LineChartDialog : public LineChartTest {
protected:
    TScriptedInteraction interaction;
};

TEST_F(LineChartDialog, ShowsLineCountsAndTakesTheFields)
{
    auto* chart = new TLineChart(&page, 0, 0);
    TLineGraphWndDlg dlg(*chart);
    auto& ui = dlg.ui();
    // The counts are whole divisions: 65535 / 10000 = 6 horizontal and 64 / 8 = 8 vertical lines.
    EXPECT_EQ(ui.hLinesEdit->text(), "6");
    EXPECT_EQ(ui.vLinesEdit->text(), "8");
    EXPECT_EQ(ui.lineColourEdit->text(), "0000FF");
    EXPECT_TRUE(ui.refColourEdit->text().isEmpty());
    EXPECT_TRUE(ui.refValueEdit->text().isEmpty());
    // A division of 0 means no lines, and the count goes blank without dividing.
    ui.yDivEdit->setText("0");
    EXPECT_TRUE(ui.hLinesEdit->text().isEmpty());

    ui.areaCombo->setCurrentIndex(PLC_AREA_REGISTER);
    ui.addressEdit->setText("100");
    ui.samplesEdit->setText("16");
    ui.xDivEdit->setText("4");
    EXPECT_EQ(ui.vLinesEdit->text(), "4");
    ui.minEdit->setText("-100");
    ui.maxEdit->setText("100");
    ui.signedRadio->setChecked(true);
    ui.statisticsBox->setChecked(true);
    ui.localBaseEdit->setText("200");
    // Reading stops at the first character that is not a hex digit, so this gives 00FF00. The
    // short "FF" below is taken as 0xFF.
    ui.lineColourEdit->setText("00FF00zz");
    ui.refColourEdit->setText("FF");
    // An unreadable reference value does not refuse the dialog; it is stored as none.
    ui.refValueEdit->setText("abc");
    ui.nameEdit->setText("trend");
    ui.idEdit->setText("12");
    ui.scriptEdit->setPlainText("$logging=\"1\";$interval=\"2\";");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const TLineChartFields& f = chart->fields();
    EXPECT_EQ(f.area, PLC_AREA_REGISTER);
    EXPECT_EQ(f.address, 100);
    EXPECT_EQ(f.samples, 16);
    EXPECT_EQ(f.xDivision, 4);
    EXPECT_EQ(f.yDivision, 0);
    EXPECT_EQ(f.minimum, -100);
    EXPECT_EQ(f.format, 1);
    EXPECT_TRUE(f.statistics);
    EXPECT_EQ(f.localBase, 200);
    EXPECT_EQ(f.lineColour, 0x00FF00u);
    EXPECT_EQ(f.referenceColour, 0xFF);
    EXPECT_EQ(f.referenceValue, TLineChartFields::none);
    EXPECT_EQ(chart->name(), "trend");
    EXPECT_EQ(chart->numericId(), 12);
    EXPECT_TRUE(chart->loggingMode());
    // The OK applies the script's directives itself: interval 2 becomes 200 ms without a separate
    // call to applyDirectives().
    EXPECT_EQ(chart->loggingInterval(), 200);
    EXPECT_EQ(chart->previewCurve().size(), 16u);
}

TEST_F(LineChartDialog, RefusalsStoreNothing)
{
    struct Case {
        const char* samples;
        int area;
        const char* datablock;
        const char* address;
        const char* minimum;
        const char* maximum;
        const char* message;
    };
    // Each row spoils one entry and leaves the others valid, so the message shows which check
    // refused it. Equal limits, 10 and 10, are refused too.
    const Case cases[] = {
        {"1", PLC_AREA_REGISTER, "", "5", "0", "10", "Enter a number from 2 to 1024."},
        {"1025", PLC_AREA_REGISTER, "", "5", "0", "10", "Enter a number from 2 to 1024."},
        {"10", PLC_AREA_DATABLOCK, "0", "5", "0", "10", "Enter datablock > 0 and <= 65535"},
        {"10", PLC_AREA_REGISTER, "", "-5", "0", "10", "Enter a number from 0 to 65535."},
        {"10", PLC_AREA_REGISTER, "", "5", "10", "10", "Max must be higher than min"},
        {"10", PLC_AREA_REGISTER, "", "5", "x", "10", "Enter a number from -2147483648 to 2147483647."},
    };
    for (const Case& c : cases) {
        // An interaction made later takes the messages while it lives, so each row sees its own
        // and not those of the fixture's.
        TScriptedInteraction local;
        auto* chart = new TLineChart(&page, 0, 0);
        const TLineChartFields before = chart->fields();
        TLineGraphWndDlg dlg(*chart);
        auto& ui = dlg.ui();
        ui.samplesEdit->setText(c.samples);
        ui.areaCombo->setCurrentIndex(c.area);
        ui.datablockEdit->setText(c.datablock);
        ui.addressEdit->setText(c.address);
        ui.minEdit->setText(c.minimum);
        ui.maxEdit->setText(c.maximum);
        // The mirror box and the name are valid changes. They are made so that a dialog storing
        // some fields before it refuses would be caught by the comparisons below.
        ui.mirrorBox->setChecked(true);
        ui.nameEdit->setText("renamed");
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted) << c.samples << " " << c.address;
        const auto shown = local.messages();
        ASSERT_EQ(shown.size(), 1u) << c.message;
        EXPECT_EQ(shown[0].text.toStdString(), c.message);
        EXPECT_EQ(chart->fields(), before) << c.message;
        EXPECT_EQ(chart->name(), "chart");
        delete chart;
    }
}

// The line counts follow every text typed, also those that would divide INT_MIN by -1.
TEST_F(LineChartDialog, LineCountsSurviveAnyText)
{
    auto* chart = new TLineChart(&page, 0, 0);
    TLineGraphWndDlg dlg(*chart);
    auto& ui = dlg.ui();
    ui.yDivEdit->setText("-1");
    ui.minEdit->setText("-2147483648");
    EXPECT_EQ(ui.hLinesEdit->text(), "");
    ui.yDivEdit->setText("1");
    ui.maxEdit->setText("2147483647");
    // The span 2147483647 - (-2147483648) is 4294967295, which does not fit in 32 signed bits, so
    // the count must be worked out in a wider type.
    EXPECT_EQ(ui.hLinesEdit->text(), "4294967295");
    ui.xDivEdit->setText("-1");
    ui.samplesEdit->setText("-2147483648");
    EXPECT_EQ(ui.vLinesEdit->text(), "");
    // Forty digits fit no integer type; the text counts as no number and the field goes blank.
    ui.xDivEdit->setText("1234567890123456789012345678901234567890");
    EXPECT_EQ(ui.vLinesEdit->text(), "");
}

}  // namespace
