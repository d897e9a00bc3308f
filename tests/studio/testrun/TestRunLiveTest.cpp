// Test run end to end: the real server module against the Modbus/TCP slave of plcsim, through
// the designer window.
#include "TestRunSupport.h"

#include "modbus/ModbusSimulator.h"
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TToolbar.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/testrun/TServerTable.h"
#include "studio/testrun/TTestRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace TestRunSupport;

// Gives each test its own simulator and designer window, with channel 0 pointing at the simulator.
// The window goes in TearDown, while the simulator still exists.
class TestRunLive : public testing::Test {
protected:
    void SetUp() override
    {
        registerServerModule(KORVO_MODULE_PATH);
        // Port 0 lets the system choose a free one, so the simulator has to be running before its
        // port is given to the channel.
        ASSERT_TRUE(sim.start("127.0.0.1", 0)) << sim.errorText();
        // Keeps the registers at what a test sets, so exact values can be expected.
        sim.setAnimated(false);
        window = std::make_unique<TDesignerWindow>(QStringList{}, dir.filePath("Vireton.ini").toStdString());
        window->show();
        page = window->page();
        setTcpChannel(*page, 0, "127.0.0.1", sim.port());
        page->commParams(0).pollInterval = 50;
        // An interval counts as specified only with its bit in the mask.
        page->commParams(0).specifiedMask |= TCommParams::specPollInterval;
    }
    void TearDown() override
    {
        window.reset();
        // Closing the window must also end a test run that is still going and leave no server
        // behind.
        EXPECT_TRUE(TServerTable::instance().isEmpty());
    }
    // Waits until the object shows the text, and gives false if that has not happened after ms
    // milliseconds.
    static bool shows(TNumericVariable* object, const char* text, int ms = 10000)
    {
        return waitFor([&] { return object->fields().text == text; }, ms);
    }

    TScriptedInteraction scripted;
    QTemporaryDir dir;
    ModbusSimulator sim;
    std::unique_ptr<TDesignerWindow> window;
    TPanelPage* page = nullptr;
};

TEST_F(TestRunLive, ValuesFollowThePeerAndStarsShowWhenItGoesAway)
{
    TNumericVariable* plain = addNumeric(*page, 10, 10, 2);
    // Reads the same register 2 as plain, so one value is checked in two formats.
    TNumericVariable* hex = addNumeric(*page, 10, 40, 2, 7);
    TNumericVariable* fixed = addNumeric(*page, 10, 70, 3, 12);
    TNumericFields f = hex->numericFields();
    f.number.hexFlags = 3;
    hex->setNumericFields(f);
    f = fixed->numericFields();
    f.number.precision = 1;
    fixed->setNumericFields(f);
    // 0xFFF6 is 65526 in decimal. The 65535 in register 3 is shown as signed: as a 16-bit number
    // it is -1, and with one decimal that becomes "-0.1".
    sim.setRegister(2, 0xFFF6);
    sim.setRegister(3, 65535);

    window->runCommand(TDesignerCommand::testRun);
    ASSERT_EQ(page->mode(), TPanelPage::TestRunMode);
    EXPECT_TRUE(scripted.messages().empty());
    EXPECT_TRUE(shows(plain, "65526"));
    EXPECT_TRUE(shows(hex, "0xFFF6"));
    EXPECT_TRUE(shows(fixed, "-0.1"));
    sim.setRegister(2, 42);
    EXPECT_TRUE(shows(plain, "42"));

    // Every call into the server returns promptly while the peer is silent.
    sim.setSilent(true);
    QElapsedTimer longest;
    qint64 worst = 0;
    // Each try runs one script cycle and times it, so worst ends up as the longest single cycle,
    // not the total wait.
    const bool starred = waitFor([&] {
        longest.start();
        page->runScriptCycle();
        worst = std::max(worst, longest.elapsed());
        return plain->fields().text == "**";
    }, 20000);
    EXPECT_TRUE(starred) << plain->fields().text;
    EXPECT_LT(worst, 500);
    sim.setSilent(false);
    // The register still holds 42, so its return shows that polling recovered by itself, without a
    // restart of the run.
    EXPECT_TRUE(shows(plain, "42", 20000));

    // The same command starts and ends the test run.
    window->runCommand(TDesignerCommand::testRun);
    EXPECT_EQ(page->mode(), TPanelPage::DesignerMode);
    EXPECT_TRUE(TServerTable::instance().isEmpty());
    // The simulator may notice the closed connection a little later, hence the wait instead of a
    // direct check.
    EXPECT_TRUE(waitFor([&] { return sim.connectionCount() == 0; }));
}

TEST_F(TestRunLive, ChangeValueDialogWriteArrivesAtThePeer)
{
    TNumericVariable* object = addNumeric(*page, 10, 10, 5);
    TNumericFields f = object->numericFields();
    f.allowChange = true;
    object->setNumericFields(f);
    sim.setRegister(5, 7);
    window->runCommand(TDesignerCommand::testRun);
    ASSERT_TRUE(shows(object, "7"));

    // Set up before the click, because the click opens a modal dialog and does not return until
    // that is closed. The timer then runs inside the dialog, types the number and confirms it.
    QTimer::singleShot(0, [] {
        auto* edit = QApplication::activeModalWidget()->findChild<QLineEdit*>("valueEdit");
        EXPECT_EQ(edit->text(), "7");
        edit->setText("1234");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(object, Qt::LeftButton);
    // Checked without waiting: the write must have reached the simulator by the time the dialog
    // has closed.
    EXPECT_EQ(sim.registerValue(5), 1234);
    EXPECT_TRUE(shows(object, "1234"));
    EXPECT_TRUE(scripted.messages().empty());
}

TEST_F(TestRunLive, TheToolbarButtonShowsLiveValuesOnThePage)
{
    TNumericVariable* object = addNumeric(*page, 10, 10, 0);
    TTextFields t = object->fields();
    t.font.height = -24;
    object->setFields(t);
    object->setPageRect(QRect(10, 10, 120, 30));
    sim.setRegister(0, 0);
    // Animation makes the register change without the test, which the wait for a second text below
    // depends on.
    sim.setAnimated(true);
    const auto grab = [&] { return page->grab(QRect(10, 10, 120, 30)).toImage(); };
    page->runScriptCycle();
    // The picture in designer mode, to compare with the same rectangle during the run.
    const QImage designer = grab();

    QTest::mouseClick(window->toolbar(), Qt::LeftButton, {},
                      window->toolbar()->buttonRect(TDesignerCommand::testRun).center());
    ASSERT_EQ(page->mode(), TPanelPage::TestRunMode);
    ASSERT_TRUE(waitFor([&] { return object->isValid(); }));
    const QString first = QString::fromLatin1(object->fields().text.c_str());
    // A text that differs from the first one proves that values keep arriving, not just that one
    // was read.
    ASSERT_TRUE(waitFor([&] { return QString::fromLatin1(object->fields().text.c_str()) != first; }, 5000));
    // Lets pending repaints happen before the page is grabbed.
    QCoreApplication::processEvents();
    EXPECT_NE(grab(), designer);
}

TEST_F(TestRunLive, UnreachablePeersShowStarsAndTheRunStillStops)
{
    // Channel 0 names a host that does not resolve, channel 1 a port nobody listens on.
    setTcpChannel(*page, 0, "no-such-plc.invalid", 502);
    // Stopped before its port is given to channel 1, so connections there are refused.
    sim.stop();
    setTcpChannel(*page, 1, "127.0.0.1", sim.port());
    // The last argument chooses the channel: 0 for the unresolved host, 1 for the refused port.
    TNumericVariable* unresolved = addNumeric(*page, 10, 10, 1, 0, 0);
    TNumericVariable* refused = addNumeric(*page, 10, 40, 1, 0, 1);
    QElapsedTimer clock;
    clock.start();
    window->runCommand(TDesignerCommand::testRun);
    ASSERT_EQ(page->mode(), TPanelPage::TestRunMode);
    // The condition is never true, so this simply lets the run go on for 1.5 seconds; the result
    // is of no interest.
    waitFor([] { return false; }, 1500);
    EXPECT_EQ(unresolved->fields().text, "**");
    EXPECT_EQ(refused->fields().text, "**");
    // Stopping has to work while neither channel has ever connected.
    window->runCommand(TDesignerCommand::testRun);
    EXPECT_EQ(page->mode(), TPanelPage::DesignerMode);
    EXPECT_TRUE(TServerTable::instance().isEmpty());
    // Start, 1.5 s of cycles and the stop stay well inside the drivers' waits.
    EXPECT_LT(clock.elapsed(), 10000);
}

}  // namespace
