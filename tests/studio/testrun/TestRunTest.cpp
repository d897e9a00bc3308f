// Test run against the recording server module: the start checks and questions, the calls the
// servers receive in their order, the "COM error" box, the hand-over and the stop.
#include "RecordingServer.h"
#include "TestRunSupport.h"

#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TToolbar.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/testrun/TServerTable.h"
#include "studio/testrun/TTestRun.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

using namespace TestRunSupport;

// Loads the recording module into the test process and keeps its shared record for all tests. A
// library is loaded only once per process, so the servers created from the same path write to the
// record the tests read.
RecordingServer::Shared& recorder()
{
    static RecordingServer::Shared* shared = [] {
        void* module = dlopen(RECORDING_MODULE, RTLD_NOW | RTLD_LOCAL);
        // RTLD_LOCAL keeps the module's symbols out of the global lookup, so the function is
        // fetched by name through the handle.
        auto entry = reinterpret_cast<RecordingServer::Shared* (*)()>(dlsym(module, "recordingServerShared"));
        return entry();
    }();
    return *shared;
}

std::vector<std::string> recordedCalls()
{
    // The calls are copied under the lock, so callers can go through them while the servers keep
    // recording.
    std::lock_guard<std::mutex> guard(recorder().lock);
    return recorder().calls;
}

// The recorded calls whose name is one of the given ones, in order.
std::vector<std::string> callsNamed(std::initializer_list<const char*> names)
{
    // A name matches alone or followed by a space: "start" takes "start" and "start 0", but not a
    // longer name that begins the same way.
    std::vector<std::string> out;
    for (const std::string& call : recordedCalls())
        for (const char* name : names)
            if (call.rfind(std::string(name) + " ", 0) == 0 || call == name)
                out.push_back(call);
    return out;
}

// Runs each test on a page of its own, against a recorder that outlives the test and is therefore
// reset in SetUp. TearDown ends the run, so the servers of one test cannot reach the next.
class TestRun : public testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(400, 400);
        owner.show();
        // Registered for every test, because one of them removes the registration and points it to
        // a file that does not exist.
        registerServerModule(RECORDING_MODULE);
        std::lock_guard<std::mutex> guard(recorder().lock);
        // The tests change these values, for example to refuse writes or to make creation fail, so
        // all of them return to a server that works.
        recorder().calls.clear();
        recorder().values.clear();
        recorder().valid = true;
        recorder().writeResult = 1;
        recorder().postNoticeOnStart = true;
        recorder().createResults.clear();
    }
    void TearDown() override
    {
        // Also called when the start was refused or the test has stopped the run itself, so
        // stopping a page in designer mode has to do no harm.
        TTestRun::stop(page);
        EXPECT_TRUE(TServerTable::instance().isEmpty());
    }
    // A page the channel check accepts, one Numeric variable on channel 0.
    TNumericVariable* standardPage()
    {
        setTcpChannel(page, 0, "127.0.0.1", 502);
        return addNumeric(page, 10, 10, 7);
    }

    TScriptedInteraction scripted;
    QWidget owner;
    // Declared after owner, its parent, and so destroyed before it. In the other order owner would
    // delete a child that is not on the heap.
    TPanelPage page{&owner};
    TDeviceSettings settings;
};

TEST_F(TestRun, ChannelChecksRefuseInOrderWithTheirTexts)
{
    struct Case {
        const char* label;
        std::function<void(TCommParams&)> set;
        const char* text;  // after the channel line; empty: the channel passes
    };
    // The complete TCP/IP channel that passes. The refused cases apply it and then spoil one
    // thing, so a single text is expected from each.
    const auto tcp = [](TCommParams& c) {
        c.connectionType = PLC_LINK_TCPIP;
        c.ipAddress = "plc";
        c.protocol = 4;
        c.deviceId = 1;
        c.specifiedMask = TCommParams::specConnectionType | TCommParams::specIpAddress |
                          TCommParams::specPortNumber | TCommParams::specProtocol | TCommParams::specDeviceId;
    };
    // Starts from the TCP/IP channel and trades the address and port ticks for the MAC address, so
    // its passing case shows that Bluetooth needs neither of the two.
    const auto bluetooth = [tcp](TCommParams& c) {
        tcp(c);
        c.connectionType = PLC_LINK_BLUETOOTH;
        c.macAddress = "00:11:22:33:44:55";
        c.specifiedMask = (c.specifiedMask & ~(TCommParams::specIpAddress | TCommParams::specPortNumber)) |
                          TCommParams::specMacAddress;
    };
    // Device ID 256 is one above the range. Protocol 8 passes without the device ID tick, while
    // the same channel with protocol 4 is refused.
    const Case cases[] = {
        {"nothing ticked", [](TCommParams&) {},
         "Connection type not specified in the communication parameters, tick the checkbox."},
        {"UDP", [tcp](TCommParams& c) { tcp(c); c.connectionType = PLC_LINK_UDPIP; },
         "The choosen connection type is not supported in Test run mode, use WiFi (tcp/ip)."},
        {"host unticked", [tcp](TCommParams& c) { tcp(c); c.specifiedMask &= ~TCommParams::specIpAddress; },
         "IP-address/host name not specified in the communication parameters, tick the checkbox."},
        {"host blank", [tcp](TCommParams& c) { tcp(c); c.ipAddress.clear(); }, "IP-address/host name must not be blank."},
        {"port unticked", [tcp](TCommParams& c) { tcp(c); c.specifiedMask &= ~TCommParams::specPortNumber; },
         "Port number not specified in the communication parameters, tick the checkbox."},
        {"MAC unticked", [bluetooth](TCommParams& c) { bluetooth(c); c.specifiedMask &= ~TCommParams::specMacAddress; },
         "Connection type is selected as Bluetooth.\r\nMAC-address for Bluetooth device not specified in the "
         "communication parameters, tick the checkbox."},
        {"MAC blank", [bluetooth](TCommParams& c) { bluetooth(c); c.macAddress.clear(); },
         "Connection type is selected as Bluetooth.\r\nMAC-address for Bluetooth device must not be blank."},
        {"protocol unticked", [tcp](TCommParams& c) { tcp(c); c.specifiedMask &= ~TCommParams::specProtocol; },
         "Protocol not specified in the communication parameters, tick the checkbox."},
        {"protocol 2", [tcp](TCommParams& c) { tcp(c); c.protocol = 2; },
         "The choosen protocol is not supported in Test run mode."},
        {"device unticked", [tcp](TCommParams& c) { tcp(c); c.specifiedMask &= ~TCommParams::specDeviceId; },
         "Device ID not specified in the communication parameters, tick the checkbox."},
        {"device 256", [tcp](TCommParams& c) { tcp(c); c.deviceId = 256; },
         "Enter Device ID within the range [1,255]. Typical value = 1."},
        {"S7 needs no device ID", [tcp](TCommParams& c) { tcp(c); c.protocol = 8; c.specifiedMask &= ~TCommParams::specDeviceId; }, ""},
        {"Bluetooth passes", bluetooth, ""},
        {"TCP passes", tcp, ""},
    };
    // The last argument puts the object on channel 3, which makes that channel the only one
    // checked.
    addNumeric(page, 0, 0, 1, 0, 3);
    for (const Case& c : cases) {
        TCommParams& params = page.commParams(3);
        // Back to the defaults first, so nothing from the previous case remains in the record.
        params.setDefaults();
        c.set(params);
        // A refusal is the channel line followed by the text of the case; a channel that passes
        // yields an empty string, without the channel line.
        const std::string expected = *c.text ? std::string("Channel 3 is used by at least one (1) object.\r\n") + c.text : "";
        EXPECT_EQ(TTestRun::channelCheckText(page).toStdString(), expected) << c.label;
    }

    // A refusal is shown with the stop icon and leaves the page in designer mode; channels no
    // object uses are not checked.
    page.commParams(3).setDefaults();
    EXPECT_FALSE(TTestRun::start(page, settings));
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].caption, "HMI Korvo Studio");
    EXPECT_EQ(scripted.messages()[0].style, unsigned(MB_OK | MB_ICONSTOP));
    EXPECT_TRUE(scripted.messages()[0].text.startsWith("Channel 3 is used"));
    EXPECT_EQ(page.mode(), TPanelPage::DesignerMode);
    // The checks come before any server is created, so a refused start leaves no call behind.
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(TestRun, AreaQuestionNamesAreaAndProtocolAndNoEndsTheStart)
{
    setTcpChannel(page, 0, "127.0.0.1", 102, 8);
    // This object comes first on the page, so a question about its area would be asked before the
    // one expected below.
    TNumericVariable* local = addNumeric(page, 0, 30, 4);
    TNumericFields f = local->numericFields();
    f.area = PLC_AREA_LOCAL;  // never asked about
    local->setNumericFields(f);
    addNumeric(page, 0, 0, 1);  // Register on S7
    scripted.answer(IDNO);
    EXPECT_FALSE(TTestRun::start(page, settings));
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].text.toStdString(),
              "Object of type 'Numeric variable' on channel 0 is using the variable area 'Register' not supported by "
              "the selected communication protocol 'Siemens S7 Communication (ISO-on-TCP)' for the channel.\r\n\r\n"
              "Start Test run anyway?");
    EXPECT_EQ(scripted.messages()[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_TRUE(recordedCalls().empty());

    scripted.clear();
    scripted.answer(IDYES);
    // The earlier No left nothing behind that prevents a new start. With Yes the run begins after
    // a single question, though two objects use the channel.
    EXPECT_TRUE(TTestRun::start(page, settings));
    EXPECT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(page.mode(), TPanelPage::TestRunMode);
}

TEST_F(TestRun, UnsavedChangesAndScriptErrorsEndTheStart)
{
    TNumericVariable* object = standardPage();
    page.setModified();
    scripted.answer(IDNO);
    EXPECT_FALSE(TTestRun::start(page, settings));
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].text,
              "The panel (page) is modified. Do you want to start \"Test run\" mode without saving changes?");

    // Clears the modified state, so the second start gets past the save question and only the
    // script can stop it.
    page.setModified(false);
    // The assignment has no right-hand side. The message has to give the error and the object that
    // holds the script.
    object->setScript("$ intValue = ;");
    scripted.clear();
    EXPECT_FALSE(TTestRun::start(page, settings));
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_TRUE(scripted.messages()[0].text.contains("Error 42")) << scripted.messages()[0].text.toStdString();
    EXPECT_TRUE(scripted.messages()[0].text.contains("numericVariable"));
    EXPECT_EQ(page.mode(), TPanelPage::DesignerMode);
    EXPECT_TRUE(recordedCalls().empty());
}

TEST_F(TestRun, ServersGetTheirCallsInOrderAndTheHandOverFollowsTheNotice)
{
    standardPage();
    TCommParams& c = page.commParams(0);
    // The connection fields get recognisable values, so an argument passed in the wrong place
    // shows in the recorded line.
    c.pollInterval = 250;
    c.macAddress = "mac";
    c.lifeBitAddress = "R100";
    c.lifeBitEnabled = true;
    c.wordSwap = true;
    c.s7Rack = 1;
    c.s7Slot = 3;
    c.s7DefaultDatablock = 9;
    page.commParams(5).connectionType = PLC_LINK_BLUETOOTH;  // unused, but it has a link: it gets a server
    settings.modbusMaxBlockSize = 40;
    settings.useModbusFC06 = true;
    settings.alwaysReadFullBytes = false;

    ASSERT_TRUE(TTestRun::start(page, settings));
    EXPECT_EQ(page.mode(), TPanelPage::TestRunMode);
    // Both servers are created before either is checked, and both are checked before either
    // starts. The mask 0x307 has five bits set, for the five rows setTcpChannel() ticks; values
    // such as the MAC address, slot 3 and interval 250 are passed on although their rows are not
    // ticked. Channel 5 goes through with mask 0x0, because no object uses it and its parameters
    // are not checked.
    EXPECT_EQ(callsNamed({"createDB", "checkConnection_2023q1", "start"}),
              (std::vector<std::string>{
                  "createDB", "createDB",
                  "checkConnection_2023q1 2 '127.0.0.1' 502 'mac' 0 0 4 1 9 1 'R100' 0 1 250 1 3 0x307 null null 0 hwnd",
                  "checkConnection_2023q1 1 '' 0 '' 0 0 0 0 0 0 '' 0 0 0 0 2 0x0 null null 5 hwnd",
                  "start 0", "start 5"}));
    // start() returns before the settings and variables are handed over. That follows the server's
    // notice, which arrives through the event loop, so the test has to process events here.
    ASSERT_TRUE(waitFor([] { return !callsNamed({"pollStart"}).empty(); }));
    // Gives the second server time for its hand-over too. The result is ignored, since the order
    // is checked on the first server alone.
    waitFor([] { return callsNamed({"pollStart"}).size() == 2; }, 500);
    const auto handOver = callsNamed({"setPollInterval", "setAlwaysReadFullBytes", "pollAddIntegerVariable",
                                      "setModbusMaxBlockSize", "setModbusOptimizerState", "setEnableFC06State",
                                      "setDisconnectOnRxTimeout", "pollStart"});
    // Guards the begin() + 8 below, which would run past the end of a shorter list.
    ASSERT_GE(handOver.size(), 8u);
    // The first eight calls are one server's complete hand-over: the settings and the variable at
    // address 7 come first and pollStart last, so polling begins with everything in place.
    EXPECT_EQ(std::vector<std::string>(handOver.begin(), handOver.begin() + 8),
              (std::vector<std::string>{"setPollInterval 250", "setAlwaysReadFullBytes 0",
                                        "pollAddIntegerVariable 5 0 7 0", "setModbusMaxBlockSize 40",
                                        "setModbusOptimizerState 1", "setEnableFC06State 1",
                                        "setDisconnectOnRxTimeout 1", "pollStart"}));
    // The object on channel 0 registers only with channel 0's server.
    EXPECT_EQ(callsNamed({"pollAddIntegerVariable"}).size(), 1u);

    {
        // The servers are still running, so clearing needs the lock. The block releases it before
        // stop(), whose calls are recorded too and could otherwise wait for it.
        std::lock_guard<std::mutex> guard(recorder().lock);
        recorder().calls.clear();
    }
    TTestRun::stop(page);
    EXPECT_EQ(page.mode(), TPanelPage::DesignerMode);
    // Stopping goes step by step over both servers, not server by server: both are stopped, then
    // both asked to shut down, then both completed, and only then released in channel order.
    EXPECT_EQ(recordedCalls(), (std::vector<std::string>{"stop", "stop", "requestFinalShutdownComm",
                                                         "requestFinalShutdownComm", "completeFinalShutdownComm",
                                                         "completeFinalShutdownComm", "release 0", "release 5"}));
    EXPECT_TRUE(TServerTable::instance().isEmpty());
    EXPECT_EQ(page.serverForChannel(0), nullptr);
    // No server object is left, so every reference taken during the run was given back.
    EXPECT_EQ(recorder().liveObjects, 0);
}

TEST_F(TestRun, ComErrorListsEveryFailedChannelAndTheOthersRun)
{
    standardPage();
    page.commParams(2).connectionType = PLC_LINK_TCPIP;
    page.commParams(6).connectionType = PLC_LINK_BLUETOOTH;
    // The results are used in the order of creation, which follows the channels: 0 succeeds, 2
    // gets 0x80004005 and 6 gets 0x8007000E.
    recorder().createResults = {S_OK, static_cast<HRESULT>(0x80004005u), static_cast<HRESULT>(0x8007000Eu)};
    // One working server is enough for the start to succeed. The failures are gathered into a
    // single box with a line for each channel.
    ASSERT_TRUE(TTestRun::start(page, settings));
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].caption, "COM error");
    EXPECT_EQ(scripted.messages()[0].text, "Channel 2 error: 0x80004005\nChannel 6 error: 0x8007000E\n");
    EXPECT_EQ(scripted.beeps(), 1);
    EXPECT_NE(page.serverForChannel(0), nullptr);
    EXPECT_EQ(page.serverForChannel(2), nullptr);
    EXPECT_EQ(callsNamed({"start"}), std::vector<std::string>{"start 0"});
}

TEST_F(TestRun, MissingServerComponentIsReportedAndThePageStaysInTheDesigner)
{
    standardPage();
    page.commParams(4).connectionType = PLC_LINK_TCPIP;
    // An empty path removes the registration, so creation fails on both channels. With no server
    // at all the start is refused, unlike a failure on only some channels.
    registerServerModule("");
    EXPECT_FALSE(TTestRun::start(page, settings));
    EXPECT_EQ(page.mode(), TPanelPage::DesignerMode);
    ASSERT_EQ(scripted.messages().size(), 1u);
    const QString text = scripted.messages()[0].text;
    EXPECT_EQ(scripted.messages()[0].caption, "COM error");
    // Only the beginning is compared, because advice on registering the component follows the
    // channel lines.
    EXPECT_TRUE(text.startsWith("Channel 0 error: 0x80040154\nChannel 4 error: 0x80040154\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("not registered")) << text.toStdString();
    EXPECT_TRUE(text.contains("regsvr -i:user")) << text.toStdString();

    // Here the class is registered but its file cannot be loaded, which gives a different code
    // from the missing registration above.
    registerServerModule("/nonexistent/libNothing.so");
    scripted.clear();
    EXPECT_FALSE(TTestRun::start(page, settings));
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_TRUE(scripted.messages()[0].text.startsWith("Channel 0 error: 0x800401F8\n"));
}

TEST_F(TestRun, NumericVariableShowsTheServerValueAndStarsWhileInvalid)
{
    TNumericVariable* hex = standardPage();
    TNumericFields f = hex->numericFields();
    f.format = 7;
    f.number.hexFlags = 3;
    hex->setNumericFields(f);
    // A second object on the same register, in another format and with a script that hides it, so
    // one server value serves both the display and the script checks.
    TNumericVariable* hidden = addNumeric(page, 10, 40, 7, 1);
    hidden->setScript("$ show = 0;");
    {
        std::lock_guard<std::mutex> guard(recorder().lock);
        recorder().values[{5, 0, 7}] = 0xFFF6;
        recorder().valid = false;
    }
    ASSERT_TRUE(TTestRun::start(page, settings));
    // Runs the cycle directly instead of waiting for the page's timer, so each check follows
    // exactly one cycle.
    page.runScriptCycle();
    EXPECT_EQ(hex->fields().text, "**");
    // Invalid values do not run the script.
    EXPECT_FALSE(hidden->isHidden());
    recorder().valid = true;
    page.runScriptCycle();
    EXPECT_EQ(hex->fields().text, "0xFFF6");
    // The register holds 0xFFF6, or 65526. Read as a signed 16-bit number that is 65526 - 65536 =
    // -10.
    EXPECT_EQ(hidden->fields().text, "-10");
    EXPECT_TRUE(hidden->isHidden());
    recorder().valid = false;
    page.runScriptCycle();
    // Once the value turns invalid again, the stars replace the last good one, which would
    // otherwise look current.
    EXPECT_EQ(hex->fields().text, "**");

    // Stopping shows what a script hid; the designer renders offline again.
    TTestRun::stop(page);
    EXPECT_FALSE(hidden->isHidden());
    page.runScriptCycle();
    // Without a server the object shows zero in its own format, and not the last value from the
    // run.
    EXPECT_EQ(hex->fields().text, "0x0000");
}

TEST_F(TestRun, ChangeValueWritesThroughTheServerAndShowsARefusal)
{
    TNumericVariable* object = standardPage();
    TNumericFields f = object->numericFields();
    f.allowChange = true;
    object->setNumericFields(f);
    ASSERT_TRUE(TTestRun::start(page, settings));
    page.runScriptCycle();

    // A click opens the dialog with its entry focused; typed text and Enter write it.
    bool seen = false;
    // mouseClick() does not return while the dialog is open, so the steps are queued before the
    // click and run in the dialog's event loop.
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        seen = true;
        auto* edit = dialog->findChild<QLineEdit*>("valueEdit");
        EXPECT_EQ(dialog->focusWidget(), edit);
        EXPECT_EQ(dialog->windowTitle(), "Change value");
        EXPECT_EQ(dialog->findChild<QLabel*>("designationLabel")->text(), "Channel0.D5.0.16.7.0");
        EXPECT_EQ(dialog->findChild<QLabel*>("typeLabel")->text(), "Unsigned 16-bit");
        edit->setText("65535");
        // Return accepts the entry and closes the dialog, which lets the mouseClick() below
        // return.
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(object, Qt::LeftButton);
    // Set only after the timer has found a modal dialog, so a click that opens nothing fails here.
    EXPECT_TRUE(seen);
    // The write goes on after the dialog has closed, so the recorded call can be checked only when
    // it is no longer pending.
    ASSERT_TRUE(waitFor([&] { return !object->isWritePending(); }));
    // 65535 is the largest unsigned 16-bit value and reaches the server unchanged, not as -1,
    // although the call is named writeInt16.
    EXPECT_EQ(callsNamed({"writeInt16"}), std::vector<std::string>{"writeInt16 5 0 7 65535 0"});

    // A refused write says which object, which variable and why, once the server answered.
    recorder().writeResult = 0;
    QTimer::singleShot(0, [] {
        auto* edit = QApplication::activeModalWidget()->findChild<QLineEdit*>("valueEdit");
        edit->setText("12");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    object->showChangeValueDialog();
    ASSERT_TRUE(waitFor([&] { return !object->isWritePending(); }));
    // The successful write before showed no message, so the only one here comes from the refusal.
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].text,
              "'numericVariable' could not write Channel0.D5.0.16.7.0:\r\nWrite refused by the PLC");
}

TEST_F(TestRun, TheWindowStartsAndStopsByMenuToolbarAndOtherCommands)
{
    QTemporaryDir dir;
    TDesignerWindow window({}, dir.filePath("Vireton.ini").toStdString());
    window.show();
    // This reference is good only until New replaces the page, so the last part of the test asks
    // the window for its page instead.
    TPanelPage& p = *window.page();
    setTcpChannel(p, 0, "127.0.0.1", 502);
    addNumeric(p, 10, 10, 7);
    QAction* testRun = window.action(TDesignerCommand::testRun);
    testRun->trigger();
    EXPECT_EQ(p.mode(), TPanelPage::TestRunMode);
    EXPECT_TRUE(testRun->isChecked());
    // The same action stops a run that is active, and its check mark follows the page's mode in
    // both directions.
    testRun->trigger();
    EXPECT_EQ(p.mode(), TPanelPage::DesignerMode);
    EXPECT_FALSE(testRun->isChecked());
    EXPECT_TRUE(TServerTable::instance().isEmpty());

    // The toolbar button starts it; any other command stops it before acting.
    QTest::mouseClick(window.toolbar(), Qt::LeftButton, {}, window.toolbar()->buttonRect(TDesignerCommand::testRun).center());
    EXPECT_EQ(p.mode(), TPanelPage::TestRunMode);
    // The command must not get lost in the stop: the run ends and the designations are switched on
    // as well.
    window.runCommand(TDesignerCommand::variableDesignations);
    EXPECT_EQ(p.mode(), TPanelPage::DesignerMode);
    EXPECT_TRUE(p.showVariableDesignations());
    EXPECT_TRUE(TServerTable::instance().isEmpty());

    // New discards the page and stops the run with it.
    window.runCommand(TDesignerCommand::testRun);
    EXPECT_EQ(window.page()->mode(), TPanelPage::TestRunMode);
    window.newPage();
    // The old page is gone by now, so the empty server table is what shows that its run was
    // stopped.
    EXPECT_TRUE(TServerTable::instance().isEmpty());
}

}  // namespace
