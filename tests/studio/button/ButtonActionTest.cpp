// The Button's actions in test run against a libmodbus server: what reaches the PLC for each
// action on mouse and function key, refused actions, failed writes, polling and the notices.
#include "ButtonTestPage.h"
#include "ModbusPeerProcess.h"
#include "PlcServerChannel.h"

#include "studio/designer/TDesignerWindow.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/button/TButtonActions.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TButtonActions;
using Kind = TScriptedInteraction::Kind;

// Buttons use the output area for their bits and the default area for their 16-bit registers. The
// peer logs a bit write as a line starting with 5 and a register write as one starting with 16,
// the Modbus function codes, with address and value at the end.
constexpr int coils = PLC_AREA_OUTPUT;
constexpr int holding = PLC_AREA_DEFAULT;
// The peer holds (3a + 1) in register a: 0x1234 in register 1553.
constexpr int reg1234 = 1553;

// Sets the action and area only and leaves the other fields at their defaults. Bit actions can
// rely on the default area, while word and byte actions must pass holding.
TButtonFields fieldsFor(int action, int area = coils)
{
    TButtonFields f;
    f.action = std::uint16_t(action);
    f.area = area;
    return f;
}

TButtonFields bitFields(int action, int address)
{
    TButtonFields f = fieldsFor(action);
    f.bitAddress = std::uint16_t(address);
    return f;
}

TButtonFields wordFields(int action, int reg, int value)
{
    TButtonFields f = fieldsFor(action, holding);
    f.reg = std::uint16_t(reg);
    f.value = std::uint16_t(value);
    return f;
}

// One peer and one channel serve the whole suite, while each test gets its own page. The peer's
// write log and its changed coils therefore carry over from test to test. Tests count writes from
// a size taken beforehand, and each writes to coils of its own; the lamp test reads coils 3, 4 and
// 5, which no other test writes.
class ButtonActions : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The peer has to run first, because the channel's options take the port it reports.
        peer = new ModbusPeerProcess(ModbusPeerProcess::libmodbusServer());
        ASSERT_NE(peer->port(), 0);
        PlcServerChannel::Options o;
        o.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
        o.port = peer->port();
        channel = new PlcServerChannel(o);
        ASSERT_TRUE(channel->ready());
        // Writes need a connected driver: one polled value shows that it is.
        (*channel)->pollAddIntegerVariable(holding, 0, 0, 0);
        (*channel)->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([] { return channel->validInt16(holding, 0, 0); }));
    }

    static void TearDownTestSuite()
    {
        // Reverse order of the setup: the channel goes while its peer still exists.
        delete channel;
        delete peer;
    }

    ButtonActions()
    {
        // The page gets a plain pointer to the shared channel's server, attached before test run
        // starts. The channel outlives each fixture, so the destructor detaches the server instead
        // of deleting it.
        server = channel->operator->();
        t.page->setServerForChannel(0, server);
        t.page->setMode(TPanelPage::TestRunMode);
    }

    ~ButtonActions() override
    {
        // Ends the run while the server is still attached, then detaches it: the constructor's
        // steps in reverse.
        t.page->setMode(TPanelPage::DesignerMode);
        t.page->setServerForChannel(0, nullptr);
    }

    // Registers every Button's variables and waits until the given register or bit is polled.
    void pollUntilValid(std::function<bool()> valid)
    {
        // Only objects already on the page are registered, so a test must create its Buttons
        // before calling this.
        for (TPanelObject* o : t.page->objects())
            o->registerPolling(0, server);
        server->pollStart();
        // A timeout fails the test but returns only from this helper; the caller's next lines
        // still run.
        ASSERT_TRUE(PlcServerChannel::waitUntil(valid));
    }

    void click(TButtonObject* b)
    {
        QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Waits for the write line and checks that it is the only new one.
    void expectOnlyWrite(std::size_t before, const std::string& line)
    {
        // The wait looks only at lines from index before onwards, so an equal line of an earlier
        // step cannot satisfy it. The count must then be exactly before + 1, which also catches an
        // extra write logged ahead of the expected one. The caller has to take before ahead of the
        // action that writes.
        EXPECT_TRUE(peer->waitForWrite(line, 3000, before)) << line;
        const auto writes = peer->writes();
        // Stops here on a wrong count, so back() is never called on an empty list.
        ASSERT_EQ(writes.size(), before + 1) << line;
        EXPECT_EQ(writes.back(), line);
    }

    static ModbusPeerProcess* peer;
    static PlcServerChannel* channel;
    IDatabaseServer* server = nullptr;
    // Declared before the page, hence constructed before it and destroyed after it: it is in place
    // for the page's whole life.
    TScriptedInteraction scripted;
    ButtonTestPage t;
};

ModbusPeerProcess* ButtonActions::peer = nullptr;
PlcServerChannel* ButtonActions::channel = nullptr;

TEST_F(ButtonActions, EachWritingActionReachesThePlcOnPressOrRelease)
{
    // One row per action, with the log line expected from the mouse press and the one expected
    // from the release. Example for the word rows: register 1553 holds 0x1234, so AND 0x00FF gives
    // 0x0034 = 52, OR 0x000F gives 0x123F = 4671, XOR 0xFFFF gives 0xEDCB = 60875, and AND NOT
    // 0x00F0 gives 0x1204 = 4612.
    struct Case {
        const char* name;
        TButtonFields fields;
        std::string onPress, onRelease;  // empty: nothing
    };
    const auto bit = bitFields;
    const auto word = wordFields;
    const Case cases[] = {
        {"set flag (momentary)", bit(SetFlagMomentary, 7), "5 1 7 1", "5 1 7 0"},
        {"set register", word(SetRegister, 30, 4321), "16 1 30 4321", ""},
        // Coil 9 reads 1 (the peer sets every third coil).
        {"toggle flag", bit(ToggleFlag, 9), "", "5 1 9 0"},
        {"set SR flag", bit(SetSrFlag, 10), "", "5 1 10 1"},
        {"reset SR flag", bit(ResetSrFlag, 12), "", "5 1 12 0"},
        {"word AND", word(WordAnd, reg1234, 0x00FF), "16 1 1553 52", ""},
        {"word OR", word(WordOr, reg1234, 0x000F), "16 1 1553 4671", ""},
        {"word XOR", word(WordXor, reg1234, 0xFFFF), "16 1 1553 60875", ""},
        {"word AND NOT", word(WordAndNot, reg1234, 0x00F0), "16 1 1553 4612", ""},
    };
    std::vector<TButtonObject*> buttons;
    for (const Case& c : cases)
        buttons.push_back(t.button(c.fields));
    // Toggling needs a valid bit and the word actions a valid register, so both must have been
    // polled before the first press.
    pollUntilValid([&] { return channel->validInt16(holding, 0, reg1234) && channel->validBoolean(coils, 0, 9); });
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Word actions write from the polled value; each waits for the peer's own pattern again.
        if (c.fields.action >= WordAnd) {
            // The restored value is in the peer's log before it is in the polled data. Without
            // this wait the OR case could still see the AND result 52 and write 52 | 15 = 63
            // instead of 4671.
            ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->readRegister(holding, 0, reg1234) == 0x1234; }))
                << c.name;
        }
        std::size_t before = peer->writes().size();
        QTest::mousePress(buttons[i], Qt::LeftButton, {}, QPoint(5, 5));
        if (!c.onPress.empty()) {
            expectOnlyWrite(before, c.onPress);
            // The press has added a line, so the count is taken again; otherwise the release would
            // be checked against a count that is one too low.
            before = peer->writes().size();
        }
        QTest::mouseRelease(buttons[i], Qt::LeftButton, {}, QPoint(5, 5));
        if (!c.onRelease.empty())
            expectOnlyWrite(before, c.onRelease);
        // The comparison relies on the word actions having the highest action numbers in this
        // table.
        if (c.fields.action >= WordAnd) {
            // Put the pattern back for the next case, and see it logged before that case counts.
            before = peer->writes().size();
            ASSERT_TRUE(channel->writeInt16(holding, 0, reg1234, 0x1234)) << c.name;
            ASSERT_TRUE(peer->waitForWrite("16 1 1553 4660", 3000, before)) << c.name;
        }
    }
    // Successful writes must not bring up a message.
    EXPECT_TRUE(scripted.messages().empty());
}

TEST_F(ButtonActions, ActionsThatAreNotAvailableShowTheirMessageOnlyOnPress)
{
    for (int action : {ChangePanel, OpenTerminal, Exit, ShowOptionsMenu}) {
        // Calls pile up in the recorder, so each action starts from an empty one.
        scripted.clear();
        const std::size_t before = peer->writes().size();
        click(t.button(fieldsFor(action)));
        const auto messages = scripted.messages();
        // The click includes press and release, so a single message shows that the release adds
        // none.
        ASSERT_EQ(messages.size(), 1u) << action;
        EXPECT_EQ(messages[0].text, QStringLiteral("The action \"%1\" is not available in test mode.")
                                        .arg(QString::fromLatin1(name(action))));
        EXPECT_EQ(messages[0].caption, QStringLiteral("HMI Korvo Studio"));
        // The mask 0xF0 keeps only the icon bits of the message box style, so the button bits do
        // not matter here.
        EXPECT_EQ(messages[0].style & 0xF0u, unsigned(MB_ICONEXCLAMATION));
        // The message is the only interaction: no beep goes with it.
        EXPECT_EQ(scripted.calls().size(), 1u);
        EXPECT_EQ(peer->writes().size(), before);
    }
}

TEST_F(ButtonActions, NoneAndSynchronDataTransferDoNothing)
{
    for (int action : {None, SynchronDataTransfer}) {
        TButtonFields f = bitFields(action, 44);
        f.numberArgument = 3;
        click(t.button(f));
    }
    EXPECT_TRUE(scripted.calls().empty());
    // Had they written, it would stand before this write.
    const std::size_t before = peer->writes().size();
    // Coil 45 differs from the Buttons' coil 44, so a line written by one of them cannot pass for
    // this one.
    channel->writeBoolean(coils, 0, 45, true);
    expectOnlyWrite(before, "5 1 45 1");
}

TEST_F(ButtonActions, RefusedWriteShowsTheServerTextAndWordActionsWaitForAValidRegister)
{
    // The Modbus protocol has no byte writes: the server refuses and says why.
    TButtonFields f = fieldsFor(WriteByte, holding);
    f.reg = 5;
    f.value = 7;
    TButtonObject* writer = t.button(f);
    click(writer);
    // The refusal comes back after the click has returned. The test thread is also the GUI thread,
    // so the wait has to process events itself for the Button to finish its write.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        QCoreApplication::processEvents();
        return !writer->isWritePending();
    }));
    auto messages = scripted.messages();
    ASSERT_EQ(messages.size(), 1u);
    // The object, its variable, then the server's reason.
    EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral("'button' could not write Channel0.")))
        << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains(QStringLiteral(":\r\nA byte variable can not be written")))
        << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].style & 0xF0u, unsigned(MB_ICONSTOP));
    // A Word OR whose register was never polled writes nothing and says nothing.
    scripted.clear();
    // Silence cannot be waited for, so a write to register 4001 follows the click. Once that line
    // is logged, a count of before + 1 shows that the Word OR wrote nothing ahead of it.
    const std::size_t before = peer->writes().size();
    click(t.button(wordFields(WordOr, 4000, 1)));
    EXPECT_TRUE(scripted.calls().empty());
    channel->writeInt16(holding, 0, 4001, 1);
    EXPECT_TRUE(peer->waitForWrite("16 1 4001 1"));
    EXPECT_EQ(peer->writes().size(), before + 1);
}

TEST_F(ButtonActions, ToggleOfABitThatIsNotValidBeeps)
{
    TButtonFields f = fieldsFor(ToggleFlag);
    f.bitAddress = 900;  // never registered
    click(t.button(f));
    // Without a valid state there is nothing to invert. The click has a press and a release, yet
    // only one beep may sound.
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].kind, Kind::beep);
}

TEST_F(ButtonActions, DoubleClickRunsThePressOnceAndTheReleaseTwice)
{
    TButtonFields f = fieldsFor(ToggleFlag);
    f.bitAddress = 15;  // reads 1
    auto* b = t.button(f);
    // The toggle needs the bit's current state, so it must be valid before the first release.
    pollUntilValid([&] { return channel->validBoolean(coils, 0, 15); });
    const std::size_t before = peer->writes().size();
    // As the window system delivers a double click: press, release, double click, release.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Qt reports the buttons still held after the event, so a release carries NoButton.
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                          down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(b, &event);
    }
    // The second release reads the state the first one wrote and toggles it back.
    ASSERT_TRUE(peer->waitForWrite("5 1 15 1"));
    const auto writes = peer->writes();
    // Toggle writes on release only. Coil 15 starts at 1, so the two releases write 0 and then 1,
    // and two lines in all show that neither press wrote.
    ASSERT_EQ(writes.size(), before + 2);
    EXPECT_EQ(writes[before], "5 1 15 0");
}

TEST_F(ButtonActions, FunctionKeyPressesOnceWhileHeldAndNotWithShift)
{
    TButtonFields f = fieldsFor(SetFlagMomentary);
    f.bitAddress = 20;
    f.functionKey = 0x74;  // F5
    auto* b = t.button(f);
    // A second Button on the next key but with the same bit 20. If it reacted to F5 as well, a
    // second line would appear and expectOnlyWrite would fail.
    TButtonFields other = f;
    other.functionKey = 0x75;
    t.button(other);
    std::size_t before = peer->writes().size();
    t.page->passKeyToButtons(TPanelPage::keyDownMessage, 0x74, 1, false);
    expectOnlyWrite(before, "5 1 20 1");
    EXPECT_TRUE(b->isMomentaryPressed());
    before = peer->writes().size();
    // Auto-repeats of the held key run nothing; the key-up runs the release.
    t.page->passKeyToButtons(TPanelPage::keyDownMessage, 0x74, LPARAM(1) << 30 | 1, false);
    t.page->passKeyToButtons(TPanelPage::keyUpMessage, 0x74, LPARAM(0xC0000001), false);
    expectOnlyWrite(before, "5 1 20 0");
    EXPECT_FALSE(b->isMomentaryPressed());
    before = peer->writes().size();
    t.page->passKeyToButtons(TPanelPage::keyDownMessage, 0x74, 1, true);  // Shift+F5: no press
    // The key-up runs the release even though no press came before it. Its 0 is the only new line,
    // which proves that the Shift press wrote no 1.
    t.page->passKeyToButtons(TPanelPage::keyUpMessage, 0x74, LPARAM(0xC0000001), false);
    expectOnlyWrite(before, "5 1 20 0");
    // Outside test run the keys reach no Button.
    t.page->setMode(TPanelPage::DesignerMode);
    before = peer->writes().size();
    // Pressed in designer mode and released in test run: only the release may write, so a press
    // that got through would show as an extra line.
    t.page->passKeyToButtons(TPanelPage::keyDownMessage, 0x74, 1, false);
    t.page->setMode(TPanelPage::TestRunMode);
    t.page->passKeyToButtons(TPanelPage::keyUpMessage, 0x74, LPARAM(0xC0000001), false);
    expectOnlyWrite(before, "5 1 20 0");
}

TEST_F(ButtonActions, FunctionKeysOfTheWindowReachTheButtonsOfItsRunningPage)
{
    QTemporaryDir dir;
    // The window keeps its settings file in the temporary directory, which is declared first and
    // so is removed only after the window is gone.
    TDesignerWindow window({}, dir.filePath("s.ini").toStdString());
    TPanelPage* page = window.page();
    ASSERT_TRUE(page);
    TButtonFields f = bitFields(SetFlagMomentary, 41);
    f.functionKey = 0x70 + 4;  // F5
    // This page belongs to the window and is not the fixture's, so it needs its own server and
    // mode, and both are undone at the end of the test.
    auto* b = new TButtonObject(page, 10, 10);
    b->setFields(f);
    page->setServerForChannel(0, server);
    page->setMode(TPanelPage::TestRunMode);
    std::size_t before = peer->writes().size();
    // The key goes to the window, not to the page, so the window's own forwarding is tested too.
    QTest::keyPress(&window, Qt::Key_F5);
    expectOnlyWrite(before, "5 1 41 1");
    before = peer->writes().size();
    QTest::keyRelease(&window, Qt::Key_F5);
    expectOnlyWrite(before, "5 1 41 0");
    before = peer->writes().size();
    QTest::keyPress(&window, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyRelease(&window, Qt::Key_F5, Qt::ShiftModifier);
    expectOnlyWrite(before, "5 1 41 0");
    page->setMode(TPanelPage::DesignerMode);
    page->setServerForChannel(0, nullptr);
}

TEST_F(ButtonActions, LampTestAndShowVideoReachEveryObject)
{
    auto* recorder = new TNoticeRecorder(t.page);
    auto* lamp = t.button(fieldsFor(TestLed));
    QTest::mousePress(lamp, Qt::LeftButton, {}, QPoint(5, 5));
    // Notices are read only after settle, here and after each further step.
    ButtonTestPage::settle();
    ASSERT_EQ(recorder->notices.size(), 1u);
    EXPECT_EQ(recorder->notices[0], std::make_pair(UINT(TWindowMessage::LampTest), WPARAM(1)));
    QTest::mouseRelease(lamp, Qt::LeftButton, {}, QPoint(5, 5));
    ButtonTestPage::settle();
    ASSERT_EQ(recorder->notices.size(), 2u);
    EXPECT_EQ(recorder->notices[1], std::make_pair(UINT(TWindowMessage::LampTest), WPARAM(0)));
    click(t.button(fieldsFor(ShowVideo)));
    ButtonTestPage::settle();
    // One more notice for a whole click: showing the video is announced once, unlike the lamp
    // test, which sends 1 on press and 0 on release.
    ASSERT_EQ(recorder->notices.size(), 3u);
    EXPECT_EQ(recorder->notices[2].first, UINT(TWindowMessage::ShowVideo));
}

TEST_F(ButtonActions, ActivateWindowThatIsNotFoundBeeps)
{
    TButtonFields f = fieldsFor(ActivateWindow);
    f.windowTitle = "No window has this title";
    click(t.button(f));
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_EQ(scripted.calls()[0].kind, Kind::beep);
}

TEST_F(ButtonActions, MomentaryFlagStillSetIsClearedWhenTheButtonGoesAway)
{
    TButtonFields f = fieldsFor(SetFlagMomentary);
    f.bitAddress = 33;
    auto* b = t.button(f);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(peer->waitForWrite("5 1 33 1"));
    // No release event was sent and the page is still in test run with its server, so the 0 can
    // only come from the Button's destruction.
    delete b;
    EXPECT_TRUE(peer->waitForWrite("5 1 33 0"));
}

TEST_F(ButtonActions, LampFollowsItsBitAndInvert)
{
    TButtonFields f;
    f.area = coils;
    f.lighted = true;
    f.lampColour = 1;  // red
    f.lampBit = 3;     // reads 1
    auto* lit = t.button(f);
    f.lampBit = 4;     // reads 0
    f.invert = true;
    // The rectangles lie side by side so that each lamp can be probed in the rendered image. The
    // probes at x 170 and 290 are the middles of the second and third: 120 + 50 and 240 + 50, at y
    // 10 + 25.
    auto* inverted = t.button(f, QRect(120, 10, 100, 50));
    f.lampBit = 5;
    f.invert = false;
    auto* dark = t.button(f, QRect(240, 10, 100, 50));
    pollUntilValid([&] { return channel->validBoolean(coils, 0, 5) && channel->validBoolean(coils, 0, 3); });
    for (TPanelObject* o : t.page->objects())
        o->scriptCycle(0, server, TPanelPage::TestRunMode);
    EXPECT_TRUE(lit->isActivated());
    EXPECT_TRUE(inverted->isActivated());
    EXPECT_FALSE(dark->isActivated());
    ButtonTestPage::settle();
    QImage image(t.page->size(), QImage::Format_ARGB32);
    t.page->render(&image);
    EXPECT_EQ(QColor(image.pixel(60, 35)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(109, 35)), QColor(128, 0, 0));
    EXPECT_EQ(QColor(image.pixel(170, 35)), QColor(255, 0, 0));
    // An unlit lamp shows the ordinary button colour, not a darker shade of its red.
    EXPECT_EQ(QColor(image.pixel(290, 35)), dark->palette().color(QPalette::Button));
    // Another channel's cycle changes nothing.
    t.page->setServerForChannel(0, nullptr);
    // The Button belongs to channel 0, so a cycle of channel 1 must leave its lamp lit even though
    // no server is passed.
    lit->scriptCycle(1, nullptr, TPanelPage::TestRunMode);
    EXPECT_TRUE(lit->isActivated());
    lit->scriptCycle(0, nullptr, TPanelPage::TestRunMode);
    EXPECT_FALSE(lit->isActivated());  // without a server the lamp goes dark
    // Back in the designer no lamp shows the last run's state.
    inverted->scriptCycle(0, server, TPanelPage::TestRunMode);
    t.page->setMode(TPanelPage::DesignerMode);
    EXPECT_FALSE(inverted->isActivated());
}

}  // namespace
