// A write to a PLC that has stopped answering, through the real server module and the designer
// window: the window goes on (the clock ticks, the page cycles), the object shows that its
// write waits, the failure names the object and its variable when it comes, and stopping the
// test run ends a waiting write. (A PLC that never answered refuses writes at once: the driver
// takes writes only while its exchange works, so the stall needs one that went quiet.)
#include "TestRunSupport.h"

#include "PlcSimTcpServer.h"
#include "comli/ComliSlave.h"
#include "modbus/ModbusSimulator.h"
#include "plcvar/interface/IDatabaseServer.h"

#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TDesignerWindow.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TWritePendingMark.h"
#include "studio/objects/time/TTimeObject.h"
#include "studio/testrun/TServerTable.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace TestRunSupport;

// The project's simulators, in this process, each able to fall silent.
class QuietingPlc {
public:
    explicit QuietingPlc(int protocol) : comli_(protocol == PLC_PROTOCOL_COMLI)
    {
        if (comli_)
            comliServer_.start("127.0.0.1", 0);
        else
            modbus_.start("127.0.0.1", 0);
    }
    int port() const { return comli_ ? comliServer_.port() : modbus_.port(); }
    void fallSilent()
    {
        if (comli_)
            comliSlave_.setFault(ComliSlave::Fault::Silence, -1);
        else
            modbus_.setSilent(true);
    }

private:
    bool comli_;
    ModbusSimulator modbus_;
    ComliSlave comliSlave_;
    PlcSimTcpServer comliServer_{comliSlave_};
};

class StalledWrite : public testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        registerServerModule(KORVO_MODULE_PATH);
        ASSERT_NE(plc.port(), 0);
        window = std::make_unique<TDesignerWindow>(QStringList{}, dir.filePath("Vireton.ini").toStdString());
        window->show();
        page = window->page();
        setTcpChannel(*page, 0, "127.0.0.1", plc.port(), GetParam());
        setPoint = addNumeric(*page, 10, 10, 5);
        TNumericFields f = setPoint->numericFields();
        f.allowChange = true;
        setPoint->setNumericFields(f);
        clock = new TTimeObject(page, 10, 60);
        page->setModified(false);
        window->runCommand(TDesignerCommand::testRun);
        ASSERT_EQ(page->mode(), TPanelPage::TestRunMode);
        ASSERT_TRUE(waitFor([&] { return setPoint->isValid(); }, 10000));
        plc.fallSilent();
    }
    void TearDown() override
    {
        window.reset();
        EXPECT_TRUE(TServerTable::instance().isEmpty());
    }
    void write(const char* typed)
    {
        const TValueFormat::Entry entry = setPoint->checkEntry(typed);
        ASSERT_TRUE(entry.accepted);
        setPoint->writeEntry(entry);
    }

    QuietingPlc plc{GetParam()};
    TScriptedInteraction scripted;
    QTemporaryDir dir;
    std::unique_ptr<TDesignerWindow> window;
    TPanelPage* page = nullptr;
    TNumericVariable* setPoint = nullptr;
    TTimeObject* clock = nullptr;
};

TEST_P(StalledWrite, TheWindowGoesOnWhileTheWriteWaitsAndTheStopEndsIt)
{
    write("1234");
    ASSERT_TRUE(setPoint->isWritePending());
    EXPECT_EQ(setPoint->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(setPoint->findChild<TWritePendingMark*>());
    // The page's tick and cycle run meanwhile: the clock shows a new second, the event loop
    // turns many times.
    int turns = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ++turns; });
    probe.start(50);
    const std::string shown = clock->fields().text;
    EXPECT_TRUE(waitFor([&] { return clock->fields().text != shown; }, 3000));
    EXPECT_GT(turns, 5);
    EXPECT_TRUE(setPoint->isWritePending());
    // The stop wakes the waiting write; nobody is told of it after the run ended.
    QElapsedTimer stopping;
    stopping.start();
    window->runCommand(TDesignerCommand::testRun);
    const qint64 stopMs = stopping.elapsed();
    EXPECT_EQ(page->mode(), TPanelPage::DesignerMode);
    EXPECT_LT(stopMs, 8000);
    EXPECT_FALSE(setPoint->isWritePending());
    EXPECT_FALSE(setPoint->findChild<TWritePendingMark*>());
    EXPECT_NE(setPoint->cursor().shape(), Qt::WaitCursor);
    EXPECT_TRUE(scripted.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(ModbusAndComli, StalledWrite,
                         testing::Values(PLC_PROTOCOL_MODBUS_TCP_CLASS1, PLC_PROTOCOL_COMLI),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == PLC_PROTOCOL_COMLI ? "Comli" : "ModbusTcp";
                         });

using StalledModbusWrite = StalledWrite;

TEST_P(StalledModbusWrite, TheFailureNamesTheObjectAndItsVariable)
{
    write("1234");
    ASSERT_TRUE(setPoint->isWritePending());
    ASSERT_TRUE(waitFor([&] { return !setPoint->isWritePending(); }, 15000));
    const auto messages = scripted.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.startsWith("'numericVariable' could not write Channel0.Device1.R5:\r\n"))
        << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].style, unsigned(MB_OK | MB_ICONSTOP));
}

INSTANTIATE_TEST_SUITE_P(Modbus, StalledModbusWrite, testing::Values(PLC_PROTOCOL_MODBUS_TCP_CLASS1),
                         [](const testing::TestParamInfo<int>&) { return "ModbusTcp"; });

// The page of the real-window test (xvfb_stalled_write.sh): run this test binary with
// HMIKORVO_WRITE_STALLED_PAGE=<path>, HMIKORVO_STALLED_PORT and HMIKORVO_STALLED_PROTOCOL. A
// set point that fills the top of the page, so a click finds it, and a clock far below it.
TEST(StalledWritePage, Generate)
{
    const QString target = qEnvironmentVariable("HMIKORVO_WRITE_STALLED_PAGE");
    if (target.isEmpty())
        GTEST_SKIP() << "HMIKORVO_WRITE_STALLED_PAGE names the file to write";
    QTemporaryDir dir;
    TScriptedInteraction scripted;
    TDesignerWindow w({}, dir.filePath("s.ini").toStdString());
    TPanelPage& page = *w.page();
    page.setPageSize(640, 480);
    setTcpChannel(page, 0, "127.0.0.1", qEnvironmentVariableIntValue("HMIKORVO_STALLED_PORT"),
                  qEnvironmentVariableIntValue("HMIKORVO_STALLED_PROTOCOL"));
    TNumericVariable* setPoint = addNumeric(page, 0, 0, 5);
    setPoint->setName("setPoint");
    TNumericFields f = setPoint->numericFields();
    f.allowChange = true;
    setPoint->setNumericFields(f);
    TTextFields text = setPoint->fields();
    text.fit = false;
    setPoint->setFields(text);
    setPoint->setPageRect(QRect(0, 0, 600, 200));
    new TTimeObject(&page, 0, 400);
    scripted.answerFile(target);
    ASSERT_TRUE(w.saveAs());
}

}  // namespace
