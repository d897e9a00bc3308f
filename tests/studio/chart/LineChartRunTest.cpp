// Line chart in test run against the libmodbus server: array mode with statistics written to
// Local registers, the signed format, and logging at the directive's interval.
#include "StudioPeerRun.h"

#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/chart/TLineChart.h"
#include "studio/script/TScriptSymbol.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TLineChart* chartOn(TPanelPage& page, int address, int samples, const char* script = "")
{
    auto* chart = new TLineChart(&page, 0, 0);
    TLineChartFields f;
    f.area = PLC_AREA_REGISTER;
    f.address = address;
    f.samples = samples;
    chart->setScript(script);
    chart->setFields(f);
    return chart;
}

int validCount(const TLineChart& chart)
{
    int n = 0;
    for (int i = 0; i < chart.fields().samples; ++i)
        n += chart.samples()[std::size_t(i)].valid ? 1 : 0;
    return n;
}

class LineChartRun : public testing::Test {
protected:
    void SetUp() override
    {
        TLineChart::setTickSource([this] { return tick; });
    }
    void TearDown() override { TLineChart::setTickSource({}); }
    // Waits for the server to hold a valid register, without running the page.
    static bool polled(StudioPeerRun& run, int address)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 5000) {
            CHAR valid = 0;
            run.server()->hasValidPolledInt16(PLC_AREA_REGISTER, 0, address, 0, &valid);
            if (valid)
                return true;
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
        return false;
    }
    // Advances the logging clock in 100 ms cycles.
    void runFor(StudioPeerRun& run, int milliseconds)
    {
        for (int t = 0; t < milliseconds; t += 100) {
            tick += 100;
            run.cycle();
        }
    }
    std::uint32_t tick = 5000;
    TPanelPage page{nullptr};
    TScriptedInteraction interaction;
};

// The libmodbus server's holding register a holds 3a + 1 (+ the offset it is started with).
TEST_F(LineChartRun, ArrayModeReadsRegistersAndWritesStatistics)
{
    TLineChart* chart = chartOn(page, 100, 4);
    TLineChartFields f = chart->fields();
    f.statistics = true;
    f.localBase = 100;
    chart->setFields(f);
    // The compiled script reads the kept statistics and halts the chart through its property.
    chart->setScript("$ stop = statIntCount;");
    ASSERT_TRUE(chart->compileScript());
    StudioPeerRun run(page, PLC_PROTOCOL_MODBUS_TCP_CLASS1, StudioPeerRun::libmodbus());
    ASSERT_EQ(run.failure(), "");
    run.registerObjects();
    ASSERT_TRUE(run.cycleUntil([&] { return validCount(*chart) == 4; }));
    const std::vector<int> expected = {301, 304, 307, 310};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chart->samples()[std::size_t(i)].value, expected[std::size_t(i)]);
    EXPECT_EQ(chart->scriptPropertyRead(keyword_intValue), 301);
    EXPECT_EQ(chart->scriptPropertyRead(keyword_statIntCount), 4);
    EXPECT_EQ(chart->scriptPropertyRead(keyword_statIntAverage), 305);
    EXPECT_EQ(chart->scriptPropertyRead(keyword_statIntMin), 301);
    EXPECT_EQ(chart->scriptPropertyRead(keyword_statIntMax), 310);
    run.cycle();
    EXPECT_FALSE(chart->loggingRunning());
    ASSERT_TRUE(run.cycleUntil([&] { return !chart->isWritePending(); }));

    const auto local = [&](int address) {
        INT value = -1;
        run.server()->readRegister(PLC_AREA_LOCAL, 0, address, 0, &value);
        return value;
    };
    EXPECT_EQ(local(100), 4);    // count
    EXPECT_EQ(local(120), 301);  // minimum
    EXPECT_EQ(local(122), 310);  // maximum
    EXPECT_EQ(local(124), 9);    // span
    EXPECT_EQ(local(126), 305);  // average
    EXPECT_EQ(local(152), 9);    // last difference
    // Statistics go to the server's own registers only: nothing was written to the PLC.
    EXPECT_TRUE(run.peer().writes().empty());

    // At run time the curve shows the samples, not the preview.
    chart->resize(201, 131);
    QImage image(chart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    chart->render(&image);
    const int x = chart->xOfSample(2, 201), y = chart->yOfValue(307, 131);
    EXPECT_EQ(image.pixel(x, y), qRgb(255, 0, 0));
}

TEST_F(LineChartRun, SignedChartShowsNegativeValues)
{
    TLineChart* chart = chartOn(page, 0, 2);
    TLineChartFields f = chart->fields();
    f.format = 1;
    f.minimum = -10;
    f.maximum = 10;
    chart->setFields(f);
    StudioPeerRun run(page, PLC_PROTOCOL_MODBUS_TCP_CLASS1, StudioPeerRun::libmodbus({"--offset", "65534"}));
    ASSERT_EQ(run.failure(), "");
    run.registerObjects();
    ASSERT_TRUE(run.cycleUntil([&] { return validCount(*chart) == 2; }));
    EXPECT_EQ(chart->samples()[0].value, -1);  // 65535
    EXPECT_EQ(chart->samples()[1].value, 2);
    // Drawn at -1: just below the middle of the -10 to 10 range.
    chart->resize(201, 131);
    QImage image(chart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    chart->render(&image);
    const int y = chart->yOfValue(-1, 131);
    EXPECT_EQ(y, 130 - 9 * 130 / 20);
    EXPECT_EQ(image.pixel(chart->xOfSample(0, 201) + 2, y), qRgb(255, 0, 0));
}

// A lost link leaves a gap in the history: no line down to 0, and the statistics count only
// the samples that were read.
TEST_F(LineChartRun, MissingSamplesLeaveAGap)
{
    TLineChart* chart = chartOn(page, 10, 8, "$logging=\"1\";$interval=\"1\";");
    TLineChartFields f = chart->fields();
    f.maximum = 100;
    f.statistics = true;
    f.xDivision = 0;
    chart->setFields(f);
    chart->resize(201, 131);
    StudioPeerRun run(page, PLC_PROTOCOL_MODBUS_TCP_CLASS1, StudioPeerRun::libmodbus());
    ASSERT_EQ(run.failure(), "");
    run.registerObjects();
    ASSERT_TRUE(polled(run, 10));
    runFor(run, 300);
    ASSERT_EQ(validCount(*chart), 3);
    run.peer().stop();
    ASSERT_TRUE(run.cycleUntil([&] {
        CHAR valid = 1;
        run.server()->hasValidPolledInt16(PLC_AREA_REGISTER, 0, 10, 0, &valid);
        return valid == 0;
    }));
    runFor(run, 300);
    // Newest first: three samples missing, then the three read before.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(chart->samples()[std::size_t(i)].valid, i >= 3) << i;
    EXPECT_EQ(chart->statistics().count, 3);
    EXPECT_EQ(chart->statistics().average, 31);

    QImage image(chart->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    chart->render(&image);
    const QRgb line = qRgb(255, 0, 0);
    const int y31 = chart->yOfValue(31, 131);
    EXPECT_EQ(image.pixel(chart->xOfSample(4, 201), y31), line);
    // Nothing of the line between the missing samples, nor down towards 0 at their end.
    for (int x = chart->xOfSample(0, 201) + 2; x < chart->xOfSample(3, 201) - 1; ++x)
        for (int y = 0; y < 131; ++y)
            ASSERT_NE(image.pixel(x, y), line) << x << "," << y;
}

TEST_F(LineChartRun, LoggingPushesOneSamplePerInterval)
{
    struct Case {
        const char* script;
        int pushesIn2s;
    };
    const Case cases[] = {
        {"$logging=\"1\";$interval=\"5\";", 4},
        {"$logging=\"1\";$interval=\"x\";", 2},  // not a number: every second
    };
    for (const Case& c : cases) {
        TLineChart* chart = chartOn(page, 10, 8, c.script);
        StudioPeerRun run(page, PLC_PROTOCOL_MODBUS_TCP_CLASS1, StudioPeerRun::libmodbus());
        ASSERT_EQ(run.failure(), "");
        run.registerObjects();
        ASSERT_TRUE(polled(run, 10));
        run.cycle();
        EXPECT_EQ(validCount(*chart), 0) << c.script;
        runFor(run, 2000);
        EXPECT_EQ(validCount(*chart), c.pushesIn2s) << c.script;
        EXPECT_EQ(chart->samples()[0].value, 31);

        // Halted by another object, nothing more is pushed; 1027 empties the history.
        chart->writeValueFromObject(TLineChart::registerRunning, 0);
        runFor(run, 2000);
        EXPECT_EQ(validCount(*chart), c.pushesIn2s);
        chart->writeValueFromObject(TLineChart::registerClear, 1);
        EXPECT_EQ(validCount(*chart), 0);
        delete chart;
    }
}

}  // namespace
