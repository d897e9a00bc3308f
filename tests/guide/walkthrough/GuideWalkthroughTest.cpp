// The getting-started chapter done word for word in the real window under Xvfb: every step first
// checks that the chapter still says what the test is about to do, then does it with the mouse and
// the keyboard on the real dialogs, against plcsim started for the demo page as scripts/run-studio
// starts it. One deviation: the simulator serves on a free port, which the test gives the demo
// page and types where the chapter says 5020 (other builds use the machine too).
#include "tests/studio/testrun/TestRunSupport.h"

#include "studio/designer/TDesignerWindow.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/objects/TPanelObject.h"
#include "studio/objects/text/TTextObject.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QAbstractItemView>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using TestRunSupport::waitFor;

// Runs a step on the next modal widget that matches while exec() waits, as a person would; the
// timer it returns is deleted to give up a step that may not come.
QTimer* whenModal(const std::function<bool(QWidget&)>& match, const std::function<void(QWidget&)>& step)
{
    // Owned by the application object, so it outlives the function that armed it and is freed at
    // exit if its dialog never shows.
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    // A dialog's exec() blocks the caller but runs an event loop, and this timer fires inside that
    // loop. So the watcher must be armed before the click or command that opens the dialog. The
    // step is copied here, but variables it captures by reference stay the caller's and must live
    // until it has run.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, match, step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible() && match(*modal)) {
            // Stopped before the step, because a step may wait or open further dialogs, and a
            // timer still running would start the same step again from that inner loop.
            // deleteLater() does not take effect in inner loops, so the captured step stays alive
            // while it runs.
            timer->stop();
            timer->deleteLater();
            step(*modal);
        }
    });
    timer->start();
    return timer;
}

std::function<bool(QWidget&)> titled(const QString& title)
{
    // Matches the start of the title, so a title that goes on after the given words is accepted as
    // well.
    return [title](QWidget& w) { return w.windowTitle().startsWith(title); };
}

std::function<bool(QWidget&)> messageSaying(const QString& text)
{
    // While another dialog is in front the cast gives null, so a watcher armed inside a dialog's
    // step passes over that dialog and waits for the message box on top of it.
    return [text](QWidget& w) {
        auto* box = qobject_cast<QMessageBox*>(&w);
        return box && box->text().contains(text);
    };
}

QString withoutMnemonic(QString text)
{
    // Cuts a shortcut written after a tab, then the ampersands, then three trailing dots: "Save
    // &as...\tCtrl+S" becomes "Save as". Menu items, buttons and labels are all compared in this
    // form.
    text = text.section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
    if (text.endsWith(QLatin1String("...")))
        text.chop(3);
    return text;
}

void clickButton(QWidget& dialog, const QString& text)
{
    // The text is expected without ampersand or dots, since the button's own text is stripped of
    // them before the comparison.
    for (QAbstractButton* b : dialog.findChildren<QAbstractButton*>())
        if (withoutMnemonic(b->text()) == text && b->isVisible()) {
            // The click may close the dialog and take its buttons with it, so the loop is left at
            // once and no further pointer from the list is touched.
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString() << " in " << dialog.windowTitle().toStdString();
}

// The field a label names (its buddy), as a person finds it by the text beside it.
QWidget* fieldLabelled(QWidget& dialog, const QString& label)
{
    // A label without a buddy is passed over. When no label fits, the result is null, which
    // qobject_cast passes on and choose() and type() report as a failure.
    for (QLabel* l : dialog.findChildren<QLabel*>())
        if (withoutMnemonic(l->text()) == label && l->buddy())
            return l->buddy();
    return nullptr;
}

// The widget in the same grid row as the given one, in the column whose header says so, or in
// column 1 when no header is named.
QWidget* besides(QWidget& dialog, QWidget* inRow, const QString& columnHeader = {})
{
    // indexOf() knows just the items placed directly in a grid, so with nested grids the search
    // goes on until it reaches the one that holds the widget itself.
    for (QGridLayout* grid : dialog.findChildren<QGridLayout*>()) {
        const int at = grid->indexOf(inRow);
        if (at < 0)
            continue;
        int row, column, rows, columns;
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        int wanted = 1;
        // The header gives the column and the known widget the row. With the Red field in row 3
        // and "Invert" heading column 2, the cell looked up is (3, 2). A header this grid lacks
        // leaves column 1.
        if (!columnHeader.isEmpty())
            for (int i = 0; i < grid->count(); ++i) {
                auto* header = qobject_cast<QLabel*>(grid->itemAt(i)->widget());
                if (header && withoutMnemonic(header->text()) == columnHeader) {
                    int r, rs, cs;
                    grid->getItemPosition(i, &r, &wanted, &rs, &cs);
                }
            }
        QLayoutItem* item = grid->itemAtPosition(row, wanted);
        return item ? item->widget() : nullptr;
    }
    return nullptr;
}

QCheckBox* rowBox(QWidget& dialog, const QString& row)
{
    // A row of the parameter dialog is found by the text of its own tick box; null means there is
    // no such row, which the callers assert against.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (withoutMnemonic(box->text()) == row)
            return box;
    return nullptr;
}

// A tick box ticked (or cleared) as from the keyboard: Space on the box.
void tick(QCheckBox* box)
{
    // Space toggles, so a box that is already ticked would be cleared: the caller has to know or
    // test the state first.
    QTest::keyClick(box, Qt::Key_Space);
}

// An entry chosen from the keyboard, as a person steps through a closed list.
void choose(QComboBox* list, const QString& entry)
{
    // A failed ASSERT returns from this helper alone; the calling step carries on with the failure
    // recorded.
    ASSERT_NE(list, nullptr);
    const int index = list->findText(entry);
    ASSERT_GE(index, 0) << "the list does not offer " << entry.toStdString();
    list->setFocus();
    // Home gives a known start whatever was selected before: an entry at index 3 is then reached
    // with three presses of Down.
    QTest::keyClick(list, Qt::Key_Home);
    // The count bounds the presses, so a list that does not react to Down ends in the failed check
    // below instead of an endless loop.
    for (int i = 0; i < list->count() && list->currentIndex() < index; ++i)
        QTest::keyClick(list, Qt::Key_Down);
    ASSERT_EQ(list->currentIndex(), index);
}

void type(QWidget* field, const QString& text)
{
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr);
    // With the old text selected, the first key replaces it; otherwise the new text would be added
    // to what the field already held. Key events are used rather than setText() because they pass
    // the field's validator and count as editing by the user.
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Green or red, as the LED's lamp shows at its centre.
QString lampColour(QWidget* led)
{
    // grab() paints the widget into an image of its own, so nothing lying over the window can
    // change the colour read.
    const QImage image = led->grab().toImage();
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    // One channel must lead both others by more than 60. RGB (0, 200, 0) is green, while (200,
    // 180, 0) is neither, since 200 is not above 240, and comes back as "#c8b400", which a failure
    // message then shows.
    if (c.green() > c.red() + 60 && c.green() > c.blue() + 60)
        return QStringLiteral("green");
    if (c.red() > c.green() + 60 && c.red() > c.blue() + 60)
        return QStringLiteral("red");
    return c.name();
}

// A lamp that blinks: green and red in turn, each at least twice.
void expectBlinking(QWidget* led)
{
    // Holds changes of colour, not samples: readings of green, green, red, green, red are stored
    // as green, red, green, red, which is enough to pass. A steady lamp leaves one entry and uses
    // up the 15 seconds.
    QStringList seen;
    waitFor([&] {
        const QString now = lampColour(led);
        if (seen.isEmpty() || seen.back() != now)
            seen << now;
        return seen.count(QStringLiteral("green")) >= 2 && seen.count(QStringLiteral("red")) >= 2;
    }, 15000);
    // The result of the wait is not used; these two checks decide and print the sequence of
    // colours seen.
    EXPECT_GE(seen.count(QStringLiteral("green")), 2) << seen.join(' ').toStdString();
    EXPECT_GE(seen.count(QStringLiteral("red")), 2) << seen.join(' ').toStdString();
}

// Gives a test its own temporary folder, a running simulator, the chapter as one line of text and
// a watchdog for stray dialogs. The simulator starts in SetUp because demoPage() and the parameter
// rows need the port it reports.
class GuideWalkthrough : public testing::Test {
protected:
    static void SetUpTestSuite() { TestRunSupport::startStudioParts(); }

    void SetUp() override
    {
        QFile file(QStringLiteral(KORVO_GUIDE_START));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // One line of text, as it reads: line breaks, indents and escapes do not count.
        chapter = QString::fromUtf8(file.readAll())
                      .replace(QLatin1String("\\*"), QLatin1String("*"))
                      .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        ASSERT_TRUE(dir.isValid());
        startSimulator();
        registerServer();
        // A dialog the chapter does not announce would wait for ever: it fails the test and is
        // closed, with what it said.
        watchdog.setInterval(500);
        QObject::connect(&watchdog, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Any change of the front dialog, including to none, restarts the clock, so the time
            // counts for one dialog at a time and a message box on top of another dialog gets its
            // own 8 seconds.
            if (modal != lastModal) {
                lastModal = modal;
                modalSince.start();
                return;
            }
            // Checked every 500 ms, so a dialog is closed roughly 8 to 9 seconds after it appears.
            // The limit is longer than any single 5 second wait made inside a dialog's step.
            if (modal && modalSince.elapsed() > 8000) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                ADD_FAILURE() << "unexpected dialog \"" << modal->windowTitle().toStdString() << "\": "
                              << (box ? box->text().toStdString() : std::string());
                // reject() makes the blocked exec() return as if cancelled, so the test can go on
                // and report instead of hanging.
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        watchdog.start();
    }

    void TearDown() override
    {
        // terminate() merely asks the process to end; the wait lets it do so before the QProcess
        // member is destroyed, which would kill a process still running.
        if (simulator.state() != QProcess::NotRunning) {
            simulator.terminate();
            simulator.waitForFinished(5000);
        }
    }

    // The chapter must still say what the step does.
    void says(const QString& words) const
    {
        // An expectation rather than an assertion, so one run lists every sentence that has
        // changed. The words keep the chapter's markup, such as ** and backticks, and need single
        // spaces, as the chapter text was reduced to those.
        EXPECT_TRUE(chapter.contains(words)) << "the chapter no longer says: " << words.toStdString();
    }

    // plcsim --page for the demo page, as scripts/run-studio starts it, but on a free port.
    void startSimulator()
    {
        // Port 0 would never be accepted below, so the page is bound to a port the simulator has
        // really announced.
        simulator.start(QStringLiteral(KORVO_PLCSIM),
                        {QStringLiteral("--page"), QStringLiteral(KORVO_DEMO_PAGE), QStringLiteral("--free-ports")});
        ASSERT_TRUE(simulator.waitForStarted());
        QStringList lines;
        // Output arrives in pieces, so just complete lines are taken, until the line that says it
        // is serving; by then the line with the port has been read as well.
        ASSERT_TRUE(waitFor([&] {
            while (simulator.canReadLine())
                lines << QString::fromLatin1(simulator.readLine()).trimmed();
            return !lines.isEmpty() && lines.back().startsWith(QLatin1String("plcsim: serving"));
        }, 10000)) << lines.join('\n').toStdString() << simulator.readAllStandardError().toStdString();
        // Exactly one LISTENING line and the closing line are expected, so a demo page with a
        // second channel would need this check and the port lookup changed.
        ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
        ASSERT_TRUE(lines[0].startsWith(QLatin1String("LISTENING ")) && lines[0].contains(QLatin1String(" channel 0 ")))
            << lines[0].toStdString();
        // The port is the second word: "LISTENING 40123 ..." gives 40123. A word that is not a
        // number gives 0 and fails the next check.
        port = lines[0].section(QLatin1Char(' '), 1, 1).toInt();
        ASSERT_GT(port, 0);
    }

    // The simulator's answer to a "get" command.
    QString simulatorValue(const QString& what)
    {
        // Drops output left from before, so that an older VALUE line is not taken for the answer
        // to this command.
        simulator.readAll();
        simulator.write(("get " + what + "\n").toLatin1());
        QString answer;
        waitFor([&] {
            while (simulator.canReadLine()) {
                answer = QString::fromLatin1(simulator.readLine()).trimmed();
                if (answer.startsWith(QLatin1String("VALUE ")))
                    return true;
            }
            return false;
        }, 5000);
        // Removes the six characters of "VALUE ", so "VALUE 1234" gives "1234". If nothing arrives
        // in time the result is empty and the caller's comparison fails.
        return answer.mid(6);
    }

    static void registerServer()
    {
        QProcess regsvr;
        regsvr.start(QStringLiteral(KORVO_REGSVR), {QStringLiteral("-i:user"), QStringLiteral(KORVO_MODULE)});
        // The exit code means something only once the process has finished, hence the wait first.
        ASSERT_TRUE(regsvr.waitForFinished(20000));
        ASSERT_EQ(regsvr.exitCode(), 0) << regsvr.readAll().toStdString();
    }

    // The demo page as scripts/run-studio opens it, bound to the simulator's port.
    QString demoPage()
    {
        // Declared before the page, so it is destroyed after it; a page parented to this widget is
        // then not deleted twice.
        QWidget owner;
        TPanelFile file;
        std::unique_ptr<TPanelPage> page(file.load(KORVO_DEMO_PAGE, &owner));
        if (!page)
            return {};
        // Changes the page in memory, which is saved under a new name in the temporary folder; the
        // demo page in the source tree keeps its own port.
        page->commParams(0).portNumber = std::uint16_t(port);
        file.close();
        const QString copy = dir.filePath(QStringLiteral("demo.vtn"));
        TPanelFile target;
        return target.save(*page, copy.toStdString()) ? copy : QString();
    }

    // A menu command by its path, as the chapter writes it ("File → Save as..."); the menus are
    // opened on the way so that each item is enabled as a person would find it.
    void menu(QMainWindow& window, const QString& path)
    {
        // "File → Save as..." becomes "File" and "Save as...". The separator includes the blanks
        // around the arrow.
        const QStringList parts = path.split(QStringLiteral(" → "));
        QList<QAction*> actions = window.menuBar()->actions();
        for (int i = 0; i < parts.size(); ++i) {
            QAction* found = nullptr;
            for (QAction* a : actions)
                if (withoutMnemonic(a->text()) == withoutMnemonic(parts[i]))
                    found = a;
            ASSERT_NE(found, nullptr) << "no menu item " << parts[i].toStdString();
            if (QMenu* sub = found->menu()) {
                // The menu is not really shown, so its signal is sent by hand for code that fills
                // or enables items at that moment. The actions are read afterwards because such
                // code may have changed them.
                emit sub->aboutToShow();
                actions = sub->actions();
                continue;
            }
            // An item without a submenu has to be the last part of the path.
            ASSERT_EQ(i, parts.size() - 1);
            ASSERT_TRUE(found->isEnabled()) << path.toStdString() << " is greyed";
            // Runs the command directly and returns when it is done. For a command that opens a
            // dialog with exec() that is after the dialog has closed, so its whenModal() step must
            // be armed before menu() is called.
            found->trigger();
        }
    }

    TPanelObject* objectNamed(TPanelPage* page, const std::string& name)
    {
        // Names are compared exactly; without a match the result is null, which the test asserts
        // against before use.
        for (TPanelObject* o : page->objects())
            if (o->name() == name)
                return o;
        return nullptr;
    }

    QString chapter;
    QTemporaryDir dir;
    QTimer watchdog;
    // Compared by address and not dereferenced, so it may still point to a dialog that is gone.
    QWidget* lastModal = nullptr;
    QElapsedTimer modalSince;
    QProcess simulator;
    int port = 0;
};

// The steps build on one another in the chapter's order: the demo page, a new page with an LED,
// its channel, saving, opening again and a test run of what was opened. The page pointer is
// fetched anew after New and Open, since those replace the page.
TEST_F(GuideWalkthrough, TheFirstPageChapterDoneWordForWord)
{
    const QString demo = demoPage();
    ASSERT_FALSE(demo.isEmpty());
    // A settings file in the fresh temporary folder does not exist yet, so no settings of the
    // machine's user influence the run.
    const std::string settings = dir.filePath(QStringLiteral("Vireton.ini")).toStdString();

    // The demo page.
    says(QStringLiteral("The studio opens the demo page, bound to the simulator."));
    TDesignerWindow window({demo}, settings);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    TPanelPage* page = window.page();
    ASSERT_NE(page, nullptr);

    says(QStringLiteral("Press **Test run** (the green toolbar button, or *Options → Test run*). The counter and the "
                        "sine start to change, and the lamp turns green and red in turn."));
    menu(window, QStringLiteral("Options → Test run"));
    ASSERT_EQ(window.page()->mode(), TPanelPage::TestRunMode);
    auto* counter = dynamic_cast<TTextObject*>(objectNamed(page, "counter"));
    ASSERT_NE(counter, nullptr);
    std::string first;
    // The assignment inside the condition keeps the very text that ended the wait, so the next
    // wait compares with a real value and not with the "**" shown before one arrives.
    ASSERT_TRUE(waitFor([&] { return (first = counter->fields().text) != "**" && !first.empty(); }, 15000));
    EXPECT_TRUE(waitFor([&] { return counter->fields().text != first; }, 5000)) << "the counter stays at " << first;
    TPanelObject* demoLamp = objectNamed(page, "lamp");
    ASSERT_NE(demoLamp, nullptr);
    expectBlinking(demoLamp);

    says(QStringLiteral("Click the set point: its dialog, \"Set point\", asks for the new value. Type `1234` and press "
                        "Enter; the value goes to the simulator and the set point shows it after the next poll."));
    auto* setPoint = dynamic_cast<TTextObject*>(objectNamed(page, "setPoint"));
    ASSERT_NE(setPoint, nullptr);
    says(QStringLiteral("A value outside the range (`70000`, say) is refused with a message that names the range, "
                        "\"Enter a whole number from 0 to 65535.\"; the dialog stays open and nothing is written."));
    bool asked = false;
    QString refusal;
    // Both watchers use local variables by reference, so the waits after the click also keep those
    // variables alive until the step has run.
    whenModal(titled(QStringLiteral("Set point")), [&](QWidget& dialog) {
        asked = true;
        auto* edit = dialog.findChild<QLineEdit*>();
        // Armed before Enter is pressed, because the refusal opens its message box while that key
        // is handled, and the key press returns once the box is answered.
        whenModal(messageSaying(QStringLiteral("70000")), [&](QWidget& box) {
            refusal = qobject_cast<QMessageBox*>(&box)->text();
            clickButton(box, QStringLiteral("OK"));
        });
        type(edit, QStringLiteral("70000"));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return !refusal.isEmpty(); }, 5000));
        EXPECT_TRUE(refusal.contains(QLatin1String("Enter a whole number from 0 to 65535."))) << refusal.toStdString();
        EXPECT_TRUE(dialog.isVisible());
        // The refused text is left selected, so a person can type the next value straight over it.
        EXPECT_EQ(edit->selectedText(), QLatin1String("70000"));
        // Asks the simulator itself, not the page, so a value that was written despite the refusal
        // would be noticed.
        EXPECT_EQ(simulatorValue(QStringLiteral("0:Device1.R2")), QLatin1String("0"));
        type(edit, QStringLiteral("1234"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(setPoint, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return asked; }, 5000));
    // The simulator is asked first and the page second, because the set point shows the new value
    // after a later poll.
    EXPECT_TRUE(waitFor([&] { return simulatorValue(QStringLiteral("0:Device1.R2")) == QLatin1String("1234"); }, 5000));
    EXPECT_TRUE(waitFor([&] { return setPoint->fields().text == "1234"; }, 5000)) << setPoint->fields().text;

    says(QStringLiteral("Press **Test run** again to return to the designer."));
    // The same command starts and stops the test run, so the mode is checked after each use.
    menu(window, QStringLiteral("Options → Test run"));
    EXPECT_EQ(window.page()->mode(), TPanelPage::DesignerMode);

    // Your own page.
    says(QStringLiteral("Choose *File → New* for an empty page. (If the studio asks whether to save the demo page, "
                        "answer No.)"));
    // The question comes only if the page counts as modified. The pointer is kept so that an
    // unused watcher can be removed before the later dialogs.
    QTimer* saveQuestion = whenModal(messageSaying(QStringLiteral("is modified")), [](QWidget& box) { clickButton(box, "No"); });
    menu(window, QStringLiteral("File → New"));
    delete saveQuestion;
    page = window.page();
    ASSERT_TRUE(page->objects().empty());

    says(QStringLiteral("Choose *Insert → LED* and click on the page where the lamp should go."));
    menu(window, QStringLiteral("Insert → LED"));
    // The position is relative to the page's origin inside the widget, hence the offset added to
    // it.
    QTest::mouseClick(page, Qt::LeftButton, {}, page->pageOrigin() + QPoint(64, 48));
    ASSERT_EQ(page->objects().size(), 1u);
    TPanelObject* led = page->objects().front();
    EXPECT_STREQ(led->kindName(), "LED");

    says(QStringLiteral("Right-click the new LED: the dialog \"Light emitting diode ( LED )\" opens."));
    says(QStringLiteral("Set *Variable area* to \"Q\"."));
    says(QStringLiteral("Type `0` in the *Green* row and `0` in the *Red* row, and tick *Invert* in the *Red* row."));
    says(QStringLiteral("Press OK."));
    bool filled = false;
    whenModal(titled(QStringLiteral("Light emitting diode ( LED )")), [&](QWidget& dialog) {
        choose(qobject_cast<QComboBox*>(fieldLabelled(dialog, QStringLiteral("Variable area"))), QStringLiteral("Q"));
        QWidget* green = fieldLabelled(dialog, QStringLiteral("Green"));
        QWidget* red = fieldLabelled(dialog, QStringLiteral("Red"));
        type(green, QStringLiteral("0"));
        type(red, QStringLiteral("0"));
        // Both colours use address 0 of area Q, and Invert on Red makes them opposites: the output
        // on gives green, off gives red.
        auto* invert = qobject_cast<QCheckBox*>(besides(dialog, red, QStringLiteral("Invert")));
        ASSERT_NE(invert, nullptr);
        tick(invert);
        EXPECT_TRUE(invert->isChecked());
        // Set after the assertion above, which would leave just this step; filled then stays false
        // and the check after the click ends the test.
        filled = true;
        clickButton(dialog, QStringLiteral("OK"));
    });
    QTest::mouseClick(led, Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(filled);

    says(QStringLiteral("Choose *Format → Communication parameters → Channel 0...* to say where the PLC is. A row "
                        "counts only while its tick box is ticked; typing into a row's field or choosing from its list "
                        "ticks it. Fill these rows and make sure each of them is ticked:"));
    // One table serves three times: to check the chapter's rows, to fill the dialog and to compare
    // what it shows after reopening. The list flag tells a combo box from a text field.
    const struct {
        const char* row;
        QString value;
        bool list;
    } rows[] = {
        {"Connection type", QStringLiteral("TCP/IP"), true},
        {"IP-address", QStringLiteral("127.0.0.1"), false},
        {"Port number", QString::number(port), false},
        {"Protocol", QStringLiteral("Modbus/TCP class 1"), true},
        {"Device ID", QStringLiteral("1"), false},
    };
    // The port row is compared with 5020, as the chapter prints it, while the dialog gets the
    // simulator's real port.
    for (const auto& r : rows)
        says(QStringLiteral("| %1 | %2 |").arg(QLatin1String(r.row), QLatin1String(r.row) == QLatin1String("Port number")
                                                                         ? QStringLiteral("5020")
                                                                         : r.value));
    const QString portQuestion = QStringLiteral("Portnumber 502 is *normally* used for Modbus/TCP (Class 0,1,2). Ignore warning?");
    says(QStringLiteral("the studio asks \"%1\": answer Yes.").arg(portQuestion));
    QString questionAsked;
    whenModal(titled(QStringLiteral("Communication parameters")), [&](QWidget& dialog) {
        for (const auto& r : rows) {
            QCheckBox* box = rowBox(dialog, QLatin1String(r.row));
            ASSERT_NE(box, nullptr) << r.row;
            QWidget* field = besides(dialog, box);
            if (r.list)
                choose(qobject_cast<QComboBox*>(field), r.value);
            else
                type(field, r.value);
            // Tests the chapter's claim that filling a row ticks it. If that fails, the box is
            // ticked by hand so the later steps still have a usable channel.
            EXPECT_TRUE(box->isChecked()) << r.row << ": filling the row did not tick it";
            if (!box->isChecked())
                tick(box);
        }
        // The question opens while OK is being handled, so its watcher has to be waiting before
        // that click.
        whenModal(messageSaying(QStringLiteral("Portnumber 502")), [&](QWidget& box) {
            questionAsked = qobject_cast<QMessageBox*>(&box)->text();
            clickButton(box, QStringLiteral("Yes"));
        });
        clickButton(dialog, QStringLiteral("OK"));
    });
    menu(window, QStringLiteral("Format → Communication parameters → Channel 0..."));
    // If no question came, the text is empty and this comparison fails.
    EXPECT_EQ(questionAsked, portQuestion);

    says(QStringLiteral("Choose *File → Save as...* and save the page as `first.vtn`"));
    const QString saved = dir.filePath(QStringLiteral("first.vtn"));
    auto typeFileName = [](const QString& name) {
        // The name is copied into the returned step, which runs later, when the file dialog is
        // open.
        return [name](QWidget& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(edit, nullptr);
            type(edit, name);
            // The name field completes paths as the folder is read: a list that pops up takes
            // the first Enter, as it does for a person, who then presses Enter again.
            for (int i = 0; i < 3 && dialog.isVisible(); ++i) {
                if (QCompleter* completer = edit->completer(); completer && completer->popup()->isVisible())
                    completer->popup()->hide();
                QTest::keyClick(edit, Qt::Key_Return);
                // Lets the dialog close or the completer show its list before the loop looks at
                // them again.
                QCoreApplication::processEvents();
            }
        };
    };
    whenModal([](QWidget& w) { return qobject_cast<QFileDialog*>(&w) != nullptr; }, typeFileName(saved));
    menu(window, QStringLiteral("File → Save as..."));
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("HMI Korvo Studio - first"));

    says(QStringLiteral("Choose *File → Open...* and open `first.vtn` again: the LED is there, and *Channel 0...* shows "
                        "the five rows ticked with what you typed (close that dialog with Cancel)."));
    whenModal([](QWidget& w) { return qobject_cast<QFileDialog*>(&w) != nullptr; }, typeFileName(saved));
    menu(window, QStringLiteral("File → Open..."));
    page = window.page();
    ASSERT_EQ(page->objects().size(), 1u);
    EXPECT_STREQ(page->objects().front()->kindName(), "LED");
    bool checked = false;
    whenModal(titled(QStringLiteral("Communication parameters")), [&](QWidget& dialog) {
        for (const auto& r : rows) {
            QCheckBox* box = rowBox(dialog, QLatin1String(r.row));
            ASSERT_NE(box, nullptr) << r.row;
            EXPECT_TRUE(box->isChecked()) << r.row;
            QWidget* field = besides(dialog, box);
            // The values come from the file just loaded, so this checks saving and loading as well
            // as the dialog.
            const QString shown = r.list ? qobject_cast<QComboBox*>(field)->currentText()
                                         : qobject_cast<QLineEdit*>(field)->text();
            EXPECT_EQ(shown, r.value) << r.row;
        }
        checked = true;
        // Cancel leaves the page as loaded, so the test run below works with the parameters from
        // the file.
        clickButton(dialog, QStringLiteral("Cancel"));
    });
    menu(window, QStringLiteral("Format → Communication parameters → Channel 0..."));
    EXPECT_TRUE(checked);

    says(QStringLiteral("Press **Test run**: the LED turns green and red in turn as the simulator's coil goes on and "
                        "off, once a second."));
    says(QStringLiteral("Press **Test run** again to stop."));
    menu(window, QStringLiteral("Options → Test run"));
    ASSERT_EQ(window.page()->mode(), TPanelPage::TestRunMode);
    // The LED can change only when the saved port, protocol and address reach the simulator, so
    // this checks the whole chapter's result at once.
    expectBlinking(page->objects().front());
    menu(window, QStringLiteral("Options → Test run"));
    EXPECT_EQ(window.page()->mode(), TPanelPage::DesignerMode);
}

}  // namespace
