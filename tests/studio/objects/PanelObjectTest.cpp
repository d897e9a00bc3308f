// The object base on a real page: messages, the mouse forwarding to the page, the selection
// frame, script properties and resizing by handle.
#include "TTestObject.h"

#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/document/TWindowMessage.h"
#include "studio/script/TScriptSymbol.h"
#include "platform/WindowHandles.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Gives each test a fresh page with one object at (40,30), 50 by 20 pixels. The object is a child
// widget of the page, so Qt deletes it along with the page; a test may delete it earlier, because
// a destroyed widget leaves its parent's child list.
class PanelObjectTest : public ::testing::Test {
protected:
    PanelObjectTest()
    {
        owner.resize(600, 500);
        page = new TPanelPage(&owner);
        object = new TTestObject(page, "lamp", 40, 30, 50, 20);
        // Comes last, so that page and object become visible together with the window.
        owner.show();
    }

    QWidget owner;
    TPanelPage* page;
    TTestObject* object;
    TScriptedInteraction interaction;
};

TEST_F(PanelObjectTest, NewObjectDefaultsAndPlacement)
{
    EXPECT_EQ(object->page(), page);
    EXPECT_EQ(object->parentWidget(), page);
    EXPECT_EQ(page->objects(), std::vector<TPanelObject*>{object});
    EXPECT_EQ(object->name(), "lamp");
    EXPECT_EQ(object->numericId(), -1);
    EXPECT_EQ(object->script(), "");
    EXPECT_TRUE(object->isVisibleFlag());
    EXPECT_FALSE(object->isLocked());
    EXPECT_EQ(object->channel(), 0);
    EXPECT_EQ(object->kindByte(), 0);
    EXPECT_EQ(object->deviceIdOverride(), 0);
    EXPECT_FALSE(object->objectScript().hasCode());
    EXPECT_EQ(object->pageRect(), QRect(40, 30, 50, 20));
    EXPECT_EQ(object->positionText(), "(40,30)");
    EXPECT_STREQ(object->kindName(), "other");
    EXPECT_TRUE(object->canResizeByHandle());
    EXPECT_FALSE(object->namedFlag("overflow"));

    EXPECT_TRUE(object->isVisible());
    // Created after the window is shown. Qt does not show such a child widget by itself, so the
    // object has to do it.
    auto* inserted = new TTestObject(page, "later", 0, 0, 5, 5);
    EXPECT_TRUE(inserted->isVisible());

    // Deletion must also take an object off the page's list, or the page would keep a dangling
    // pointer.
    delete object;
    delete inserted;
    EXPECT_TRUE(page->objects().empty());
}

TEST_F(PanelObjectTest, AnswersThePageMessages)
{
    using namespace TWindowMessage;
    // sendMessage runs the handler at once and returns its answer, so each effect can be checked
    // on the next line.
    EXPECT_EQ(object->sendMessage(QueryLocked), 0);
    object->sendMessage(Lock);
    EXPECT_EQ(object->sendMessage(QueryLocked), 1);
    EXPECT_TRUE(page->hasLockedObjects());
    object->sendMessage(Unlock);
    EXPECT_EQ(object->sendMessage(QueryLocked), 0);
    EXPECT_FALSE(page->hasLockedObjects());

    object->sendMessage(Select);
    EXPECT_TRUE(object->isSelected());
    EXPECT_EQ(page->selectedObjects(), std::vector<TPanelObject*>{object});
    object->sendMessage(Deselect);
    EXPECT_FALSE(object->isSelected());

    // OpenProperties answers with the dialog's result. The dialog opens in both cases, accepted or
    // cancelled, hence the count of 2.
    object->dialogResult = 1;
    EXPECT_EQ(object->sendMessage(OpenProperties), 1);
    object->dialogResult = 0;
    EXPECT_EQ(object->sendMessage(OpenProperties), 0);
    EXPECT_EQ(object->dialogsOpened, 2);

    // The base knows no channel, area or fixed size.
    EXPECT_EQ(object->sendMessage(UsesChannel, 0), 0);
    EXPECT_EQ(object->sendMessage(HasFixedSize), 0);
    EXPECT_EQ(object->sendMessage(UsesAreaOnChannel, 0, 5), 0);

    // Posted messages arrive through the event loop.
    object->received.clear();
    object->postMessage(Lock);
    EXPECT_FALSE(object->isLocked());
    QApplication::processEvents();
    EXPECT_TRUE(object->isLocked());
}

TEST_F(PanelObjectTest, PostsThroughThePlatformHandleFromAnyThread)
{
    const HWND handle = object->handle();
    EXPECT_EQ(TMessageWindow::fromHandle(handle), object);
    BOOL posted = FALSE;
    // join() guarantees that posted is written before it is read. The message itself waits until
    // processEvents runs on the test's thread.
    std::thread([&] { posted = PostMessage(handle, TWindowMessage::Lock, 0, 0); }).join();
    EXPECT_TRUE(posted);
    QApplication::processEvents();
    EXPECT_TRUE(object->isLocked());

    // The saved handle outlives the object. It must stop resolving, and a post to it must report
    // failure.
    delete object;
    EXPECT_EQ(TMessageWindow::fromHandle(handle), nullptr);
    EXPECT_FALSE(PostMessage(handle, TWindowMessage::Lock, 0, 0));
}

TEST_F(PanelObjectTest, PageModeQueryFollowsThePage)
{
    EXPECT_EQ(object->pageMode(), TPanelPage::DesignerMode);
    page->setMode(TPanelPage::TestRunMode);
    EXPECT_EQ(object->pageMode(), TPanelPage::TestRunMode);
}

TEST_F(PanelObjectTest, SelectionFrameIsDrawnOnTop)
{
    const QColor white(Qt::white);
    // Each call renders the widget afresh, so a changed selection is seen without waiting for a
    // paint event.
    auto pixel = [&](int x, int y) { return object->grab().toImage().pixelColor(x, y); };
    EXPECT_NE(pixel(1, 1), white);
    object->sendMessage(TWindowMessage::Select);
    // The object covers x 0 to 49 and y 0 to 19, and the frame is two pixels thick: column 1 and
    // row 18 belong to it, column 2 and row 17 do not.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 10), QPoint(49, 19), QPoint(25, 18)})
        EXPECT_EQ(pixel(p.x(), p.y()), white) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(25, 10), QPoint(2, 10), QPoint(25, 17)})
        EXPECT_NE(pixel(p.x(), p.y()), white) << p.x() << "," << p.y();  // the kind's inside
    object->sendMessage(TWindowMessage::Deselect);
    EXPECT_NE(pixel(1, 1), white);
}

TEST_F(PanelObjectTest, LeftClickOnUnlockedObjectSendsClickNoticeInPageCoordinates)
{
    std::vector<std::pair<TPanelObject*, QPoint>> clicked;
    QObject::connect(page, &TPanelPage::objectClicked,
                     [&](TPanelObject* o, QPoint p) { clicked.emplace_back(o, p); });
    QSignalSpy pageDown(page, &TPanelPage::pageButtonDown);
    QSignalSpy pageUp(page, &TPanelPage::pageButtonUp);
    QTest::mouseClick(object, Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
    ASSERT_EQ(clicked.size(), 1u);
    EXPECT_EQ(clicked[0].first, object);
    // The object's position plus the point inside it: (40 + 5, 30 + 7).
    EXPECT_EQ(clicked[0].second, QPoint(45, 37));
    EXPECT_EQ(pageDown.count(), 0);
    // The button-up is posted.
    EXPECT_EQ(pageUp.count(), 0);
    QApplication::processEvents();
    ASSERT_EQ(pageUp.count(), 1);
    EXPECT_EQ(pageUp.at(0).at(1).toPoint(), QPoint(45, 37));
}

TEST_F(PanelObjectTest, LockedObjectPassesTheClickToThePage)
{
    object->setLocked(true);
    QSignalSpy clicked(page, &TPanelPage::objectClicked);
    QSignalSpy pageDown(page, &TPanelPage::pageButtonDown);
    QTest::mouseClick(object, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 7));
    EXPECT_EQ(clicked.count(), 0);
    // The press arrives as one on the page itself, with its point still translated to page
    // coordinates and the modifier keys carried along.
    ASSERT_EQ(pageDown.count(), 1);
    const WPARAM keys = pageDown.at(0).at(0).value<WPARAM>();
    EXPECT_EQ(keys, TWindowMessage::KeyLeftButton | TWindowMessage::KeyShift);
    EXPECT_EQ(pageDown.at(0).at(1).toPoint(), QPoint(45, 37));
}

TEST_F(PanelObjectTest, ProtectedPageSelectsNothingOnClicks)
{
    page->protect("");
    int notices = 0;
    QObject::connect(page, &TPanelPage::objectClicked, [&] { ++notices; });
    QObject::connect(page, &TPanelPage::pageButtonDown, [&] { ++notices; });
    QTest::mouseClick(object, Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
    object->setLocked(true);
    QTest::mouseClick(object, Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
    // (200,200) lies outside the object, so this click tests the bare page; the two before it test
    // the object unlocked and then locked.
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
    EXPECT_EQ(notices, 0);
}

TEST_F(PanelObjectTest, ClickPointsFollowTheScrolledPage)
{
    page->setPageSize(2000, 2000);
    page->scrollTo(2, 1);
    // Scrolling by 2 and 1 moves the widget by 20 and 10 pixels, from (40,30) to (20,20). pageRect
    // is independent of scrolling, and click points must be too.
    EXPECT_EQ(object->pos(), QPoint(20, 20));
    EXPECT_EQ(object->pageRect(), QRect(40, 30, 50, 20));
    QSignalSpy clicked(page, &TPanelPage::objectClicked);
    QTest::mouseClick(object, Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(1).toPoint(), QPoint(45, 37));
}

TEST_F(PanelObjectTest, RightClickOpensPropertiesOnlyWhenAllowed)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        int mode;
        bool isProtected;
        int dialogResult;
        bool opens;
        // Expected only when the dialog opens and also returns a nonzero result.
        bool notice;
    };
    const Case cases[] = {
        {"plain click", Qt::NoModifier, TPanelPage::DesignerMode, false, 1, true, true},
        {"cancelled dialog", Qt::NoModifier, TPanelPage::DesignerMode, false, 0, true, false},
        {"shift held", Qt::ShiftModifier, TPanelPage::DesignerMode, false, 1, false, false},
        {"test run", Qt::NoModifier, TPanelPage::TestRunMode, false, 1, false, false},
        {"protected page", Qt::NoModifier, TPanelPage::DesignerMode, true, 1, false, false},
    };
    for (const Case& c : cases) {
        // The cases share one page and one object, so mode, protection, dialog result and counter
        // are set anew in each pass.
        page->setMode(c.mode);
        page->setProtection(c.isProtected, "");
        object->dialogResult = c.dialogResult;
        object->dialogsOpened = 0;
        std::vector<TPanelObject*> changed;
        const auto connection = QObject::connect(page, &TPanelPage::objectPropertiesChanged,
                                                 [&](TPanelObject* o) { changed.push_back(o); });
        QTest::mouseClick(object, Qt::RightButton, c.modifiers, QPoint(3, 3));
        EXPECT_TRUE(changed.empty()) << c.what;  // posted, not sent
        QApplication::processEvents();
        // The lambda refers to changed, which ends with this pass. Left connected, it would write
        // to a dead vector on the next one.
        QObject::disconnect(connection);
        EXPECT_EQ(object->dialogsOpened, c.opens ? 1 : 0) << c.what;
        EXPECT_EQ(changed, c.notice ? std::vector<TPanelObject*>{object} : std::vector<TPanelObject*>{})
            << c.what;
    }
}

TEST_F(PanelObjectTest, PropertiesNoticeForADeletedObjectIsDropped)
{
    QSignalSpy changed(page, &TPanelPage::objectPropertiesChanged);
    QTest::mouseClick(object, Qt::RightButton, Qt::NoModifier, QPoint(3, 3));
    // The object goes away between the click and the event loop. A notice delivered after that
    // would hand listeners a pointer to a deleted object.
    delete object;
    QApplication::processEvents();
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(PanelObjectTest, ScriptPropertiesOfTheBase)
{
    EXPECT_EQ(object->scriptPropertyRead(keyword_firstScan), 0);
    page->setFirstScan(true);
    page->setPulse1Hz(true);
    EXPECT_EQ(object->scriptPropertyRead(keyword_firstScan), 1);
    EXPECT_EQ(object->scriptPropertyRead(keyword_pulse1Hz), 1);
    // A property the base does not know reads as 0, just like one that is off, so a read alone
    // cannot tell the two apart.
    EXPECT_EQ(object->scriptPropertyRead(keyword_intValue), 0);

    // A write returns 1 when the base handles the property and 0 when it does not. Any nonzero
    // value switches on, as the 7 below shows.
    EXPECT_EQ(object->scriptPropertyWrite(keyword_show, 0), 1);
    EXPECT_TRUE(object->isHidden());
    EXPECT_TRUE(object->isVisibleFlag());  // the stored flag is not the run-time state
    EXPECT_EQ(object->scriptPropertyWrite(keyword_show, 7), 1);
    EXPECT_FALSE(object->isHidden());
    EXPECT_EQ(object->scriptPropertyWrite(keyword_enable, 0), 1);
    EXPECT_FALSE(object->isEnabled());
    EXPECT_EQ(object->scriptPropertyWrite(keyword_enable, 1), 1);
    EXPECT_TRUE(object->isEnabled());
    EXPECT_EQ(object->scriptPropertyWrite(keyword_intValue, 3), 0);
}

TEST_F(PanelObjectTest, HiddenFlagKeepsTheObjectShownInBothModes)
{
    // The stored flag alone does not hide the widget; writing 0 to the show property does.
    object->setVisibleFlag(false);
    EXPECT_TRUE(object->isVisible());
    page->setMode(TPanelPage::TestRunMode);
    EXPECT_TRUE(object->isVisible());
}

TEST_F(PanelObjectTest, ResizeByHandle)
{
    // The object spans (40,30)-(90,50); the mouse ends at (100, 10) for every handle.
    struct Case {
        int handle;
        QRect result;
    };
    // Handles run clockwise from the top left corner. QRect takes inclusive corners, so an edge at
    // 90 appears as 89. For handle 1 the corner (90,50) stays fixed: x lies between 90 and 100,
    // giving 90 to 99, and y between 10 and 50, giving 10 to 49.
    const Case cases[] = {
        {1, QRect(QPoint(90, 10), QPoint(99, 49))},   // passes the fixed corner: normalized
        {2, QRect(QPoint(40, 10), QPoint(89, 49))},   // vertical only
        {3, QRect(QPoint(40, 10), QPoint(99, 49))},
        {4, QRect(QPoint(40, 30), QPoint(99, 49))},   // horizontal only
        {5, QRect(QPoint(40, 10), QPoint(99, 29))},
        {6, QRect(QPoint(40, 10), QPoint(89, 29))},
        {7, QRect(QPoint(90, 10), QPoint(99, 29))},
        {8, QRect(QPoint(90, 30), QPoint(99, 49))},
    };
    for (const Case& c : cases) {
        // Undoes the previous pass, as each case starts from the same rectangle.
        object->setPageRect(QRect(40, 30, 50, 20));
        object->beginHandleResize(c.handle, {});
        EXPECT_TRUE(object->isResizing());
        object->moveHandleResize(QPoint(100, 10));
        // During the drag the new shape is read from resizeRect; pageRect is compared after the
        // end.
        EXPECT_EQ(object->resizeRect(), c.result) << "handle " << c.handle;
        object->endHandleResize(QPoint(100, 10));
        EXPECT_FALSE(object->isResizing());
        EXPECT_EQ(object->pageRect(), c.result) << "handle " << c.handle;
    }
}

TEST_F(PanelObjectTest, ResizeSnapsOnlyTheFreeAxisAndMarksModified)
{
    // Rounds to the nearest multiple of 16 by integer division: 101 + 8 = 109, 109 / 16 = 6, 6 *
    // 16 = 96.
    auto snap = [](QPoint p) { return QPoint((p.x() + 8) / 16 * 16, (p.y() + 8) / 16 * 16); };
    object->beginHandleResize(4, {});
    // Handle 4 moves the right edge alone, so y 77 has no effect although it would snap to 80. The
    // left edge stays at 40, off the grid, which gives a width of 96 - 40 = 56.
    object->endHandleResize(QPoint(101, 77), snap);
    // The right edge snaps to 96; top and bottom keep their places.
    EXPECT_EQ(object->pageRect(), QRect(40, 30, 56, 20));
    EXPECT_TRUE(page->isModified());
}

TEST_F(PanelObjectTest, SnapshotRecreatesTheObjectShifted)
{
    // The values set here all differ from those of a new object, so a field lost by the snapshot
    // would show up in the copy.
    object->setScript("$deviceID=\"12\";");
    object->setNumericId(7);
    object->setChannel(3);
    object->setKindByte(0x5A);
    object->setLocked(true);
    object->setVisibleFlag(false);
    const auto snapshot = object->makeSnapshot();
    // The offset (10,5) is added to the position, (40,30) becoming (50,35), and the size is kept.
    // The copy also joins the page's list.
    TPanelObject* copy = snapshot->createObject(10, 5, page);
    EXPECT_EQ(page->objects().size(), 2u);
    EXPECT_EQ(copy->name(), "lamp");
    EXPECT_EQ(copy->pageRect(), QRect(50, 35, 50, 20));
    EXPECT_EQ(copy->numericId(), 7);
    EXPECT_EQ(copy->channel(), 3);
    EXPECT_EQ(copy->kindByte(), 0x5A);
    EXPECT_TRUE(copy->isLocked());
    EXPECT_FALSE(copy->isVisibleFlag());
    EXPECT_EQ(copy->deviceIdOverride(), 12);
    EXPECT_EQ(copy->script(), object->script());
}

}  // namespace
