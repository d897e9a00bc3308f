/*
 * Tests the designer's main window from the outside: layout, menus, toolbar, keys, saving and
 * closing, settings and dialogs. A test builds windows on a settings file in a temporary folder,
 * queues the answers for file dialogs and message boxes in the scripted interaction, runs a
 * command and then reads the recorded calls. Windows made one after another in a test share that
 * settings file, which is how stored state passes between them. Dialogs that really open are
 * modal, so a timer that closes them is queued before the command that shows them.
 */
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TObjectPanel.h"
#include "studio/designer/TBalloonWindow.h"
#include "studio/designer/TToolbar.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/document/TSettingsFile.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/text/TTextObject.h"

#include "studio/objects/text/TTextWndDlg.h"
#include "ui_TextWndDlg.h"
#include "ui_AboutDlg.h"
#include "ui_InformationDlg.h"
#include "studio/designer/TAboutDlg.h"
#include "studio/designer/TInformationDlg.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

using namespace TDesignerCommand;

// Keeps the settings file and the pages in a temporary folder that is new for each test, so
// nothing stored by one test reaches another. The object kinds are registered once for the whole
// suite. The interaction lives as long as the test and gathers calls from all its windows, so
// tests clear it before they count.
class DesignerWindow : public testing::Test {
protected:
    static void SetUpTestSuite() { TTextObject::registerKinds(); }
    std::string settings() const { return dir.filePath("Vireton.ini").toStdString(); }
    QString path(const char* name) const { return dir.filePath(name); }

    // A saved page with one Text, for the open tests.
    QString savedPage(const char* name)
    {
        // This window is gone when the name is returned, so the caller opens the file with a
        // window that shares nothing with it but the settings.
        TDesignerWindow w({}, settings());
        new TTextObject(w.page(), 10, 10);
        scripted.answerFile(path(name));
        EXPECT_TRUE(w.saveAs());
        return path(name);
    }

    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(DesignerWindow, LayoutCaptionAndPlacement)
{
    TDesignerWindow w({}, settings());
    EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - unnamed");
    // No settings file exists yet, so this is the default place.
    EXPECT_EQ(w.geometry().topLeft(), QPoint(64, 64));
    EXPECT_EQ(w.minimumWidth(), 480);
    w.show();
    ASSERT_TRUE(w.page());
    w.resize(700, 500);
    QApplication::processEvents();
    const QWidget* client = w.centralWidget();
    EXPECT_EQ(w.toolbar()->geometry(), QRect(0, 0, client->width(), 31));
    // The toolbar takes the top 31 pixels and the page takes exactly what is left, with no gap and
    // no overlap.
    EXPECT_EQ(w.page()->geometry(), QRect(0, 31, client->width(), client->height() - 31));
}

// The scroller range of a page from the command line comes from the window's real client area,
// not from the size the client has before the window is first shown.
// The window opens where it was closed, maximised or not, with its panel as it was, and Open and
// Save start in the folder the last of them went to; the Part's keys stay as they were.
TEST_F(DesignerWindow, KeepsItsPlaceSizeStateAndFolder)
{
    QDir(dir.path()).mkdir(QStringLiteral("plant"));
    const QString saved = path("plant/line.vtn");
    {
        // Each block is one session: what close() stores here is what the window in the next block
        // starts from.
        TDesignerWindow w({}, settings());
        w.show();
        w.setGeometry(100, 120, 700, 500);
        // Run once, the command hides the panel, and the next session must find it hidden.
        w.runCommand(viewObjectPanel);
        scripted.answerFile(saved);
        ASSERT_TRUE(w.saveAs());
        EXPECT_TRUE(w.close());
    }
    {
        TDesignerWindow w({}, settings());
        EXPECT_EQ(w.geometry(), QRect(100, 120, 700, 500));
        EXPECT_TRUE(w.objectPanel()->isHidden());
        scripted.clear();
        // Nothing is queued after clear(), so this dialog and the one below count as cancelled;
        // only the folder each was given matters.
        w.runCommand(fileOpen);
        ASSERT_EQ(scripted.calls().size(), 1u);
        EXPECT_EQ(scripted.calls()[0].text, path("plant"));
        scripted.clear();
        w.runCommand(fileSaveAs);
        ASSERT_EQ(scripted.calls().size(), 1u);
        // Open gets the bare folder, while Save as gets it with a slash at the end, where a file
        // name would follow.
        EXPECT_EQ(scripted.calls()[0].text, path("plant") + "/");
        // Closing while maximised must store the state without replacing the normal rectangle; the
        // next session checks both.
        w.showMaximized();
        QApplication::processEvents();
        EXPECT_TRUE(w.close());
    }
    {
        TDesignerWindow w({}, settings());
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        w.show();
        w.showNormal();
        QApplication::processEvents();
        EXPECT_EQ(w.geometry(), QRect(100, 120, 700, 500)) << "a maximised window returns to its place";
    }
    // A place no screen shows is not taken.
    TSettingsFile::writeInt(settings(), "Window", "Left", -50000);
    // With the maximised state off, the window has to choose a normal place and cannot hide the
    // unusable one.
    TSettingsFile::writeInt(settings(), "Window", "Maximized", 0);
    TDesignerWindow w({}, settings());
    // Only Left was spoiled, yet the stored place is dropped as a whole: Top returns to 64 as
    // well, not to 120.
    EXPECT_EQ(w.geometry().topLeft(), QPoint(64, 64));
    // Reading with -1 as the default tells an absent key from a stored number.
    EXPECT_EQ(TSettingsFile::readInt(settings(), "Grid", "X", -1), -1) << "no other section is written";
}

TEST_F(DesignerWindow, OpenedPageScrollsExactlyToItsEdges)
{
    QString name;
    {
        TDesignerWindow w({}, settings());
        // Larger than the view in both directions, so both scroll bars take part in the sum below.
        w.page()->setPageSize(1200, 900);
        scripted.answerFile(path("big.vtn"));
        ASSERT_TRUE(w.saveAs());
        name = path("big.vtn");
    }
    TDesignerWindow w({name}, settings());
    const TPanelPage* page = w.page();
    QSize bars;
    for (const QScrollBar* bar : page->findChildren<QScrollBar*>()) {
        // A vertical bar takes away width and a horizontal one height, so bars holds what the view
        // loses on each axis.
        if (bar->orientation() == Qt::Vertical)
            bars.setWidth(bar->sizeHint().width());
        else
            bars.setHeight(bar->sizeHint().height());
    }
    // One scroll step is 10 pixels, and the range is the part of the page that the view cannot
    // show. With a widget 700 wide and a bar of 15, that is (1200 - 685) / 10 = 51, rounded down.
    const QPoint expected((1200 - (page->width() - bars.width())) / 10,
                          (900 - (page->height() - bars.height())) / 10);
    EXPECT_EQ(page->scrollRange(), expected);
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(page->geometry().size(), w.centralWidget()->size() - QSize(0, 31));
    // The expected range is not worked out anew after show(), so the page must already have had
    // its final size when it was loaded.
    EXPECT_EQ(page->scrollRange(), expected);
}

// Objects look value texts up through their page, which carries the cache of the window that
// shows it: a new page, an opened one, a zoomed one.
TEST_F(DesignerWindow, ObjectsFindTheWindowsValueTextCache)
{
    const QString saved = savedPage("texts.vtn");
    TDesignerWindow fresh({}, settings());
    EXPECT_EQ(fresh.page()->valueTexts(), &fresh.valueTexts());
    TDesignerWindow opened({saved}, settings());
    EXPECT_EQ(opened.page()->valueTexts(), &opened.valueTexts());
    // A new page in a zoomed window must be given this window's cache too. The pointers are
    // compared, so a cache with equal contents would not do.
    opened.setZoom(200);
    opened.runCommand(fileNew);
    EXPECT_EQ(opened.page()->valueTexts(), &opened.valueTexts());
}

// Menu items carry their command and show the keys that reach it.
TEST_F(DesignerWindow, MenuItemsCarryTheirCommandsAndKeys)
{
    TDesignerWindow w({}, settings());
    const struct {
        // The channel items are listed by bare number: 530 for channel 5 but 1532 for channel 7,
        // so these commands do not form one unbroken run and cannot be reckoned from a single
        // base.
        int command;
        const char* text;
        const char* keys;
    } items[] = {
        {fileNew, "&New", "Ctrl+N"},          {fileSaveAs, "Save &as...", ""},      {fileExit, "&Exit", "Alt+F4"},
        {editUndo, "&Undo", "Ctrl+Z"},        {editDelete, "&Delete", "Del"},       {editDuplicate, "&Duplicate", "Ctrl+D"},
        {selectAll, "&Select all", "Ctrl+A"}, {fileSave, "&Save", "Ctrl+S"},
        {backgroundImage, "Back&ground image", ""}, {insertDate, "&Date", ""}, {insertFrame, "Fr&ame", ""},
        {centerVertical, "Center vertical", ""}, {formatTextBackground, "Te&xt background...", ""},
        {1532, "Channel 7...", ""}, {530, "Channel 5...", ""}, {deviceSettingsDialog, "&Device settings...", ""},
        {testRun, "&Test run", ""}, {helpMail, "Mail to support", ""},
    };
    for (const auto& item : items) {
        QAction* a = w.action(item.command);
        ASSERT_TRUE(a) << item.command;
        EXPECT_EQ(a->text().toStdString(), item.text);
        EXPECT_EQ(a->shortcut().toString().toStdString(), item.keys) << item.text;
        EXPECT_EQ(a->data().toInt(), item.command);
    }
    EXPECT_EQ(w.menuBar()->objectName(), "designerMenu");
    // Each Insert item has a mnemonic of its own.
    QMenu* insert = w.menuBar()->actions()[3]->menu();
    ASSERT_TRUE(insert);
    QStringList letters;
    for (const QAction* a : insert->actions())
        if (!a->isSeparator()) {
            // The mnemonic is the letter after the ampersand, so "Fr&ame" gives a. Letters are
            // lowered because the same key reaches both cases. An item without an ampersand ends
            // the test here.
            const int at = a->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(at, 0) << a->text().toStdString();
            letters << a->text().mid(at + 1, 1).toLower();
        }
    EXPECT_EQ(letters.size(), 16);
    // removeDuplicates() returns how many entries it took out, so 0 means that all sixteen letters
    // differ.
    EXPECT_EQ(letters.removeDuplicates(), 0) << letters.join(QLatin1Char(' ')).toStdString();
}

TEST_F(DesignerWindow, MenuStateFollowsSelectionProtectionAndMode)
{
    TDesignerWindow w({}, settings());
    TPanelPage* page = w.page();
    // The actions show the state as of the last call, so each change below is followed by another
    // one.
    w.updateMenuState();
    EXPECT_FALSE(w.action(editCut)->isEnabled());
    EXPECT_FALSE(w.action(selectAll)->isEnabled());
    EXPECT_FALSE(w.action(editPaste)->isEnabled());
    EXPECT_FALSE(w.action(formatPosition)->isEnabled());
    EXPECT_TRUE(w.action(fileSaveAs)->isEnabled());
    EXPECT_FALSE(w.action(removeProtection)->isEnabled());

    auto* text = new TTextObject(page, 0, 0);
    text->sendMessage(TWindowMessage::Select);
    // Whether Paste is enabled depends on this query, which spares the test from filling the
    // system clipboard.
    w.setClipboardQuery([] { return true; });
    w.updateMenuState();
    for (int command : {editCut, editCopy, editDelete, alignLeft, centerVertical, formatProperties,
                        formatPosition, formatTextBackground, lock, selectAll, editPaste})
        EXPECT_TRUE(w.action(command)->isEnabled()) << command;
    EXPECT_FALSE(w.action(unlock)->isEnabled());
    // With the only selected object locked, Lock and Unlock change places.
    text->setLocked(true);
    w.updateMenuState();
    EXPECT_FALSE(w.action(lock)->isEnabled());
    EXPECT_TRUE(w.action(unlock)->isEnabled());

    page->setProtection(true, "secret");
    w.updateMenuState();
    // The text is still selected and the clipboard query still says yes, so it is the protection
    // alone that greys these. Plain Save stays, while Save as goes.
    for (int command : {fileSaveAs, editCut, selectAll, insertLed, insertRadioButton, formatFont,
                        formatBackground, 525, 1532, panelProperties, protectPanel})
        EXPECT_FALSE(w.action(command)->isEnabled()) << command;
    EXPECT_TRUE(w.action(fileSave)->isEnabled());
    EXPECT_TRUE(w.action(removeProtection)->isEnabled());

    page->setProtection(false, "");
    page->setShowVariableDesignations(true);
    w.updateMenuState();
    EXPECT_TRUE(w.action(variableDesignations)->isChecked());
    // The test leaves the designations setting on from here. The check mark must go all the same,
    // first under protection and then, with the protection lifted, in test run.
    page->setProtection(true, "secret");
    w.updateMenuState();
    EXPECT_FALSE(w.action(variableDesignations)->isChecked());
    page->setProtection(false, "");
    page->setMode(TPanelPage::TestRunMode);
    w.updateMenuState();
    EXPECT_FALSE(w.action(variableDesignations)->isChecked());
    EXPECT_TRUE(w.action(testRun)->isChecked());
}

TEST_F(DesignerWindow, CanCloseAnswers)
{
    struct Case {
        int answer;
        const char* fileName;  // where Save writes; nullptr: never saved, Save as is cancelled
        bool closes;
    };
    const QString unwritable = path("missing-folder/page.vtn");
    const QString writable = path("ok.vtn");
    // The cases hold plain pointers into these two strings, so the strings must outlive the loop.
    const std::string unwritableName = unwritable.toStdString();
    const std::string writableName = writable.toStdString();
    // Yes closes the window only if the save succeeds. Without a name it leads to Save as, which
    // has no answer queued, and in a folder that does not exist the write fails; both keep the
    // window open, so the changes are not lost.
    const Case cases[] = {
        {IDCANCEL, nullptr, false},
        {IDNO, nullptr, true},
        {IDYES, nullptr, false},
        {IDYES, unwritableName.c_str(), false},
        {IDYES, writableName.c_str(), true},
    };
    for (const Case& c : cases) {
        TDesignerWindow w({}, settings());
        w.show();
        if (c.fileName)
            w.page()->setFileName(c.fileName);
        w.page()->setModified();
        scripted.clear();
        scripted.answer(c.answer);
        EXPECT_EQ(w.close(), c.closes) << c.answer << " " << (c.fileName ? c.fileName : "-");
        ASSERT_FALSE(scripted.messages().empty());
        // The question comes first; a save that fails may add a message of its own after it, so
        // the total is not checked.
        const auto question = scripted.messages().front();
        const QString name = c.fileName ? QString::fromStdString(c.fileName) : QStringLiteral("unnamed");
        EXPECT_EQ(question.text, name + " is modified\nDo you want to save changes ?");
        EXPECT_EQ(question.caption, "HMI Korvo Studio");
        EXPECT_EQ(question.style, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
    }
    EXPECT_TRUE(QFileInfo::exists(writable));
}

TEST_F(DesignerWindow, SaveOfANewPageAsksForANameAndSetsTheCaption)
{
    TDesignerWindow w({}, settings());
    scripted.answerFile(path("first.vtn"));
    w.runCommand(fileSave);
    ASSERT_FALSE(scripted.calls().empty());
    EXPECT_EQ(scripted.calls().front().kind, TScriptedInteraction::Kind::saveFile);
    // The caption shows the file name alone, without folder and extension.
    EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - first");
    EXPECT_FALSE(w.page()->isModified());
    scripted.clear();
    w.page()->setModified();
    w.runCommand(fileSave);  // has a name now: no dialog
    EXPECT_TRUE(scripted.calls().empty());
    EXPECT_FALSE(w.page()->isModified());
}

TEST_F(DesignerWindow, SaveAsksAboutOverlapsAndSharedIds)
{
    struct Case {
        QRect second;
        int secondId;
        std::vector<int> answers;
        int questions;
        bool written;
    };
    // The first text covers 50 by 20 pixels from the corner. A second one at 10, 10 overlaps it
    // and one at 200, 200 does not; a second id of 1 is shared with the first. Overlap and shared
    // id each bring one question, and the file is written only if every question asked gets a Yes.
    const Case cases[] = {
        {QRect(200, 200, 50, 20), 2, {}, 0, true},
        {QRect(10, 10, 50, 20), 2, {IDNO}, 1, false},
        {QRect(10, 10, 50, 20), 2, {IDYES}, 1, true},
        {QRect(200, 200, 50, 20), 1, {IDNO}, 1, false},
        {QRect(10, 10, 50, 20), 1, {IDYES, IDNO}, 2, false},
        {QRect(10, 10, 50, 20), 1, {IDYES, IDYES}, 2, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        TDesignerWindow w({}, settings());
        auto* a = new TTextObject(w.page(), 0, 0);
        auto* b = new TTextObject(w.page(), 0, 0);
        a->setNumericId(1);
        b->setNumericId(c.secondId);
        a->setPageRect(QRect(0, 0, 50, 20));
        b->setPageRect(c.second);
        // Each case has a file of its own, so whether it exists tells about this case alone. The
        // count has already moved on in the failure texts below: the first case reports 1.
        const QString file = path(("checked" + std::to_string(n++) + ".vtn").c_str());
        scripted.clear();
        scripted.answerFile(file);
        for (int answer : c.answers)
            scripted.answer(answer);
        EXPECT_EQ(w.saveAs(), c.written) << n;
        EXPECT_EQ(QFileInfo::exists(file), c.written) << n;
        ASSERT_EQ(scripted.messages().size(), std::size_t(c.questions)) << n;
        for (const auto& m : scripted.messages())
            EXPECT_EQ(m.caption, "Warning");
    }
}

TEST_F(DesignerWindow, CommandLineAndOpen)
{
    const QString page = savedPage("cmd.vtn");
    {
        TDesignerWindow w({page}, settings());
        EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - cmd");
        EXPECT_EQ(w.page()->objects().size(), 1u);
    }
    {
        // Exactly one argument is opened. With two, even the same valid page twice, the window
        // starts with an empty unnamed page.
        TDesignerWindow w({page, page}, settings());
        EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - unnamed");
        EXPECT_TRUE(w.page()->objects().empty());
    }
    TDesignerWindow w({}, settings());
    scripted.clear();
    scripted.answerFile(page);
    w.runCommand(fileOpen);
    EXPECT_EQ(scripted.calls().front().caption.isEmpty(), false);
    EXPECT_EQ(w.page()->objects().size(), 1u);

    // A refused file ends with a new page.
    QFile bad(path("bad.vtn"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Loading is refused for this content. The page opened before must be gone as well, so the
    // window ends with neither the old objects nor a half-read file.
    bad.write("not a page");
    bad.close();
    scripted.clear();
    scripted.answerFile(path("bad.vtn"));
    w.runCommand(fileOpen);
    ASSERT_TRUE(w.page());
    EXPECT_TRUE(w.page()->objects().empty());
    EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - unnamed");
    EXPECT_FALSE(scripted.messages().empty());
}

TEST_F(DesignerWindow, LedDefaultSizeReachesOnlyTheStartUpPage)
{
    const QString page = savedPage("led.vtn");
    struct Case {
        const char* stored;
        int expected;
    };
    // A stored 2 is used, while 3 and 0 both fall back to 1.
    for (const Case c : {Case{"2", 2}, Case{"3", 1}, Case{"0", 1}}) {
        TSettingsFile::writeInt(settings(), "LED Object", "Default size", std::atoi(c.stored));
        // The stored size must reach the start-up page whether it is new or loaded from the
        // command line.
        for (const QStringList& arguments : {QStringList{}, QStringList{page}}) {
            TDesignerWindow w(arguments, settings());
            EXPECT_EQ(w.page()->ledDefaultSize(), c.expected) << c.stored;
            // Pages set up later start at 1 whatever the file says.
            w.runCommand(fileNew);
            EXPECT_EQ(w.page()->ledDefaultSize(), 1);
            scripted.answerFile(page);
            w.runCommand(fileOpen);
            EXPECT_EQ(w.page()->ledDefaultSize(), 1);
        }
    }
}

TEST_F(DesignerWindow, CommandsStopATestRunExceptAbout)
{
    TDesignerWindow w({}, settings());
    int toggles = 0;
    // Takes the place of the command's own handler, so a run starts without a server and each
    // start or stop is counted.
    w.setCommandHandler(testRun, [&] {
        ++toggles;
        w.page()->setMode(w.page()->mode() == TPanelPage::TestRunMode ? TPanelPage::DesignerMode
                                                                       : TPanelPage::TestRunMode);
    });
    w.runCommand(testRun);
    ASSERT_EQ(w.page()->mode(), TPanelPage::TestRunMode);
    // runCommand() does not return while the About box is open. The timer fires in the box's own
    // event loop and closes it, so it has to be queued first.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    w.runCommand(helpAbout);
    EXPECT_EQ(w.page()->mode(), TPanelPage::TestRunMode);
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    w.runCommand(information);
    EXPECT_EQ(w.page()->mode(), TPanelPage::DesignerMode);
    // The first toggle is the start and the second comes from Information, which ends the run
    // through the same command. About added none.
    EXPECT_EQ(toggles, 2);
}

// The checked state of Test run is whether a run is on: in the menu, on the toolbar and for
// assistive tools, also after a start the channel checks refused.
TEST_F(DesignerWindow, TestRunIsCheckedOnlyWhileARunIsOn)
{
    TDesignerWindow w({}, settings());
    w.show();
    QAction* action = w.action(testRun);
    TToolbar* bar = w.toolbar();
    QAccessibleInterface* barAccess = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(barAccess);
    QAccessibleInterface* button = nullptr;
    // The buttons are looked up as accessible children of the toolbar, by name, in the way an
    // assistive tool would find them.
    for (int i = 0; i < barAccess->childCount(); ++i)
        if (barAccess->child(i)->text(QAccessible::Name) == "Test run")
            button = barAccess->child(i);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->role(), QAccessible::Button);
    EXPECT_TRUE(button->state().checkable);
    // Reads the state afresh in all three places at each call, so one comparison shows whether
    // menu, toolbar and accessibility agree.
    const auto shown = [&] {
        return std::vector<bool>{action->isChecked(), bar->isButtonChecked(testRun), bool(button->state().checked)};
    };
    const std::vector<bool> off{false, false, false}, on{true, true, true};

    // No server is registered for this test: the start is refused with its message.
    action->trigger();
    EXPECT_EQ(w.page()->mode(), TPanelPage::DesignerMode);
    EXPECT_FALSE(scripted.messages().empty());
    // Triggering a checkable action flips its check mark by itself, so a refused start has to set
    // it back. The toolbar click and the accessible press below must end the same way.
    EXPECT_EQ(shown(), off);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->buttonRect(testRun).center());
    EXPECT_EQ(shown(), off);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shown(), off);

    // From here on the command really switches the mode, so the button can be seen checked without
    // a server.
    w.setCommandHandler(testRun, [&] {
        w.page()->setMode(w.page()->mode() == TPanelPage::TestRunMode ? TPanelPage::DesignerMode
                                                                       : TPanelPage::TestRunMode);
    });
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shown(), on);
    // A run ended by anything else (here the page itself) is shown as ended too.
    w.page()->setMode(TPanelPage::DesignerMode);
    EXPECT_EQ(shown(), off);
}

TEST_F(DesignerWindow, MessagesAndWebPages)
{
    TDesignerWindow w({}, settings());
    w.runCommand(insertObjectNotImplemented);
    // Counted with ASSERT, since the lines below index the message and would read past the end if
    // there were none.
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].text, "Ej implementerat");
    EXPECT_EQ(scripted.messages()[0].caption, "Infoga objekt...");
    scripted.clear();
    // Without web addresses in the settings, Help opens the manual the build made.
    scripted.answerOpen(true);
    w.runCommand(helpManual);
    ASSERT_EQ(scripted.calls().size(), 1u);
    EXPECT_TRUE(scripted.calls()[0].text.startsWith("file://"));
    EXPECT_TRUE(scripted.calls()[0].text.endsWith("hmi_korvo_manual.html"));
    scripted.clear();
    w.runCommand(helpMail);
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_TRUE(scripted.messages()[0].text.startsWith("No support address is set."));
    // A browser that does not start is said, not only on standard error.
    scripted.clear();
    w.runCommand(helpFaq);
    // No answer is queued this time, so opening fails: the first call is the attempt with the
    // address, the second the message that tells the user.
    ASSERT_EQ(scripted.calls().size(), 2u);
    EXPECT_TRUE(scripted.calls()[0].text.endsWith("hmi_korvo_manual.html#questions"));
    EXPECT_TRUE(scripted.calls()[1].text.startsWith("No web browser could be started"));
}

TEST_F(DesignerWindow, ManualAddressComesFromTheSettings)
{
    QFile ini(QString::fromStdString(settings()));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // Written and closed before the window is made, so the window finds the addresses in its
    // settings from the start.
    ini.write("[Web]\nManual=https://docs.example/manual.html\nSupport=help@docs.example\n");
    ini.close();
    TDesignerWindow w({}, settings());
    scripted.answerOpen(true);
    w.runCommand(helpManual);
    scripted.answerOpen(true);
    w.runCommand(helpMail);
    ASSERT_EQ(scripted.calls().size(), 2u);
    EXPECT_EQ(scripted.calls()[0].text, "https://docs.example/manual.html");
    // The address is opened as a mail link in place of the message shown when none is set. The
    // space in the subject has to be written as %20 to be valid there.
    EXPECT_EQ(scripted.calls()[1].text, "mailto:help@docs.example?subject=HMI%20Korvo");
}

TEST_F(DesignerWindow, InformationAndAbout)
{
    TDesignerWindow w({}, settings());
    new TTextObject(w.page(), 0, 0);
    new TTextObject(w.page(), 0, 30);
    {
        // The dialog takes the page's state when it is built, so each of the two has a block of
        // its own and the second one sees the protection set in between.
        TInformationDlg dlg(*w.page());
        EXPECT_EQ(dlg.ui().textsCount->text(), "2");
        EXPECT_EQ(dlg.ui().totalCount->text(), "2");
        EXPECT_EQ(dlg.ui().timeStampEdit->text(), "");
        dlg.ui().authorEdit->setText("Ann");
        dlg.ui().showProjectBox->setChecked(false);
        dlg.accept();
    }
    EXPECT_EQ(w.page()->documentInfo().author, "Ann");
    // Clearing the box must clear this bit of the flags; the mask leaves the other display flags
    // out of the check.
    EXPECT_EQ(w.page()->documentInfo().displayFlags & TDocumentInfo::displayProject, 0u);
    w.page()->setProtection(true, "x");
    {
        TInformationDlg dlg(*w.page());
        // A protected page can still be looked at here, but neither edited nor confirmed.
        EXPECT_FALSE(dlg.ui().okButton->isEnabled());
        EXPECT_FALSE(dlg.ui().authorEdit->isEnabled());
    }
    TAboutDlg about(&w);
    EXPECT_EQ(about.ui().fileVersionLabel->text(), "Panel (page) file version: 0x060D");
    EXPECT_TRUE(about.ui().versionLabel->text().startsWith("Version "));
    EXPECT_TRUE(about.ui().dpiLabel->text().startsWith("DPI = "));
}

TEST_F(DesignerWindow, ToolbarButtonsSendCommandsAndShowHints)
{
    TDesignerWindow w({}, settings());
    w.show();
    int got = 0;
    // Records that the command arrived, so a click that does nothing leaves got at 0.
    w.setCommandHandler(alignLeft, [&] { got = alignLeft; });
    TToolbar* bar = w.toolbar();
    const QRect save = bar->buttonRect(fileSave);
    const QRect left = bar->buttonRect(alignLeft);
    ASSERT_FALSE(save.isEmpty());
    EXPECT_LT(save.right(), left.left());
    // Align is greyed without a selection: the click does nothing.
    QTest::mouseClick(bar, Qt::LeftButton, {}, left.center());
    EXPECT_EQ(got, 0);
    auto* text = new TTextObject(w.page(), 0, 0);
    text->sendMessage(TWindowMessage::Select);
    // Nothing calls updateMenuState() between the selection and this click, so the button must go
    // by the selection as it is now and not by an older menu state.
    QTest::mouseClick(bar, Qt::LeftButton, {}, left.center());
    EXPECT_EQ(got, alignLeft);
}

TEST_F(DesignerWindow, AcceleratorsArrowsAndEscape)
{
    TDesignerWindow w({}, settings());
    w.show();
    // Shortcuts work only in the active window, so it is made active before the first key is sent.
    QApplication::setActiveWindow(&w);
    std::vector<int> commands;
    // The command is captured by value because the handler runs long after the loop variable is
    // gone; the list is shared by reference to keep the order of arrival.
    for (int command : {editDelete, editUndo, editCut, editCopy, editPaste, editDuplicate})
        w.setCommandHandler(command, [&commands, command] { commands.push_back(command); });
    std::vector<QPoint> moves;
    int escapes = 0;
    w.setArrowHandler([&](int dx, int dy) { moves.emplace_back(dx, dy); });
    w.setEscapeHandler([&] { ++escapes; });
    // Keys reach only commands that can be done: nothing is selected, copied or undoable yet.
    QTest::keyClick(&w, Qt::Key_Delete);
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(commands.empty());
    auto* text = new TTextObject(w.page(), 0, 0);
    text->sendMessage(TWindowMessage::Select);
    w.setClipboardQuery([] { return true; });
    // Each group of commands needs its own condition: the selection for Delete, Cut, Copy and
    // Duplicate, the clipboard query for Paste and this flag for Undo.
    w.page()->setUndoAvailable(true);
    QTest::keyClick(&w, Qt::Key_Delete);
    for (Qt::Key key : {Qt::Key_Z, Qt::Key_X, Qt::Key_C, Qt::Key_V, Qt::Key_D})
        QTest::keyClick(&w, key, Qt::ControlModifier);
    EXPECT_EQ(commands, (std::vector<int>{editDelete, editUndo, editCut, editCopy, editPaste, editDuplicate}));
    // The two steps differ, so mixed-up axes would show. A plain arrow moves by one pixel whatever
    // the grid; with Shift, Down gives 0, 4 and Right gives 8, 0.
    w.gridSettings().stepX = 8;
    w.gridSettings().stepY = 4;
    QTest::keyClick(&w, Qt::Key_Left);
    QTest::keyClick(&w, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(moves, (std::vector<QPoint>{{-1, 0}, {0, 4}, {8, 0}}));
    EXPECT_EQ(escapes, 1);
}

TEST_F(DesignerWindow, PropertiesOpenTheSelectedObjectsDialog)
{
    TDesignerWindow w({}, settings());
    auto* text = new TTextObject(w.page(), 0, 0);
    text->sendMessage(TWindowMessage::Select);
    // Making or selecting the object may already have marked the page, so the mark is cleared; the
    // one found at the end then comes from the dialog.
    w.page()->setModified(false);
    // Runs inside the modal dialog's event loop, edits the text and accepts, which lets
    // runCommand() below return.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TTextWndDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->ui().textEdit->setText("Changed");
        dlg->accept();
    });
    w.runCommand(formatProperties);
    EXPECT_EQ(text->fields().text, "Changed");
    EXPECT_TRUE(w.page()->isModified());
}

TEST_F(DesignerWindow, BalloonFollowsTheMouse)
{
    TDesignerWindow w({}, settings());
    w.show();
    TToolbar* bar = w.toolbar();
    const TBalloonWindow* balloon = bar->balloon();
    QTest::mouseMove(bar, bar->buttonRect(fileOpen).center());
    // The balloon need not appear at once. qWaitFor() handles events while it waits, so timers can
    // run, and it returns as soon as the condition holds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloon->isVisible(); }, 5000));
    EXPECT_EQ(balloon->text(), "Open panel");
    QTest::mouseMove(bar, bar->buttonRect(centerVertical).center());
    // Moving straight to another button must replace the text without the mouse leaving the
    // toolbar first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return balloon->text() == "Center vertikal"; }, 5000));
    // Over the page there is no button to explain, so the balloon has to go away by itself.
    QTest::mouseMove(w.page(), QPoint(100, 100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !balloon->isVisible(); }, 5000));
}

}  // namespace
