// The status bar and the object panel of the designer window.
#include "RecordingServer.h"

#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TDesignerStatus.h"
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TObjectPanel.h"
#include "studio/designer/TPageEditor.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonObject.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/designer/TZoomView.h"
#include "studio/objects/numeric/TNumericVariable.h"
#include "studio/objects/text/TTextObject.h"

#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace TDesignerCommand;

// Fixture with a shown designer window and three objects on its page, created in the order lamp,
// counter, label. Tests rely on that order when they index page->objects() with 0, 1 and 2, and on
// the positions and addresses given here.
class StatusAndPanel : public testing::Test {
protected:
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }

    void SetUp() override
    {
        // The ini file lies in this test's own temporary directory, so no window state carries
        // over from another test.
        window = std::make_unique<TDesignerWindow>(QStringList{}, dir.filePath("Vireton.ini").toStdString());
        window->show();
        // Mouse events and visibility checks need a window that is really on screen, so set-up
        // stops here if it never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        page = window->page();
        lamp = new TLedObject(page, 16, 32);
        lamp->setName("lamp");
        TLedObject::Fields f = lamp->fields();
        f.area = PLC_AREA_OUTPUT;
        f.bits[0] = 19;
        lamp->setFields(f);
        counter = new TNumericVariable(page, 100, 32);
        counter->setName("counter");
        TNumericFields n = counter->numericFields();
        n.area = PLC_AREA_REGISTER;
        n.address = 12;
        counter->setNumericFields(n);
        label = new TTextObject(page, 16, 100);
        // Keeps the size it is given, so the panel may size it.
        TTextFields t = label->fields();
        t.fit = false;
        label->setFields(t);
        // Comes last, after the objects are built, so that isModified in a test reflects only that
        // test's own edits.
        page->setModified(false);
    }

    // The mouse over a point of an object, as the window system reports it.
    void hover(QWidget* widget, QPoint local = QPoint(3, 3)) { QTest::mouseMove(widget, local); }

    // Members are destroyed in reverse order, so the window goes before the scripted interaction
    // and the directory that holds its ini file.
    QTemporaryDir dir;
    TScriptedInteraction scripted;
    std::unique_ptr<TDesignerWindow> window;
    TPanelPage* page = nullptr;
    TLedObject* lamp = nullptr;
    TNumericVariable* counter = nullptr;
    TTextObject* label = nullptr;
};

TEST_F(StatusAndPanel, StatusNamesThePointTheSelectionAndTheObjectUnderTheMouse)
{
    TDesignerStatus& status = *window->status();
    // The lamp stands at 16, 32, so the local point 2, 5 is 18, 37 on the page.
    hover(lamp, QPoint(2, 5));
    EXPECT_EQ(status.positionText(), "18, 37");
    EXPECT_EQ(status.objectText(), "LED \"lamp\": Output 19");
    // Bits follow the page's address format.
    window->editor()->editPage(QStringLiteral("Address format"), [&] { page->setAddressFormat(4); });
    // The mouse leaves the lamp and comes back, so that the lamp's text is built anew under the
    // changed format.
    hover(counter);
    hover(lamp);
    // Output 19 is 2 × 8 + 3, hence byte 2, bit 3. The register below keeps its plain number, as
    // it is not a bit.
    EXPECT_EQ(status.objectText(), "LED \"lamp\": Output 2.3");
    hover(counter);
    EXPECT_EQ(status.objectText(), "Numeric variable \"counter\": Register 12");
    hover(label);
    EXPECT_EQ(status.objectText(), "Text \"label\"");

    EXPECT_EQ(status.selectionText(), "");
    window->editor()->select(counter);
    EXPECT_EQ(status.selectionText(), "100, 32   100 × 20");
    window->editor()->selection().add(lamp);
    // Adding to the selection directly is followed by updateHandles, which brings the status up to
    // date before it is read.
    window->editor()->updateHandles();
    // The rectangle encloses both objects: from the lamp's left edge at 16 to the counter's right
    // edge at 100 + 100 = 200, which makes 184 wide.
    EXPECT_EQ(status.selectionText(), "2 selected: 16, 32   184 × 20");
    window->setZoom(200);
    EXPECT_EQ(status.zoomText(), "200 %");
}

// In a test run each channel in use says how it stands, and the object under the mouse says why
// its value may be missing.
TEST_F(StatusAndPanel, StatusGivesEachChannelsStateInATestRun)
{
    // The recorded calls and values are shared by all RecordingServer instances, so they are
    // cleared before use.
    RecordingServer::reset();
    auto* server = new RecordingServer;
    page->setServerForChannel(0, server);
    page->setMode(TPanelPage::TestRunMode);
    TDesignerStatus& status = *window->status();
    auto& values = RecordingServer::shared().values;
    // Each row gives the two values the server reports and the last write failure, with the text
    // they must produce. Without a link the state is "connecting"; an answer count of 0 then tells
    // a silent PLC from a working one, and a failure text is appended to "connected".
    const struct {
        int link;
        int answers;
        std::string failure;
        const char* state;
    } cases[] = {
        {0, 0, "", "connecting"},
        {1, 0, "", "connected, the PLC does not answer"},
        {1, 1, "", "connected"},
        {1, 1, "Write refused by the PLC", "connected, last write: Write refused by the PLC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // Changing the shared map is enough, as the running status reads it at its next poll.
        values[{PLC_AREA_SYSTEM, 0, 0xFF00}] = c.link;
        values[{PLC_AREA_SYSTEM, 0, 0xFC00}] = c.answers;
        page->setChannelErrorText(0, c.failure);
        // Asked twice a second while the run is on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.channelsText() == QStringLiteral("Channel 0: ") + c.state; },
                                    3 * TDesignerStatus::channelInterval))
            << status.channelsText().toStdString();
    }
    // The loop ended on the last row, so the counter's channel state must be that of cases[3].
    hover(counter);
    EXPECT_EQ(status.objectText(), QStringLiteral("Numeric variable \"counter\": Register 12 (channel 0 ") + cases[3].state +
                                       ")");
    page->setServerForChannel(0, nullptr);
    page->setMode(TPanelPage::DesignerMode);
    // The test gives up its own reference only after the page has let go of the server.
    server->Release();
    EXPECT_EQ(status.channelsText(), "");
    EXPECT_EQ(page->channelErrorText(0), "") << "a run starts and ends without the last failure";
}

// A test run at 200 %: values show, and a click through the view and a function key reach a
// Button as at 100 %.
TEST_F(StatusAndPanel, ATestRunWorksZoomed)
{
    RecordingServer::reset();
    auto& shared = RecordingServer::shared();
    shared.values[{PLC_AREA_REGISTER, 0, 12}] = 42;
    auto* button = new TButtonObject(page, 200, 200);
    TButtonFields f = button->fields();
    f.action = TButtonActions::SetFlagMomentary;
    f.area = PLC_AREA_OUTPUT;
    f.bitAddress = 41;
    // Function keys are numbered from 0x70 for F1, so F5 is four further, 0x74.
    f.functionKey = 0x70 + 4;  // F5
    button->setFields(f);
    window->setZoom(200);
    auto* server = new RecordingServer;
    page->setServerForChannel(0, server);
    page->setMode(TPanelPage::TestRunMode);
    // One cycle is run by hand, so the register value 42 is in the counter for the check that
    // follows.
    page->runScriptCycle();
    EXPECT_EQ(counter->fields().text, "42");

    // Counts recorded calls that begin with this prefix. The closing space keeps an address such
    // as 410 from matching 41, and the written value after it is not looked at.
    const auto writes = [] {
        int n = 0;
        for (const std::string& call : RecordingServer::calls())
            n += call.rfind("writeBoolean 4 0 41 ", 0) == 0 ? 1 : 0;
        return n;
    };
    QWidget* viewport = window->zoomView()->viewport();
    // The button starts at 200, 200, so scene point 210, 210 lies inside it. mapFromScene turns
    // that into the viewport pixel for the current zoom and scroll position.
    const QPoint onButton = window->zoomView()->mapFromScene(QPointF(210, 210));
    QTest::mousePress(viewport, Qt::LeftButton, {}, onButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return writes() == 1; }, 3000));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onButton);
    // A momentary button writes once on press and once on release, so the count goes from 1 to 2
    // here, and the key pair below takes it to 4.
    EXPECT_TRUE(QTest::qWaitFor([&] { return writes() == 2; }, 3000));
    // The key goes to whatever has the focus inside the shown page.
    QTest::keyPress(button, Qt::Key_F5);
    QTest::keyRelease(button, Qt::Key_F5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return writes() == 4; }, 3000)) << writes();
    page->setMode(TPanelPage::DesignerMode);
    page->setServerForChannel(0, nullptr);
    server->Release();
}

TEST_F(StatusAndPanel, PanelEditsAreUndoableSteps)
{
    TObjectPanel& panel = *window->objectPanel();
    TPageEditor& editor = *window->editor();
    // Types like a user and commits with Return. Backspace on the selected text is needed for the
    // empty entry, because keyClicks with no characters would leave the old text in place.
    const auto type = [&](QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    editor.select(label);
    // Brings the panel in line with the new selection before its fields are read.
    panel.refresh();
    EXPECT_EQ(panel.kindLabel()->text(), "Text");
    EXPECT_EQ(panel.nameEdit()->text(), "label");
    EXPECT_EQ(panel.fieldEdit(TObjectPanel::Left)->text(), "16");
    type(panel.fieldEdit(TObjectPanel::Left), QStringLiteral("40"));
    EXPECT_EQ(label->pageRect().x(), 40);
    type(panel.nameEdit(), QStringLiteral("pump"));
    EXPECT_EQ(label->name(), "pump");
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(editor.undoStack().undoText(), "Rename");
    editor.undo();
    // Undo runs backwards: first the rename, then the move from 16 to 40. The object is fetched
    // from the page, so the check looks at what the page holds after the undo.
    EXPECT_EQ(page->objects()[2]->name(), "label");
    editor.undo();
    EXPECT_EQ(page->objects()[2]->pageRect().x(), 16);
    // With both steps undone the page is back at the state SetUp marked as unmodified.
    EXPECT_FALSE(page->isModified());

    // Texts that are no place or size beep and give the field back; nothing changes.
    editor.select(page->objects()[2]);
    panel.refresh();
    // Covers empty, negative, too large, too small, fractional and hexadecimal texts. 2147483648
    // is one more than a 32-bit int can hold, and the 40-digit number overflows any built-in
    // integer type.
    const struct {
        TObjectPanel::Field field;
        const char* text;
    } refused[] = {{TObjectPanel::Left, ""},     {TObjectPanel::Left, "-1"},
                   {TObjectPanel::Top, "40000"}, {TObjectPanel::Top, "2147483648"},
                   {TObjectPanel::Width, "3"},   {TObjectPanel::Height, "12,5"},
                   {TObjectPanel::Width, "0x10"}, {TObjectPanel::Left, "1234567890123456789012345678901234567890"}};
    const auto valueOf = [](const QRect& rect, TObjectPanel::Field field) {
        return field == TObjectPanel::Left ? rect.x() : field == TObjectPanel::Top ? rect.y()
               : field == TObjectPanel::Width ? rect.width() : rect.height();
    };
    int beeps = 0;
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text);
        const QRect before = page->objects()[2]->pageRect();
        type(panel.fieldEdit(r.field), QString::fromLatin1(r.text));
        // Exactly one beep more for each refused text, so a silent refusal and a double beep both
        // fail.
        EXPECT_EQ(scripted.beeps(), ++beeps);
        EXPECT_EQ(page->objects()[2]->pageRect(), before);
        EXPECT_EQ(panel.fieldEdit(r.field)->text(), QString::number(valueOf(before, r.field)));
    }
    // The two earlier edits were undone, so a step left here could only come from a refused entry.
    EXPECT_FALSE(editor.undoAvailable());

    // Several selected: what they share shows, an edit reaches all of them in one step.
    editor.select(lamp);
    editor.selection().add(counter);
    editor.updateHandles();
    panel.refresh();
    EXPECT_EQ(panel.kindLabel()->text(), "2 objects");
    EXPECT_FALSE(panel.nameEdit()->isEnabled());
    // Both tops are 32 and are shown, while the lefts are 16 and 100, so that field stays empty.
    EXPECT_EQ(panel.fieldEdit(TObjectPanel::Top)->text(), "32");
    EXPECT_EQ(panel.fieldEdit(TObjectPanel::Left)->text(), "");
    type(panel.fieldEdit(TObjectPanel::Top), QStringLiteral("64"));
    EXPECT_EQ(lamp->pageRect().y(), 64);
    EXPECT_EQ(counter->pageRect().y(), 64);
    // A single undo must put both objects back, which proves that the edit was one step.
    editor.undo();
    EXPECT_EQ(page->objects()[0]->pageRect().y(), 32);
    EXPECT_EQ(page->objects()[1]->pageRect().y(), 32);
}

TEST_F(StatusAndPanel, ViewTogglesThePanel)
{
    // Brings the check marks up to date before the first one is read; after that runCommand has to
    // keep the mark and the panel in step by itself.
    window->updateMenuState();
    ASSERT_TRUE(window->action(viewObjectPanel)->isChecked());
    window->runCommand(viewObjectPanel);
    EXPECT_FALSE(window->objectPanel()->isVisible());
    EXPECT_FALSE(window->action(viewObjectPanel)->isChecked());
    window->runCommand(viewObjectPanel);
    EXPECT_TRUE(window->objectPanel()->isVisible());
}

}  // namespace
