// Figures for a test run of 1,000 Numeric variables on one channel against the plcsim Modbus
// slave: user-interface time of one script cycle and one 1000 ms tick (median and worst), the
// painting that follows a cycle, and the time to start (until every value shows) and to stop.
#include "TestRunSupport.h"

#include "modbus/ModbusSimulator.h"
#include "platform/ComponentSystem.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/testrun/TTestRun.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The grid code in main places these as 20 columns by 50 rows, so the right edge lies at 19 * 64 +
// 60 = 1276 and the bottom at 49 * 17 + 16 = 849, inside the 1300 by 900 page. A larger count
// needs a taller page, or the extra rows fall outside it.
constexpr int objectCount = 1000;
constexpr int rounds = 200;
constexpr int changedRounds = 20;

struct Figures {
    double median = 0;
    double worst = 0;
};

// Takes its own copy because sorting would reorder the caller's samples. ms must hold at least one
// value. With an even count the upper of the two middle values is the median: for 20 samples that
// is index 10, the eleventh smallest.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

double elapsedMs(QElapsedTimer& clock)
{
    // Reading does not restart the clock, so two readings after one start both count from that
    // start.
    return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv)
{
    const auto registry = TestRunSupport::useProcessEnvironment();
    QApplication app(argc, argv);
    TestRunSupport::startStudioParts();
    TScriptedInteraction answers;
    TestRunSupport::registerServerModule(KORVO_MODULE_PATH);

    ModbusSimulator sim;
    if (!sim.start("127.0.0.1", 0)) {
        std::fprintf(stderr, "bench_testrun: %s\n", sim.errorText().c_str());
        return 1;
    }
    // Register a holds a at first. Object i shows register i, which the waits in the changed
    // rounds rely on.
    for (int a = 0; a < objectCount; ++a)
        sim.setRegister(a, std::uint16_t(a));

    QWidget owner;
    owner.resize(1300, 900);
    TPanelPage page(&owner);
    page.setPageSize(1300, 900);
    TestRunSupport::setTcpChannel(page, 0, "127.0.0.1", sim.port());
    page.commParams(0).pollInterval = 100;
    page.commParams(0).specifiedMask |= TCommParams::specPollInterval;
    std::vector<TNumericVariable*> objects;
    for (int i = 0; i < objectCount; ++i) {
        TNumericVariable* object = TestRunSupport::addNumeric(page, (i % 20) * 64, (i / 20) * 17, i);
        object->setPageRect(QRect((i % 20) * 64, (i / 20) * 17, 60, 16));
        objects.push_back(object);
    }
    // Showing the window and handling its first events here keeps the initial painting out of the
    // start times.
    owner.show();
    QCoreApplication::processEvents();

    TDeviceSettings settings;
    QElapsedTimer clock;
    clock.start();
    if (!TTestRun::start(page, settings)) {
        std::fprintf(stderr, "bench_testrun: the test run did not start\n");
        return 1;
    }
    const double startCall = elapsedMs(clock);
    // The clock still runs from before the start call, so startToValues includes startCall.
    const bool allValid = TestRunSupport::waitFor(
        [&] { return std::all_of(objects.begin(), objects.end(), [](TNumericVariable* o) { return o->isValid(); }); },
        30000);
    const double startToValues = elapsedMs(clock);
    if (!allValid) {
        std::fprintf(stderr, "bench_testrun: not every value became valid\n");
        return 1;
    }

    // A changed round waits until the poll has brought every new value in, so the cycle renders
    // and repaints all 1,000 texts anew; the unchanged rounds are the steady state.
    std::vector<double> cycles, unchangedCycles, paints, ticks;
    for (int r = 0; r < changedRounds; ++r) {
        // Each round shifts every register by one more, so no object keeps its value. In round 0
        // register 0 becomes 1 and register 999 becomes 1000, the two values waited for next. The
        // largest value, 999 + 20 = 1019, fits the 16-bit register.
        for (int a = 0; a < objectCount; ++a)
            sim.setRegister(a, std::uint16_t(a + r + 1));
        TestRunSupport::waitFor([&] { return objects.front()->lastValue() == 1 + r; }, 5000);
        TestRunSupport::waitFor([&] { return objects.back()->lastValue() == objectCount + r; }, 5000);
        // The page's own cycle has just shown them; make the measured one render and show them
        // again.
        for (TNumericVariable* object : objects) {
            object->prepareRun();
            object->setText({});
        }
        // Handles the repaints that clearing the texts asked for, so they do not count in the
        // paint figure below.
        QCoreApplication::processEvents();
        clock.restart();
        page.runScriptCycle();
        cycles.push_back(elapsedMs(clock));
        clock.restart();
        QCoreApplication::processEvents();
        paints.push_back(elapsedMs(clock));
    }
    // The registers are left alone from here on, at a + 20 after the last changed round, so these
    // cycles find no new values.
    for (int r = 0; r < rounds; ++r) {
        clock.restart();
        page.runScriptCycle();
        unchangedCycles.push_back(elapsedMs(clock));
        clock.restart();
        page.runTick();
        ticks.push_back(elapsedMs(clock));
        // Runs after both readings, so pending events are handled between rounds without entering
        // either figure.
        QCoreApplication::processEvents();
    }

    clock.restart();
    TTestRun::stop(page);
    const double stopMs = elapsedMs(clock);

    const Figures cycle = figures(cycles), same = figures(unchangedCycles), paint = figures(paints),
                  tick = figures(ticks);
    std::printf("Test run, %d Numeric variables on one channel, plcsim Modbus/TCP (%d changed, %d steady rounds)\n",
                objectCount, changedRounds, rounds);
    std::printf("%-44s %10s %10s\n", "user-interface time", "median ms", "worst ms");
    std::printf("%-44s %10.3f %10.3f\n", "script cycle, every value changed", cycle.median, cycle.worst);
    std::printf("%-44s %10.3f %10.3f\n", "script cycle, no value changed", same.median, same.worst);
    std::printf("%-44s %10.3f %10.3f\n", "painting after a changed cycle", paint.median, paint.worst);
    std::printf("%-44s %10.3f %10.3f\n", "1000 ms tick", tick.median, tick.worst);
    std::printf("%-44s %10.3f\n", "start (the start call)", startCall);
    std::printf("%-44s %10.3f\n", "start until every value is valid", startToValues);
    std::printf("%-44s %10.3f\n", "stop", stopMs);
    // Dividing by the 5 ms target gives a ratio: a median of 4 ms prints as 0.80, and above 1.00
    // the target is missed.
    std::printf("script cycle target 5 ms: median %.2f of target, worst %.2f of target\n", cycle.median / 5,
                cycle.worst / 5);
    CoUninitialize();
    return 0;
}
