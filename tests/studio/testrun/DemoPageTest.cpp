// examples/demo.vtn is made by this program: run this test binary with
// HMIKORVO_WRITE_DEMO=<path> to write it again (HMIKORVO_DEMO_PORT=<port> for another port).
#include "DemoPage.h"
#include "TestRunSupport.h"

#include "modbus/ModbusSimulator.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "studio/designer/TDesignerWindow.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/led/TLedObject.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace TestRunSupport;

class DemoPageTest : public testing::Test {
protected:
    std::string settings() const { return dir.filePath("s.ini").toStdString(); }
    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(DemoPageTest, Generate)
{
    const QString target = qEnvironmentVariable("HMIKORVO_WRITE_DEMO");
    if (target.isEmpty())
        GTEST_SKIP() << "HMIKORVO_WRITE_DEMO names the file to write";
    TDesignerWindow w({}, settings());
    DemoPage::build(*w.page());
    // A test of the real window points the page at a simulator on a free port.
    if (const int port = qEnvironmentVariableIntValue("HMIKORVO_DEMO_PORT"))
        w.page()->commParams(0).portNumber = std::uint16_t(port);
    scripted.answerFile(target);
    ASSERT_TRUE(w.saveAs());
}

TEST_F(DemoPageTest, CommittedPageShowsChangingValuesFromTheSimulator)
{
    registerServerModule(KORVO_MODULE_PATH);
    const QString demo = qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/demo.vtn");
    TDesignerWindow w({demo}, settings());
    TPanelPage& page = *w.page();
    ASSERT_EQ(w.windowTitle(), "HMI Korvo Studio - demo");
    const TCommParams& channel = page.commParams(0);
    EXPECT_EQ(channel.ipAddress, "127.0.0.1");
    EXPECT_EQ(channel.portNumber, DemoPage::simulatorPort);
    EXPECT_EQ(channel.protocol, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    auto* counter = qobject_cast<TNumericVariable*>(page.findObjectByName("counter"));
    auto* setPoint = qobject_cast<TNumericVariable*>(page.findObjectByName("setPoint"));
    auto* lamp = qobject_cast<TLedObject*>(page.findObjectByName("lamp"));
    ASSERT_TRUE(counter && setPoint && lamp);
    EXPECT_TRUE(setPoint->canChangeValue());

    // The fixed port may be taken on a test machine: the simulator gets a free one.
    ModbusSimulator sim;
    ASSERT_TRUE(sim.start("127.0.0.1", 0));
    page.commParams(0).portNumber = std::uint16_t(sim.port());
    w.runCommand(TDesignerCommand::testRun);
    ASSERT_EQ(page.mode(), TPanelPage::TestRunMode);
    ASSERT_TRUE(waitFor([&] { return counter->isValid(); }, 10000));
    const std::string first = counter->fields().text;
    EXPECT_TRUE(waitFor([&] { return counter->fields().text != first; }, 5000)) << first;
    // The simulator's coil 0 goes on and off every second: the lamp shows both colours.
    EXPECT_TRUE(waitFor([&] { return lamp->state() == TLedObject::GreenState; }, 5000)) << lamp->state();
    EXPECT_TRUE(waitFor([&] { return lamp->state() == TLedObject::RedState; }, 5000)) << lamp->state();
    const TValueFormat::Entry entry = setPoint->checkEntry("77");
    ASSERT_TRUE(entry.accepted);
    setPoint->writeEntry(entry);
    EXPECT_TRUE(waitFor([&] { return sim.registerValue(2) == 77; }));
}

}  // namespace
