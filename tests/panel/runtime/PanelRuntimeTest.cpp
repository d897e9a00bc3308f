// The panel runtime against the libmodbus server, seen through a proxy that counts the
// connections the PLC is asked for.
#include "CountingProxy.h"
#include "ModbusPeerProcess.h"
#include "PanelPages.h"
#include "TestRunSupport.h"

#include "panel/runtime/TOperatorMenuDlg.h"
#include "panel/runtime/TPanelRuntime.h"
#include "panel/runtime/TPanelWindow.h"
#include "panel/runtime/TPasswordDlg.h"
#include "studio/document/TColor.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/button/TButtonActions.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace TButtonActions;
using TestRunSupport::waitFor;

// The peer holds 3a + 1 in holding register a.
int peerValue(int address)
{
    // Register 5 holds 16 and register 7 holds 22, so a value also tells which register was read.
    return 3 * address + 1;
}

template <class T>
T* find(TPanelPage* page, const std::string& name)
{
    // A missing page gives null as well, so conditions can poll while no page is shown.
    return page ? dynamic_cast<T*>(page->findObjectByName(name)) : nullptr;
}

bool shows(TPanelPage* page, const std::string& name, int value)
{
    // Validity is tested before the number, so a value without a good reading does not count as
    // shown.
    auto* object = find<TNumericVariable>(page, name);
    return object && object->isValid() && object->lastValue() == value;
}

bool onPage(const TPanelRuntime& runtime, const std::string& name)
{
    // Compares whole file paths as the runtime resolves them, not the bare name.
    return runtime.page() && runtime.page()->fileName() == runtime.pageFileOf(name);
}

bool said(const TScriptedInteraction& messages, const QString& part)
{
    for (const auto& call : messages.messages())
        if (call.text.contains(part))
            return true;
    return false;
}

// Puts the runtime in front of a libmodbus peer with the counting proxy between them. A test
// builds pages with page, saves them into the temporary folder, starts one with run and then
// presses buttons by name.
class PanelRuntimeTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(peer.port(), 0);
        proxy = std::make_unique<CountingProxy>(peer.port());
        // The proxy leaves its port at 0 when it could not listen, and pages made with that port
        // would never get a value.
        ASSERT_NE(proxy->port(), 0);
    }

    // A page of the folder with one value on holding register address.
    std::unique_ptr<TPanelPage> page(int address, int pollInterval = 50)
    {
        // The pages point at the proxy's port and not at the peer's; otherwise their connections
        // would go uncounted.
        auto page = PanelPages::page(proxy->port(), pollInterval);
        // run waits for an object of this name, so a start page needs one.
        PanelPages::addValue(*page, 10, 10, address)->setName("value");
        return page;
    }
    std::string save(TPanelPage& page, const std::string& name)
    {
        return PanelPages::save(page, folder.path(), name);
    }
    void run(const std::string& start)
    {
        // Returns once the start page has its first valid reading, so the tests begin with the
        // channel already connected.
        ASSERT_TRUE(runtime.start(start, false));
        ASSERT_TRUE(waitFor([&] { return runtime.page() && find<TNumericVariable>(runtime.page(), "value") &&
                                         find<TNumericVariable>(runtime.page(), "value")->isValid(); }));
    }
    void press(const std::string& button)
    {
        // Looks on the page shown at this moment, which lets several pages use the same button
        // name, such as \"next\".
        auto* object = find<TButtonObject>(runtime.page(), button);
        ASSERT_NE(object, nullptr) << button;
        PanelPages::click(object);
    }

    // Members are destroyed from the last to the first: the runtime goes while the proxy still
    // stands, and the proxy goes before the peer it relays to.
    ModbusPeerProcess peer{ModbusPeerProcess::libmodbusServer({"--lifetime", "170"})};
    std::unique_ptr<CountingProxy> proxy;
    QTemporaryDir folder;
    TScriptedInteraction messages;
    TPanelRuntime runtime{TDeviceSettings()};
};

TEST_F(PanelRuntimeTest, StartPageRunsLiveAndHiddenObjectsAreNotDrawn)
{
    auto start = page(5);
    // The hidden and the shown object read the same register, 6, so they differ only in the flag
    // and the position.
    TNumericVariable* hidden = PanelPages::addValue(*start, 10, 60, 6);
    hidden->setName("hidden");
    hidden->setVisibleFlag(false);
    PanelPages::addValue(*start, 10, 110, 6)->setName("shown");
    run(save(*start, "start"));
    // Expects 16 and 19. Waiting for both ensures that the picture below is taken with values on
    // the page.
    EXPECT_TRUE(waitFor([&] { return shows(runtime.page(), "value", peerValue(5)) &&
                                     shows(runtime.page(), "shown", peerValue(6)); }));

    // The hidden object still runs, but nothing of it is on the screen.
    auto* hiddenObject = find<TNumericVariable>(runtime.page(), "hidden");
    ASSERT_NE(hiddenObject, nullptr);
    EXPECT_FALSE(hiddenObject->isVisible());
    const QImage picture = runtime.window()->grab().toImage();
    const QColor background = TColor::toQColor(runtime.page()->effectiveBackgroundColor());
    // Counts the pixels in an area that differ from the page's background; each comparison adds 0
    // or 1.
    const auto marked = [&](const QRect& area) {
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                count += picture.pixelColor(x, y) != background;
        return count;
    };
    EXPECT_EQ(marked(hiddenObject->geometry()), 0);
    // The counterpart to the zero above: it shows that the count does notice an object that is
    // drawn.
    EXPECT_GT(marked(find<TNumericVariable>(runtime.page(), "shown")->geometry()), 0);
}

TEST_F(PanelRuntimeTest, TheTextFormatShowsTheValuesText)
{
    // Value text files are found in the current folder.
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is set back at the end for the tests
    // that follow.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    QFile texts("larm.txt");
    ASSERT_TRUE(texts.open(QIODevice::WriteOnly));
    // Register 2 holds 3 * 2 + 1 = 7, which picks the second line. The line for 6 is there so that
    // simply taking the first text would fail.
    texts.write("6 Pump off\n7 Pump on\n");
    texts.close();
    auto start = page(2);
    auto* value = find<TNumericVariable>(start.get(), "value");
    TNumericFields f = value->numericFields();
    f.format = TValueFormat::text;
    f.textFile = "larm.txt";
    value->setNumericFields(f);
    run(save(*start, "start"));
    EXPECT_TRUE(waitFor([&] {
        auto* shown = find<TNumericVariable>(runtime.page(), "value");
        return shown && shown->fields().text == "Pump on";
    }));
    QDir::setCurrent(before);
}

TEST_F(PanelRuntimeTest, ChangePanelKeepsTheConnectionOfAnUnchangedChannel)
{
    auto start = page(5);
    PanelPages::addButton(*start, 10, 100, ChangePanel, "second")->setName("next");
    auto second = page(7);
    PanelPages::addButton(*second, 10, 100, ChangePanel, "third")->setName("next");
    // Another poll interval is another connection.
    auto third = page(8, 60);
    // The target pages have to be on disk before their buttons are pressed; the runtime loads them
    // from the folder.
    save(*second, "second");
    save(*third, "third");
    run(save(*start, "start"));
    EXPECT_EQ(proxy->connections(), 1);

    press("next");
    // Waiting for 22, the content of register 7, shows that the new page is really being read, so
    // the count below is not taken too early.
    ASSERT_TRUE(waitFor([&] { return onPage(runtime, "second") && shows(runtime.page(), "value", peerValue(7)); }));
    EXPECT_EQ(proxy->connections(), 1) << "the PLC saw the unchanged channel connect again";

    press("next");
    ASSERT_TRUE(waitFor([&] { return onPage(runtime, "third") && shows(runtime.page(), "value", peerValue(8)); }));
    // The third page polls at 60 instead of 50, so its channel differs and the count goes from 1
    // to 2.
    EXPECT_EQ(proxy->connections(), 2);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PanelRuntimeTest, APageThatCannotRunLeavesTheRunningOne)
{
    run(save(*page(5), "start"));
    QFile broken(folder.path() + QStringLiteral("/broken.vtn"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Starts with the bytes 56 11, the page magic 0x1156 in little-endian order, so the file
    // begins like a page but does not hold one.
    broken.write("\x56\x11\x0D\x06 not a page");
    broken.close();
    auto unreachable = page(9);
    // Clearing the bit leaves the rest of the channel in place but its protocol unspecified, which
    // the runtime has to report.
    unreachable->commParams(0).specifiedMask &= ~TCommParams::specProtocol;
    save(*unreachable, "nochan");

    // The last two cases must be refused for the name itself, with another message than the one
    // for a well-formed name that has no file.
    const struct {
        const char* name;
        const char* message;
    } cases[] = {
        {"missing", "does not exist"},
        {"broken", "cannot be shown"},
        {"nochan", "Protocol not specified"},
        {"../start", "is not the name of a page"},
        {"", "is not the name of a page"},
    };
    // The pointer is kept to show that the very same page object stays, not a fresh copy of it.
    TPanelPage* running = runtime.page();
    for (const auto& c : cases) {
        // Cleared for each case, so that a message from an earlier one cannot satisfy the check.
        messages.clear();
        EXPECT_FALSE(runtime.changePage(c.name)) << c.name;
        EXPECT_EQ(runtime.page(), running) << c.name;
        EXPECT_TRUE(said(messages, QString::fromLatin1(c.message))) << c.name;
    }
    // Still live.
    peer.stop();
    // With the peer stopped, a page that still polls loses its valid reading; one that had been
    // halted would go on showing the old value.
    EXPECT_TRUE(waitFor([&] { return !find<TNumericVariable>(running, "value")->isValid(); }));
}

TEST_F(PanelRuntimeTest, ExitAsksForItsPasswordAndEndsOnlyOnTheRightOne)
{
    auto start = page(5);
    PanelPages::addButton(*start, 10, 100, Exit, {}, "s3cret")->setName("exit");
    run(save(*start, "start"));
    QSignalSpy finished(&runtime, &TPanelRuntime::finished);

    // Called before the press, so that the poll for the dialog is already running when it opens.
    // typed is captured by value because the handler runs after this function has returned.
    const auto answer = [](const QString& typed) {
        PanelPages::answerNext<TPasswordDlg>([typed](TPasswordDlg& dialog) {
            dialog.findChild<QLineEdit*>(QStringLiteral("passwordEdit"))->setText(typed);
            dialog.accept();
        });
    };
    // One character short of the password, so a comparison that accepted a beginning would be
    // caught.
    answer(QStringLiteral("s3cre"));
    press("exit");
    EXPECT_TRUE(waitFor([&] { return said(messages, QStringLiteral("Wrong password.")); }));
    EXPECT_EQ(finished.count(), 0);
    EXPECT_NE(runtime.page(), nullptr);

    PanelPages::answerNext<TPasswordDlg>([](TPasswordDlg& dialog) { dialog.reject(); });
    press("exit");
    // That nothing happens cannot be waited for, so the test gives a wrong exit 300 ms to show
    // itself.
    QTest::qWait(300);
    EXPECT_EQ(finished.count(), 0);

    answer(QStringLiteral("s3cret"));
    press("exit");
    EXPECT_TRUE(waitFor([&] { return finished.count() == 1; }));
    // Finishing also takes the page down, so the runtime holds none afterwards.
    EXPECT_EQ(runtime.page(), nullptr);
}

TEST_F(PanelRuntimeTest, OptionsMenuAndTerminal)
{
    auto start = page(5);
    PanelPages::addButton(*start, 10, 60, ChangePanel, "second")->setName("next");
    PanelPages::addButton(*start, 10, 120, OpenTerminal)->setName("terminal");
    auto second = page(7);
    PanelPages::addButton(*second, 10, 100, ShowOptionsMenu)->setName("options");
    save(*second, "second");
    run(save(*start, "start"));
    QSignalSpy finished(&runtime, &TPanelRuntime::finished);

    press("terminal");
    // An action the device lacks has to end in a message that names it.
    EXPECT_TRUE(waitFor([&] {
        return said(messages, QStringLiteral("The action \"Open terminal\" is not available on this device."));
    }));

    // Presses a button of the operator menu by its object name. Only the pointer is captured,
    // which holds because the callers pass string literals.
    const auto choose = [](const char* button) {
        PanelPages::answerNext<TOperatorMenuDlg>([button](TOperatorMenuDlg& menu) {
            menu.findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    };
    press("next");
    ASSERT_TRUE(waitFor([&] { return onPage(runtime, "second"); }));
    // Each choice is set up before the press that opens the menu and serves for one menu only, so
    // it is repeated for each of the three.
    choose("aboutButton");
    press("options");
    EXPECT_TRUE(waitFor([&] { return said(messages, QStringLiteral("HMIKorvoPanel (HMI Korvo) 1.0.0.1")); }));
    choose("startPageButton");
    press("options");
    EXPECT_TRUE(waitFor([&] { return onPage(runtime, "start"); }));

    // The start page has no options button, so the test returns to the second page before it can
    // choose exit.
    press("next");
    ASSERT_TRUE(waitFor([&] { return onPage(runtime, "second"); }));
    choose("exitButton");
    press("options");
    EXPECT_TRUE(waitFor([&] { return finished.count() == 1; }));
}

TEST_F(PanelRuntimeTest, InactivityReturnsToTheStartPage)
{
    auto start = page(5);
    PanelPages::addButton(*start, 10, 100, ChangePanel, "second")->setName("next");
    auto second = page(7);
    // Return to the start page after one second without input; the start page itself sets no such
    // time.
    second->setProperties({true, 1});
    save(*second, "second");
    run(save(*start, "start"));

    press("next");
    ASSERT_TRUE(waitFor([&] { return onPage(runtime, "second"); }));
    // The clock starts once the second page has been seen, a little after its inactivity time
    // began. The lower bound is therefore 900 ms and not the full 1000.
    QElapsedTimer idle;
    idle.start();
    EXPECT_TRUE(waitFor([&] { return onPage(runtime, "start"); }, 5000));
    EXPECT_GE(idle.elapsed(), 900);
    // The start page must also be live again, with 16 from register 5, not merely on the screen.
    EXPECT_TRUE(waitFor([&] { return shows(runtime.page(), "value", peerValue(5)); }));
}

TEST_F(PanelRuntimeTest, InactivityWaitsForAnOpenDialogOfThePage)
{
    auto start = page(5);
    PanelPages::addButton(*start, 10, 100, ChangePanel, "second")->setName("next");
    auto second = page(7);
    second->setProperties({true, 1});
    save(*second, "second");
    run(save(*start, "start"));
    press("next");
    ASSERT_TRUE(waitFor([&] { return onPage(runtime, "second") && shows(runtime.page(), "value", peerValue(7)); }));

    // The operator opens the change-value dialog of the page's value and leaves it open for more
    // than the inactivity time (the click returns once the dialog is closed).
    bool stayed = false;
    // Waits for any QDialog, since the test does not depend on which class asks for the new value.
    PanelPages::answerNext<QDialog>([&](QDialog& open) {
        // 2.5 s is well past the inactivity time of 1 s. The timer has the dialog as its context,
        // so it is dropped if the dialog goes away first.
        QTimer::singleShot(2500, &open, [&] {
            stayed = onPage(runtime, "second");
            open.reject();
        });
    });
    PanelPages::click(find<TNumericVariable>(runtime.page(), "value"));
    // stayed also remains false when no dialog opened at all, so this check covers that case too.
    EXPECT_TRUE(stayed) << "the page went while its dialog was open";
    // Once the dialog is closed the inactivity time must work again and bring back the start page.
    EXPECT_TRUE(waitFor([&] { return onPage(runtime, "start"); }, 5000));
}

}  // namespace
