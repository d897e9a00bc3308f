// The designer driven as a person drives it: toolbar, menus, the mouse on the page and the
// file dialogs. Also run under Xvfb by test_editing_under_xvfb.
#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TDesignerWindow.h"
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TPageEditor.h"
#include "studio/designer/TSizeHandle.h"
#include "studio/objects/TStudioKinds.h"
#include "studio/designer/TToolbar.h"
#include "studio/designer/TZoomView.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TQtInteraction.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/led/TLedWndDlg.h"

#include "ui_LEDWndDlg.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "ModalStep.h"

namespace {

using namespace TDesignerCommand;


class WindowEditing : public testing::Test {
protected:
    // gtest runs this once before the first test of the suite, so the kinds are registered by the
    // time a window is built or a saved page is loaded.
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }
    // gtest makes a new fixture, and with it a new directory, for each test: two windows of one
    // test share this path, those of another test cannot see it.
    std::string settings() const { return dir.filePath("Vireton.ini").toStdString(); }

    // Must return void, because the ASSERT_ macros leave with a plain return.
    void show(TDesignerWindow& w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        // Shortcuts reach the active window only.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The window point of a page point.
    static QPoint at(const TPanelPage* page, QPoint pagePoint) { return pagePoint + page->pageOrigin(); }

    // Under X with xdotool the real pointer and keyboard are used, as a person would.
    static QString xdotool() { return QStandardPaths::findExecutable(QStringLiteral("xdotool")); }
    static bool realInput() { return QGuiApplication::platformName() == QLatin1String("xcb") && !xdotool().isEmpty(); }
    static QStringList screen(QPoint p) { return {QString::number(p.x()), QString::number(p.y())}; }
    static void runXdotool(const QStringList& args)
    {
        // The event loop runs meanwhile: the window sees the input as it comes.
        QProcess run;
        run.start(xdotool(), args);
        ASSERT_TRUE(QTest::qWaitFor([&] { return run.state() == QProcess::NotRunning; }, 10000));
        QApplication::processEvents();
    }
    // Presses at a point of a widget, holds past the move delay and lets go at another point.
    static void drag(QWidget* from, QPoint start, QWidget* to, QPoint end)
    {
        if (realInput()) {
            QStringList args = QStringList{"mousemove", "--sync"} + screen(from->mapToGlobal(start));
            args << "mousedown" << "1" << "sleep" << "0.4" << "mousemove" << "--sync"
                 << screen(to->mapToGlobal((start + end) / 2)) << "sleep" << "0.1" << "mousemove" << "--sync"
                 << screen(to->mapToGlobal(end)) << "sleep" << "0.1" << "mouseup" << "1";
            runXdotool(args);
        } else {
            QTest::mousePress(from, Qt::LeftButton, {}, start);
            QTest::qWait(TPageEditor::moveDelayMs + 150);
            QTest::mouseMove(to, end);
            QTest::mouseRelease(to, Qt::LeftButton, {}, end);
        }
    }
    // A key with modifiers; xdotool names it ("ctrl+z").
    static void press(QWidget* window, const char* xdotoolName, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        if (realInput())
            runXdotool({"key", "--clearmodifiers", QString::fromLatin1(xdotoolName)});
        else
            QTest::keyClick(window, key, modifiers);
    }

    QTemporaryDir dir;
    TScriptedInteraction scripted;
};

TEST_F(WindowEditing, InsertDragSaveAndReloadWithTheMouse)
{
    const QString file = dir.filePath("mouse.vtn");
    {
        // The inner block destroys this window before the second one opens the file, so the checks
        // at the end can only be met from what was written to disk.
        TDesignerWindow w({}, settings());
        show(w);
        TPanelPage* page = w.page();
        // The click on the toolbar only arms the insertion. The object is created by the click on
        // the page that follows, which also gives its place.
        QTest::mouseClick(w.toolbar(), Qt::LeftButton, {}, w.toolbar()->buttonRect(insertLed).center());
        EXPECT_EQ(w.editor()->mode(), TPageEditor::InsertPending);
        QTest::mouseClick(page, Qt::LeftButton, {}, at(page, {37, 45}));
        ASSERT_EQ(page->objects().size(), 1u);
        TPanelObject* led = page->objects().front();
        // The click goes to the nearest multiples of 16: 37 becomes 32 and 45 becomes 48.
        EXPECT_EQ(led->pageRect(), QRect(32, 48, 12, 12));

        // Held down past the move delay, dragged and let go: snapped to the grid.
        QTest::mousePress(led, Qt::LeftButton, {}, QPoint(5, 5));
        // A press turns into a move only when the button stays down for moveDelayMs; the extra 150
        // ms leave room for a late timer. qWait() keeps the event loop running, which a plain
        // sleep would not.
        QTest::qWait(TPageEditor::moveDelayMs + 150);
        EXPECT_EQ(w.editor()->mode(), TPageEditor::Moving);
        QTest::mouseMove(led, QPoint(40, 30));
        QTest::mouseRelease(led, Qt::LeftButton, {}, QPoint(45, 37));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.editor()->mode() == TPageEditor::Idle; }, 2000));
        // The shift is release minus press, (45, 37) - (5, 5) = (40, 32), added to (32, 48). 72
        // lies halfway between 64 and 80 and goes up.
        EXPECT_EQ(led->pageRect(), QRect(80, 80, 12, 12));  // (72, 80) snapped
        EXPECT_TRUE(page->isModified());

        // A text by the Insert menu, then Select all and Align top from the menu.
        w.action(insertText)->trigger();
        QTest::mouseClick(page, Qt::LeftButton, {}, at(page, {150, 200}));
        ASSERT_EQ(page->objects().size(), 2u);
        w.action(selectAll)->trigger();
        EXPECT_EQ(w.editor()->selected().size(), 2u);
        w.runCommand(alignTop);
        EXPECT_EQ(page->objects()[1]->pageRect().y(), 80);

        // The new page has no file name, so Ctrl+S asks for one while the key click is still being
        // handled.
        scripted.answerFile(file);
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(page->isModified());
        EXPECT_TRUE(QFile::exists(file));
    }
    // The constructor loads the file: the objects are checked without show().
    TDesignerWindow w({file}, settings());
    ASSERT_EQ(w.page()->objects().size(), 2u);
    EXPECT_EQ(w.page()->objects()[0]->pageRect(), QRect(80, 80, 12, 12));
    EXPECT_STREQ(w.page()->objects()[0]->kindName(), "LED");
    // x is the click at 150 snapped to 9 x 16 = 144; y is the top of the LED, taken over by Align
    // top before the save.
    EXPECT_EQ(w.page()->objects()[1]->pageRect().topLeft(), QPoint(144, 80));
}

// The pressed handle hides at once; the drag and the release must still reach the editor. Under
// X the real pointer is used: there the window system drops the grab of a hidden widget.
TEST_F(WindowEditing, ResizeByDraggingAHandle)
{
    TDesignerWindow w({}, settings());
    show(w);
    TPanelPage* page = w.page();
    auto* led = new TLedObject(page, 16, 16);
    TLedObject::Fields fields = led->fields();
    fields.anySize = true;
    led->setFields(fields);
    led->setPageRect(QRect(16, 16, 32, 32));
    w.editor()->select(led);
    TSizeHandle* corner = w.editor()->handles()[4];
    ASSERT_TRUE(corner->isVisible());
    const QPoint end = at(page, {93, 77});
    if (realInput()) {
        QStringList args = QStringList{"mousemove", "--sync"} + screen(corner->mapToGlobal(QPoint(2, 2)));
        args << "mousedown" << "1" << "sleep" << "0.2" << "mousemove" << "--sync"
             << screen(page->mapToGlobal(at(page, {70, 60})));
        args << "sleep" << "0.1" << "mousemove" << "--sync" << screen(page->mapToGlobal(end)) << "sleep"
             << "0.1" << "mouseup" << "1";
        runXdotool(args);
    } else {
        QTest::mousePress(corner, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(w.editor()->mode(), TPageEditor::Resizing);
        EXPECT_EQ(page->cursor().shape(), Qt::SizeFDiagCursor);
        QTest::mouseMove(page, at(page, {70, 60}));
        QTest::mouseMove(page, end);
        QTest::mouseRelease(page, Qt::LeftButton, {}, end);
    }
    // (93, 77) snapped to (96, 80).
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->pageRect() == QRect(16, 16, 80, 64); }, 3000))
        << led->pageRect().width() << " x " << led->pageRect().height();
    EXPECT_EQ(w.editor()->mode(), TPageEditor::Idle);
    EXPECT_EQ(page->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(page->isModified());
    EXPECT_TRUE(corner->isVisible());
}

// A drag and an arrow-key move are two steps, undone and made again by the keys; the title and
// the Edit menu say where the page stands.
TEST_F(WindowEditing, UndoAndRedoADragAndAnArrowMove)
{
    TDesignerWindow w({}, settings());
    show(w);
    TPanelPage* page = w.page();
    auto* led = new TLedObject(page, 16, 16);
    page->setModified(false);
    EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - unnamed");
    drag(led, QPoint(5, 5), page, at(page, {70, 60}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return led->pageRect().topLeft() == QPoint(64, 48); }, 3000))
        << led->pageRect().x() << "," << led->pageRect().y();
    for (int i = 0; i < 3; ++i)
        press(&w, "Right", Qt::Key_Right);
    ASSERT_TRUE(QTest::qWaitFor([&] { return led->pageRect().x() == 67; }, 3000));
    EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - unnamed*");
    w.updateMenuState();
    EXPECT_EQ(w.action(editUndo)->text(), "&Undo Move");

    press(&w, "ctrl+z", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->pageRect().topLeft() == QPoint(64, 48); }, 3000));
    press(&w, "ctrl+z", Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->pageRect().topLeft() == QPoint(16, 16); }, 3000));
    EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - unnamed");
    EXPECT_FALSE(w.action(editUndo)->isEnabled());
    EXPECT_EQ(w.action(editRedo)->text(), "&Redo Move");

    press(&w, "ctrl+y", Qt::Key_Y, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->pageRect().topLeft() == QPoint(64, 48); }, 3000));
    press(&w, "ctrl+shift+z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->pageRect().topLeft() == QPoint(67, 48); }, 3000));
    EXPECT_EQ(w.windowTitle(), "HMI Korvo Studio - unnamed*");
}

// Insert, move and resize by the mouse at 50 % and 200 % give the page that 100 % gives: the
// mouse lands on page points, and snapping works on them. (Even page points: at 50 % a screen
// pixel is two page pixels.)
TEST_F(WindowEditing, ZoomedEditingGivesTheSamePage)
{
    std::vector<std::vector<QRect>> pages;
    for (const int zoom : {100, 50, 200}) {
        SCOPED_TRACE(zoom);
        TDesignerWindow w({}, settings());
        show(w);
        // Guides snap within screen pixels, so near a line they differ by zoom; the grid does not.
        w.runCommand(viewAlignmentGuides);
        w.setZoom(zoom);
        ASSERT_EQ(w.zoom(), zoom);
        TPanelPage* page = w.page();
        TZoomView* view = w.zoomView();
        ASSERT_EQ(view->isVisible(), zoom != 100);
        // The mouse at a page point: on the zoom view, or at 100 % on the window under it.
        struct Spot {
            QWidget* widget;
            QPoint point;
        };
        const auto on = [&](QPoint pagePoint) -> Spot {
            if (zoom != 100)
                return {view->viewport(), view->mapFromScene(QPointF(pagePoint))};
            const QPoint p = at(page, pagePoint);
            QWidget* child = page->childAt(p);
            return child ? Spot{child, child->mapFrom(page, p)} : Spot{page, p};
        };
        const auto press = [&](QPoint pagePoint) {
            const Spot spot = on(pagePoint);
            QTest::mousePress(spot.widget, Qt::LeftButton, {}, spot.point);
            return spot.widget;
        };
        w.runCommand(insertCheckBox);
        const Spot click = on({38, 46});
        QTest::mouseClick(click.widget, Qt::LeftButton, {}, click.point);
        ASSERT_EQ(page->objects().size(), 1u);
        TPanelObject* box = page->objects().front();
        EXPECT_EQ(box->pageRect().topLeft(), QPoint(32, 48));

        // Held, dragged and let go: snapped in page pixels.
        // The widget that took the press keeps the mouse until the release.
        QWidget* held = press({40, 52});
        QTest::qWait(TPageEditor::moveDelayMs + 150);
        ASSERT_EQ(w.editor()->mode(), TPageEditor::Moving);
        const auto heldAt = [&](QPoint pagePoint) { return held->mapFromGlobal(on(pagePoint).widget->mapToGlobal(on(pagePoint).point)); };
        QTest::mouseMove(held, heldAt({80, 100}));
        QTest::mouseRelease(held, Qt::LeftButton, {}, heldAt({112, 130}));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.editor()->mode() == TPageEditor::Idle; }, 2000));

        // The bottom-right handle, dragged: its centre is the object's corner.
        const QRect r = box->pageRect();
        const QPoint corner = r.topLeft() + QPoint(r.width(), r.height());
        TSizeHandle* handle = w.editor()->handles()[4];
        ASSERT_TRUE(handle->isVisible());
        EXPECT_EQ(handle->width() * zoom / 100, TSizeHandle::size) << "a handle keeps its screen size";
        held = press(corner);
        ASSERT_EQ(w.editor()->mode(), TPageEditor::Resizing);
        QTest::mouseMove(held, heldAt(corner + QPoint(30, 30)));
        QTest::mouseRelease(held, Qt::LeftButton, {}, heldAt(corner + QPoint(46, 22)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.editor()->mode() == TPageEditor::Idle; }, 2000));
        pages.push_back({box->pageRect()});
    }
    EXPECT_EQ(pages[0], (std::vector<QRect>{{112, 128, 144, 80}}));
    EXPECT_EQ(pages[1], pages[0]);
    EXPECT_EQ(pages[2], pages[0]);
}

// Ctrl and the wheel zoom about the point under the mouse, one step a notch, within 25 to 400 %.
TEST_F(WindowEditing, CtrlWheelZoomsAboutTheMouse)
{
    TDesignerWindow w({}, settings());
    show(w);
    TPanelPage* page = w.page();
    // Larger than the window at every zoom, so the view can always scroll to the mouse.
    page->setPageSize(1600, 1600);
    // One notch of the wheel with Ctrl held, up (4) or down (5) as X numbers the buttons.
    const auto wheel = [&](QWidget* target, QPoint local, int notches) {
        if (realInput()) {
            // No --sync: it would wait forever for a move to where the pointer is already.
            runXdotool(QStringList{"mousemove"} + screen(target->mapToGlobal(local)) +
                       QStringList{"sleep", "0.05", "keydown", "ctrl", "click", notches > 0 ? "4" : "5", "keyup", "ctrl"});
            return;
        }
        QWheelEvent event(QPointF(local), QPointF(target->mapToGlobal(local)), QPoint(), QPoint(0, 120 * notches),
                          Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    const QPoint mouse = page->mapToGlobal(at(page, {100, 80}));
    wheel(page, at(page, {100, 80}), 1);
    EXPECT_EQ(w.zoom(), 125);
    // The page point under the mouse before the zoom is still under it.
    QWidget* viewport = w.zoomView()->viewport();
    const QPointF seen = w.zoomView()->pagePointAt(viewport->mapFromGlobal(mouse));
    EXPECT_LE((seen - QPointF(100, 80)).manhattanLength(), 2.0) << seen.x() << "," << seen.y();
    for (int i = 0; i < 6; ++i)  // 150, 200, 300, 400, and no further
        wheel(viewport, QPoint(50, 50 + i), 1);
    EXPECT_EQ(w.zoom(), 400);
    for (int i = 0; i < 11; ++i)
        wheel(viewport, QPoint(50, 50 + i), -1);
    EXPECT_EQ(w.zoom(), 25);
    // A new page is shown at the zoom the window has.
    w.runCommand(fileNew);
    page = w.page();
    EXPECT_EQ(w.zoomView()->page(), page);
    EXPECT_DOUBLE_EQ(w.zoomView()->zoom(), 0.25);
    w.runCommand(zoomActualSize);
    EXPECT_EQ(w.zoom(), 100);
    EXPECT_FALSE(w.zoomView()->isVisible());
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->parentWidget(), w.centralWidget());
    EXPECT_FALSE(page->isModified()) << "zoom is no change to the page";
}

// While an object is dragged near another's left edge, the guide shows there and takes the
// object onto it, over the grid.
TEST_F(WindowEditing, ADragShowsTheGuideItSnapsTo)
{
    TDesignerWindow w({}, settings());
    show(w);
    TPanelPage* page = w.page();
    new TLedObject(page, 100, 40);
    auto* led = new TLedObject(page, 20, 200);
    const QPoint end = at(page, {107, 305});  // the LED's corner at (102, 300)
    if (realInput()) {
        runXdotool(QStringList{"mousemove", "--sync"} + screen(led->mapToGlobal(QPoint(5, 5))) +
                   QStringList{"mousedown", "1", "sleep", "0.4", "mousemove", "--sync"} +
                   screen(page->mapToGlobal(at(page, {80, 280}))) + QStringList{"sleep", "0.1", "mousemove", "--sync"} +
                   screen(page->mapToGlobal(end)));
    } else {
        QTest::mousePress(led, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::qWait(TPageEditor::moveDelayMs + 150);
        QTest::mouseMove(led, led->mapFrom(page, end));
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.editor()->shownGuideX() == 100; }, 3000));
    const auto guide = page->findChildren<QWidget*>(QStringLiteral("alignmentGuide"));
    ASSERT_FALSE(guide.isEmpty());
    EXPECT_TRUE(std::any_of(guide.begin(), guide.end(), [&](const QWidget* g) {
        return g->isVisible() && g->geometry().x() == at(page, {100, 0}).x();
    }));
    if (realInput())
        runXdotool({"mouseup", "1"});
    else
        QTest::mouseRelease(led, Qt::LeftButton, {}, led->mapFrom(page, end));
    EXPECT_TRUE(QTest::qWaitFor([&] { return led->pageRect().topLeft() == QPoint(100, 304); }, 3000))
        << led->pageRect().x() << "," << led->pageRect().y();
    EXPECT_EQ(w.editor()->shownGuideX(), std::nullopt);
}

// Insert → Frame from the keyboard starts an insertion as the other kinds do; a double click
// on an object opens its dialog, on the page the page's.
TEST_F(WindowEditing, InsertFrameByMenuAndDoubleClicks)
{
    TDesignerWindow w({}, settings());
    show(w);
    TPanelPage* page = w.page();
    if (realInput()) {
        runXdotool({"key", "alt+i"});
        runXdotool({"key", "a"});
    } else {
        w.action(insertFrame)->trigger();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.editor()->pendingInsert() == insertFrame; }, 3000));
    QTest::mouseClick(page, Qt::LeftButton, {}, at(page, {40, 40}));
    ASSERT_EQ(page->objects().size(), 1u);
    EXPECT_STREQ(page->objects().front()->metaObject()->className(), "TFrameObject");
    EXPECT_EQ(page->objects().front()->pageRect(), QRect(48, 48, 97, 49));

    auto* led = new TLedObject(page, 200, 200);
    const int steps = w.editor()->undoStack().count();
    const auto doubleClick = [&](QWidget* widget, QPoint local) {
        if (realInput())
            runXdotool(QStringList{"mousemove", "--sync"} + screen(widget->mapToGlobal(local)) +
                       QStringList{"click", "--repeat", "2", "--delay", "60", "1"});
        else
            QTest::mouseDClick(widget, Qt::LeftButton, {}, local);
    };
    QString opened;
    whenShown<QDialog>([&](QDialog& d) {
        opened = QString::fromLatin1(d.metaObject()->className());
        d.reject();
    });
    doubleClick(led, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 3000));
    EXPECT_EQ(opened, "TLedWndDlg");
    EXPECT_EQ(w.editor()->mode(), TPageEditor::Idle) << "the double click starts no move";
    opened.clear();
    whenShown<QDialog>([&](QDialog& d) {
        opened = QString::fromLatin1(d.metaObject()->className());
        d.reject();
    });
    doubleClick(page, at(page, {300, 400}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 3000));
    EXPECT_EQ(opened, "TPanelPropertiesDlg");
    EXPECT_EQ(w.editor()->undoStack().count(), steps) << "dialogs left with Cancel change nothing";
}

TEST_F(WindowEditing, UsualKeysAndMenuMnemonics)
{
    TDesignerWindow w({}, settings());
    show(w);
    new TLedObject(w.page(), 10, 10);
    new TLedObject(w.page(), 40, 10);
    QTest::keyClick(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.editor()->selected().size(), 2u);
    // Shift+Right moves by 16 without snapping: 10 becomes 26, which is not a multiple of 16.
    QTest::keyClick(&w, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(w.page()->objects()[0]->pageRect().x(), 26);
    QTest::keyClick(&w, Qt::Key_Delete);
    EXPECT_TRUE(w.page()->objects().empty());
    // One undo brings back both objects, so the deletion of a selection counts as a single step.
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w.page()->objects().size(), 2u);
    // Ctrl+O asks for a file, Ctrl+N for the changes first.
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ASSERT_FALSE(scripted.calls().empty());
    EXPECT_EQ(scripted.calls().back().kind, TScriptedInteraction::Kind::openFile);
    scripted.answer(IDCANCEL);
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    // A count of one also shows that Ctrl+O above put no message. Cancel then keeps both objects
    // on the page.
    EXPECT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(w.page()->objects().size(), 2u);

    // Kinds that are not built yet cannot be started from the Insert menu.
    w.updateMenuState();
    // The enabled state is compared with the registry, not with a fixed list, so the test still
    // holds when another kind is registered.
    for (const int command : {insertLed, insertText, insertTime, insertDate, insertLineChart, insertCheckBox,
                              insertRadioButton})
        EXPECT_EQ(w.action(command)->isEnabled(), TInsertRegistry::instance().find(command) != nullptr)
            << command;
    EXPECT_TRUE(w.action(insertLed)->isEnabled());
    if (!TInsertRegistry::instance().find(insertSlider)) {
        EXPECT_FALSE(w.action(insertSlider)->isEnabled());
    }

    QStringList mnemonics;
    for (QAction* menu : w.menuBar()->actions()) {
        const QString title = menu->text();
        // Hides the fixture's at() inside this loop. The letter after the ampersand is the
        // mnemonic: "&File" would give "f".
        const int at = title.indexOf(QLatin1Char('&'));
        ASSERT_GE(at, 0) << title.toStdString();
        mnemonics << title.mid(at + 1, 1).toLower();
    }
    // removeDuplicates() returns how many entries it dropped; 0 means that no two menus share a
    // letter.
    EXPECT_EQ(mnemonics.removeDuplicates(), 0) << mnemonics.join(QLatin1Char(' ')).toStdString();
}

// An edit through an object's dialog, reached with the right button, is not lost on New.
TEST_F(WindowEditing, ADialogEditAsksTheSaveQuestion)
{
    TDesignerWindow w({}, settings());
    show(w);
    auto* led = new TLedObject(w.page(), 10, 10);
    EXPECT_FALSE(w.page()->isModified());
    // Has to be armed before the click, which does not return until the dialog is closed. That is
    // why the name can be checked straight after it.
    whenShown<TLedWndDlg>([](TLedWndDlg& d) {
        d.ui().nameEdit->setText(QStringLiteral("pump"));
        d.accept();
    });
    QTest::mouseClick(led, Qt::RightButton, {}, QPoint(3, 3));
    EXPECT_EQ(led->name(), "pump");
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.page()->isModified(); }, 2000));
    scripted.answer(IDCANCEL);
    w.runCommand(fileNew);
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].text, "unnamed is modified\nDo you want to save changes ?");
    EXPECT_EQ(w.page()->objects().size(), 1u);
}

// The right button's menu offers what can be done now, by the same rules as the Edit menu.
TEST_F(WindowEditing, RightButtonOnTheEmptyPageOpensTheContextMenu)
{
    TDesignerWindow w({}, settings());
    show(w);
    TObjectClipboard::instance().clear();
    using Items = std::vector<std::pair<std::string, bool>>;
    const auto offered = [&](const char* chosen = nullptr) {
        QTest::mouseClick(w.page(), Qt::RightButton, {}, QPoint(300, 300));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        Items out;
        if (!menu)
            return out;
        for (QAction* action : menu->actions()) {
            out.emplace_back(action->text().toStdString(), action->isEnabled());
            if (chosen && action->text() == QLatin1String(chosen))
                action->trigger();
        }
        menu->close();
        return out;
    };
    EXPECT_EQ(offered(), (Items{{"Undo", false}, {"Cut", false}, {"Copy", false}, {"Paste", false},
                                {"Delete", false}, {"Properties", false}}));
    w.editor()->select(new TLedObject(w.page(), 10, 10));
    w.runCommand(editCopy);
    w.runCommand(editDuplicate);
    EXPECT_EQ(offered("Delete"), (Items{{"Undo", true}, {"Cut", true}, {"Copy", true}, {"Paste", true},
                                        {"Delete", true}, {"Properties", true}}));
    EXPECT_EQ(w.page()->objects().size(), 1u);
    w.page()->protect("");
    EXPECT_EQ(offered(), Items{}) << "a protected page offers no menu";
}

TEST_F(WindowEditing, ScrollBarsOnlyWithARangeThatFollowsTheWindow)
{
    TDesignerWindow w({}, settings());
    show(w);
    TPanelPage* page = w.page();
    const auto bars = page->findChildren<QScrollBar*>();
    ASSERT_EQ(bars.size(), 2);
    // 320 x 504 fits a window of 800 x 640: nothing to scroll, no bars.
    EXPECT_EQ(page->scrollRange(), QPoint(0, 0));
    for (const QScrollBar* bar : bars)
        EXPECT_FALSE(bar->isVisible());
    page->setPageSize(1000, 900);
    // Kept to compare with the range after the window has been made smaller.
    const QPoint big = page->scrollRange();
    EXPECT_GT(big.x(), 0);
    EXPECT_GT(big.y(), 0);
    // Made smaller, the range grows so the far edge stays reachable.
    w.resize(600, 500);
    QApplication::processEvents();
    // One scroll step is 10 page units, rounded down: a client width of 600 would give (1000 -
    // 600) / 10 = 40.
    EXPECT_EQ(page->scrollRange().x(), (1000 - page->clientSize().width()) / 10);
    EXPECT_EQ(page->scrollRange().y(), (900 - page->clientSize().height()) / 10);
    EXPECT_GT(page->scrollRange().x(), big.x());
    // Scrolls far past the end, so that the larger window has a position to bring back to 0 once
    // the whole page fits.
    page->scrollTo(1000, 1000);
    w.resize(1400, 1100);
    QApplication::processEvents();
    EXPECT_EQ(page->scrollRange(), QPoint(0, 0));
    EXPECT_EQ(page->scrollPosition(), QPoint(0, 0));
    for (const QScrollBar* bar : bars)
        EXPECT_FALSE(bar->isVisible());
}

// The real file dialog: the name field has the focus, and the overwrite question names the
// file with its extension, the one that is written.
TEST_F(WindowEditing, SaveAsStartsInTheNameFieldAndAsksAboutTheRealName)
{
    // An empty file is enough to bring up the overwrite question.
    QFile existing(dir.filePath("plant.vtn"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString focused, question;
    whenShown<QFileDialog>([&](QFileDialog& d) {
        QTest::qWait(50);
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        // Armed before Return is pressed, because the question opens inside that key click and
        // blocks it.
        whenShown<QMessageBox>([&](QMessageBox& box) {
            question = box.text();
            box.button(QMessageBox::Yes)->click();
        });
        auto* name = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Typed without extension; "vtn" has to be added before the check for an existing file, or
        // no question would come.
        name->setText(QStringLiteral("plant"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    TQtInteraction qt;
    const QString chosen = qt.saveFileName(
        nullptr, {QStringLiteral("Save as"), QStringLiteral("Panels (*.vtn)"), dir.path() + QLatin1Char('/'),
                  QStringLiteral("vtn")});
    EXPECT_EQ(focused, "fileNameEdit");
    EXPECT_TRUE(question.contains(QStringLiteral("plant.vtn"))) << question.toStdString();
    EXPECT_EQ(chosen, dir.filePath("plant.vtn"));
}

}  // namespace
