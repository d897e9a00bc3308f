/*
 * Drives TPageEditor mostly by direct calls in page coordinates and reads back rectangles,
 * selection, mode and the page's modified and undo flags. A gesture is a press (pageButtonDown,
 * objectClicked or handlePressed), optional mouseMoved calls, and a buttonUp whose point decides
 * the result. The fixture builds a fresh page and editor for each test, but the insert registry
 * and the clipboard are single instances shared by all of them. Most expected numbers come from
 * the 16 pixel grid, where a coordinate goes to the nearest multiple of 16.
 */
#include "EditorFixture.h"

#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TSizeHandle.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/led/TLedObject.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QRubberBand>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using namespace TDesignerCommand;

class Editor : public EditorFixture {};

TEST_F(Editor, InsertsEachKindAtTheSnappedPointWithItsDefaults)
{
    // The font is changed before the modified flag is cleared, so the check after the loop can
    // only be met by the inserts.
    TLogFont font = TPanelPage::newPageFont();
    font.faceName = "Courier";
    page->setDefaultFont(font);
    page->setModified(false);
    const struct {
        int command;
        const char* name;
        const char* kind;
        QSize size;  // empty: the size of its text in the page's font
    } kinds[] = {{insertLed, "led", "LED", {12, 12}},
                 {insertText, "label", "Text", {}},
                 {insertTime, "time", "Time", {}},
                 {insertDate, "date", "Date", {}},
                 {insertLineChart, "chart", "Graph", {201, 131}},
                 {insertCheckBox, "checkbox", "Checkbox", {101, 51}},
                 {insertRadioButton, "radiobutton", "Radiobutton", {121, 51}}};
    // The click moves 120 to the right each time, so that every object gets its own place.
    int x = 37;
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        editor->beginInsert(k.command);
        EXPECT_EQ(editor->mode(), TPageEditor::InsertPending);
        EXPECT_EQ(page->cursor().shape(), Qt::CrossCursor);
        editor->pageButtonDown(0, QPoint(x, 45));
        editor->buttonUp(0, QPoint(x, 45));
        TPanelObject* object = page->objects().back();
        EXPECT_EQ(object->name(), k.name);
        EXPECT_STREQ(object->kindName(), k.kind);
        QSize size = k.size;
        // An unset QSize counts as empty, which marks the kinds sized by their text. The expected
        // size is measured with the object's own font and sample, because font metrics differ
        // between machines.
        if (auto* t = qobject_cast<TTextObject*>(object); t && size.isEmpty()) {
            const QFontMetrics metrics(t->paintFont());
            size = QSize(metrics.horizontalAdvance(QString::fromLatin1(t->fitSample().c_str())), metrics.height());
        }
        // Adding half the spacing before the integer division rounds to the nearest grid line: x =
        // 37 gives 45 / 16 = 2, so 32; x = 157 gives 165 / 16 = 10, so 160. The y of 45 becomes 48
        // in the same way.
        EXPECT_EQ(object->pageRect(), QRect(QPoint(((8 + x) / 16) * 16, 48), size));
        EXPECT_EQ(editor->selected(), std::vector<TPanelObject*>{object});
        // A new object is last in objects() but first in stackingOrder(): the list runs in
        // creation order, the stacking from the top down.
        EXPECT_EQ(page->stackingOrder().front(), object);
        // The owner window is never shown, so isVisible() would be false throughout;
        // isVisibleTo(page) tells whether the handle would appear with its page.
        EXPECT_TRUE(editor->handles()[0]->isVisibleTo(page));
        EXPECT_EQ(editor->mode(), TPageEditor::Idle);
        EXPECT_NE(page->cursor().shape(), Qt::CrossCursor);
        if (auto* t = qobject_cast<TTextObject*>(object)) {
            EXPECT_EQ(t->fields().font.faceName, "Courier");
        }
        x += 120;
    }
    EXPECT_TRUE(page->isModified());
    EXPECT_TRUE(page->undoAvailable());

    // The LED size follows the page's default; a kind without an Insert entry inserts nothing.
    page->setLedDefaultSize(2);
    editor->beginInsert(insertLed);
    editor->pageButtonDown(0, QPoint(300, 300));
    // The object is already there after the press; its creation does not wait for the release.
    EXPECT_EQ(page->objects().back()->pageRect().size(), QSize(16, 16));
    const std::size_t count = page->objects().size();
    editor->beginInsert(9999);
    EXPECT_EQ(editor->mode(), TPageEditor::Idle);
    EXPECT_NE(page->cursor().shape(), Qt::CrossCursor);
    editor->pageButtonDown(0, QPoint(200, 200));
    editor->buttonUp(0, QPoint(200, 200));
    EXPECT_EQ(page->objects().size(), count);
    EXPECT_EQ(editor->mode(), TPageEditor::Idle);
}

// Button and Frame reach to the snapped point 100 right and 50 below, inclusive. Until those
// kinds register, a Text stands in for them: the size comes from the editor alone.
TEST_F(Editor, ButtonAndFrameReachTheSnappedCorner)
{
    for (const int command : {insertButton, insertFrame})
        if (!TInsertRegistry::instance().find(command))
            TInsertRegistry::instance().add(command, [](TPanelPage* p, QPoint pt) {
                auto* object = new TTextObject(p, pt.x(), pt.y());
                TTextFields fields = object->fields();
                fields.fit = false;
                object->setFields(fields);
                return object;
            });
    // Both corners are snapped separately and the rectangle includes them: from 32 to 128 is 97
    // wide, from 48 to 96 is 49 high. In the second row (70, 90) becomes (64, 96), its corner
    // (164, 146) becomes (160, 144), and the size is again 97 by 49. With the grid hidden nothing
    // is snapped, and 37 to 137 gives 101.
    const struct {
        bool show;
        QPoint click;
        QRect rect;
    } cases[] = {{true, {37, 45}, {32, 48, 97, 49}},  // (132, 98) snaps to (128, 96)
                 {true, {70, 90}, {64, 96, 97, 49}},
                 {false, {37, 45}, {37, 45, 101, 51}}};
    for (const int command : {insertButton, insertFrame})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << command << " show " << c.show << " at " << c.click.x());
            grid.show = c.show;
            editor->beginInsert(command);
            editor->pageButtonDown(0, c.click);
            editor->buttonUp(0, c.click);
            EXPECT_EQ(page->objects().back()->pageRect(), c.rect);
        }
}

TEST_F(Editor, EscapeCancelsAndSnapNeedsShow)
{
    // After the cancel the same press is an ordinary one on the empty page, so it opens a band
    // instead of placing a Text.
    editor->beginInsert(insertText);
    editor->cancelInsert();
    editor->pageButtonDown(0, QPoint(37, 45));
    EXPECT_TRUE(page->objects().empty());
    EXPECT_EQ(editor->mode(), TPageEditor::BandSelecting);
    editor->buttonUp(0, QPoint(37, 45));

    // Only show is turned off; snap keeps its default of on, and the object still lands exactly at
    // the click.
    grid.show = false;
    editor->beginInsert(insertText);
    editor->pageButtonDown(0, QPoint(37, 45));
    ASSERT_EQ(page->objects().size(), 1u);
    EXPECT_EQ(page->objects().front()->pageRect().topLeft(), QPoint(37, 45));
}

TEST_F(Editor, BandSelectsWhollyInsideObjectsAndSkipsLockedOnes)
{
    TTextObject* a = text(10, 10);
    TTextObject* locked = text(100, 10);
    TTextObject* c = text(10, 100);
    TTextObject* partly = text(180, 180);
    locked->sendMessage(TWindowMessage::Lock);
    // The band is drawn up and to the left, so its corners arrive in reverse order. It ends at the
    // release point (0, 0) and not at the last move (50, 50), which would have left a and c
    // outside. The object at (180, 180) reaches past 200 and is therefore not wholly inside.
    editor->pageButtonDown(0, QPoint(200, 200));
    editor->mouseMoved(QPoint(50, 50));
    EXPECT_EQ(editor->mode(), TPageEditor::BandSelecting);
    editor->buttonUp(0, QPoint(0, 0));
    EXPECT_EQ(editor->selected(), (std::vector<TPanelObject*>{a, c}));
    EXPECT_FALSE(partly->isSelected());
    EXPECT_EQ(editor->mode(), TPageEditor::Idle);
    // Several selected: no handle windows, markers instead.
    for (const TSizeHandle* handle : editor->handles())
        EXPECT_FALSE(handle->isVisibleTo(page));

    // With Shift the band toggles and the selection is kept.
    editor->pageButtonDown(TWindowMessage::KeyShift, QPoint(0, 0));
    // The band holds only a, which spans 10 to 60 across and 10 to 30 down. It was selected, so it
    // is toggled off, and c stays selected because it was not touched.
    editor->buttonUp(TWindowMessage::KeyShift, QPoint(70, 40));
    EXPECT_EQ(editor->selected(), std::vector<TPanelObject*>{c});

    // A click on the empty page without Shift empties the selection.
    editor->pageButtonDown(0, QPoint(300, 400));
    editor->buttonUp(0, QPoint(300, 400));
    EXPECT_TRUE(editor->selected().empty());

    // A locked object passes its click on: the page starts a band.
    QTest::mouseClick(locked, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(locked->isSelected());
    QCoreApplication::processEvents();  // the release is posted

    // With Shift, a click through a locked object toggles the unlocked one under it.
    TTextObject* under = text(300, 300);
    // Same rectangle, created later, so it lies on top of the other and takes the click first.
    TTextObject* cover = text(300, 300);
    cover->sendMessage(TWindowMessage::Lock);
    editor->clearSelection();
    QTest::mouseClick(cover, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->selected(), std::vector<TPanelObject*>{under});
    EXPECT_EQ(editor->mode(), TPageEditor::Idle);
}

TEST_F(Editor, ClickSelectsAndShiftClickToggles)
{
    TTextObject* a = text(10, 10);
    TTextObject* b = text(100, 10);
    editor->objectClicked(a, QPoint(15, 15), false);
    // Releasing ends the press before the move delay runs out; otherwise the editor would go into
    // Moving.
    editor->buttonUp(0, QPoint(15, 15));
    EXPECT_EQ(editor->selected(), std::vector<TPanelObject*>{a});
    EXPECT_TRUE(editor->handles()[4]->isVisibleTo(page));
    const QRect g = a->geometry();
    // Entry 4 of handles() is the bottom right one. It is 4 by 4 and centred on the corner, hence
    // the 2 subtracted: an object at x = 10 with width 50 has this handle at x = 58.
    EXPECT_EQ(editor->handles()[4]->geometry(), QRect(g.x() + g.width() - 2, g.y() + g.height() - 2, 4, 4));
    editor->objectClicked(b, QPoint(105, 15), true);
    EXPECT_EQ(editor->selected(), (std::vector<TPanelObject*>{a, b}));
    editor->objectClicked(a, QPoint(15, 15), true);
    EXPECT_EQ(editor->selected(), std::vector<TPanelObject*>{b});
}

TEST_F(Editor, HandlesFollowAnObjectItsDialogResized)
{
    TTextObject* a = text(10, 10);
    editor->objectClicked(a, QPoint(15, 15), false);
    editor->buttonUp(0, QPoint(15, 15));
    a->setPageRect(QRect(10, 10, 200, 60));
    // setPageRect changes the object without going through the editor. This message, with the
    // object's handle in WPARAM, is what a closed dialog sends, and the handles must be in their
    // new place after it.
    page->sendMessage(TWindowMessage::PropertiesChanged, WPARAM(a->handle()), 0);
    const QRect g = a->geometry();
    EXPECT_EQ(editor->handles()[4]->geometry(), QRect(g.x() + g.width() - 2, g.y() + g.height() - 2, 4, 4));
}

TEST_F(Editor, MovingOneSnapsMovingTwoKeepsTheOffsetAndNothingLeavesThePage)
{
    TTextObject* a = text(16, 16);
    editor->objectClicked(a, QPoint(20, 20), false);
    // Called directly so that the test need not wait for the delay that normally starts a move.
    editor->beginMove();
    EXPECT_EQ(editor->mode(), TPageEditor::Moving);
    editor->mouseMoved(QPoint(40, 25));
    editor->buttonUp(0, QPoint(45, 27));  // top-left (41, 23) snaps to (48, 16)
    EXPECT_EQ(a->pageRect().topLeft(), QPoint(48, 16));
    EXPECT_TRUE(page->isModified());

    TTextObject* b = text(100, 50);
    selectOnly({a, b});
    // A press without Shift on an object that is already selected keeps the whole selection, so
    // both objects move.
    editor->objectClicked(b, QPoint(110, 60), false);
    editor->beginMove();
    editor->buttonUp(0, QPoint(113, 67));
    // Both get the plain mouse offset of (3, 7), without snapping: (48, 16) becomes (51, 23) and
    // (100, 50) becomes (103, 57).
    EXPECT_EQ(a->pageRect().topLeft(), QPoint(51, 23));
    EXPECT_EQ(b->pageRect().topLeft(), QPoint(103, 57));

    // Dragged far up and left: the union stops at the page origin.
    editor->objectClicked(b, QPoint(110, 60), false);
    editor->beginMove();
    editor->buttonUp(0, QPoint(-500, -500));
    // The offset is cut to (-51, -23), just enough to bring the union's corner to the origin. Both
    // objects get the same cut, so b goes from (103, 57) to (52, 34) and their distance is kept.
    EXPECT_EQ(a->pageRect().topLeft(), QPoint(0, 0));
    EXPECT_EQ(b->pageRect().topLeft(), QPoint(52, 34));

    // A release where it started moves nothing and takes no snapshot.
    page->setUndoAvailable(false);
    editor->objectClicked(b, QPoint(60, 30), false);
    editor->beginMove();
    editor->buttonUp(0, QPoint(60, 30));
    EXPECT_FALSE(page->undoAvailable());
}

TEST_F(Editor, AMoveBeginsWhenTheButtonIsHeldForTheDelay)
{
    TTextObject* a = text(16, 16);
    editor->objectClicked(a, QPoint(20, 20), false);
    EXPECT_EQ(editor->mode(), TPageEditor::Idle);
    // The 2000 ms are only an upper limit; the wait ends as soon as the mode changes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->mode() == TPageEditor::Moving; }, 2000));
    editor->buttonUp(0, QPoint(20, 20));

    // Released before the delay: no move.
    editor->objectClicked(a, QPoint(20, 20), false);
    editor->buttonUp(0, QPoint(20, 20));
    // Waits past the delay, so a timer still running after the release would show up as Moving.
    QTest::qWait(TPageEditor::moveDelayMs + 100);
    EXPECT_EQ(editor->mode(), TPageEditor::Idle);
}

TEST_F(Editor, ResizesByEachHandleWithTheMovedEdgeSnapped)
{
    // Handles are numbered 1 to 8 clockwise from the top left, while handles() is indexed from 0,
    // so handle 5 is handles()[4]. Only the edges a handle touches move. For handle 5 the release
    // (120, 90) snaps to (128, 96), and with the top left fixed at (32, 32) the size is 96 by 64.
    const struct {
        int handle;
        QPoint release;
        QRect expected;
    } cases[] = {
        {1, {10, 12}, {16, 16, 80, 48}}, {2, {10, 12}, {32, 16, 64, 48}},
        {3, {120, 12}, {32, 16, 96, 48}}, {4, {120, 12}, {32, 32, 96, 32}},
        {5, {120, 90}, {32, 32, 96, 64}}, {6, {120, 90}, {32, 32, 64, 64}},
        {7, {10, 90}, {16, 32, 80, 64}}, {8, {10, 90}, {16, 32, 80, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        TTextObject* a = text(32, 32, 64, 32);
        editor->select(a);
        // Cleared after the object is created and selected, so that the later check sees the
        // resize alone.
        page->setModified(false);
        editor->handlePressed(c.handle);
        EXPECT_EQ(editor->mode(), TPageEditor::Resizing);
        editor->mouseMoved(c.release);
        editor->buttonUp(0, c.release);
        EXPECT_EQ(a->pageRect(), c.expected);
        EXPECT_EQ(editor->mode(), TPageEditor::Idle);
        EXPECT_TRUE(page->isModified());
        EXPECT_TRUE(page->undoAvailable());
        EXPECT_TRUE(editor->handles()[0]->isVisibleTo(page));
        delete a;
    }
    // Handle cursors follow their directions.
    EXPECT_EQ(editor->handles()[0]->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(editor->handles()[1]->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(editor->handles()[2]->cursor().shape(), Qt::SizeBDiagCursor);
    EXPECT_EQ(editor->handles()[7]->cursor().shape(), Qt::SizeHorCursor);

    // Dragged onto the fixed corner the object would vanish; it keeps its size instead.
    TTextObject* kept = text(32, 32, 64, 32);
    editor->select(kept);
    editor->handlePressed(6);
    // The bottom edge at 36 snaps to 32, which is also the top edge, so the height would be 0.
    editor->buttonUp(0, QPoint(40, 36));
    EXPECT_EQ(kept->pageRect(), QRect(32, 32, 64, 32));

    // Deleted or undone by a key while the button is still down: the drag ends harmlessly.
    for (const auto& removeIt : std::vector<std::function<void()>>{[&] { editor->deleteSelection(); },
                                                                   [&] { editor->undo(); }}) {
        TTextObject* gone = text(32, 32, 64, 32);
        editor->select(gone);
        editor->handlePressed(5);
        // From here on the pointer gone must not be used, as the object may have been destroyed.
        // The checks look only at the mode and at rubber bands left visible on the page.
        removeIt();
        editor->mouseMoved(QPoint(90, 90));
        editor->buttonUp(0, QPoint(90, 90));
        EXPECT_EQ(editor->mode(), TPageEditor::Idle);
        for (const QRubberBand* band : page->findChildren<QRubberBand*>())
            EXPECT_FALSE(band->isVisibleTo(page));
    }

    // An object that will not be resized, or two selected, start no resize.
    auto* led = new TLedObject(page, 0, 0);
    // The LED stands for the kinds that refuse a resize: pressing a handle leaves the editor Idle,
    // with no drag to finish.
    editor->select(led);
    editor->handlePressed(5);
    EXPECT_EQ(editor->mode(), TPageEditor::Idle);
}

TEST_F(Editor, AlignsAndCentres)
{
    using Op = std::function<void(TPageEditor&)>;
    // Aligning uses the outermost edge of the selection: for right that is 40 + 30 = 70, so the 50
    // wide object goes to 20. One object is centred on the 320 by 504 page: (320 - 50) / 2 = 135.
    // Two are centred on the midpoint of their own centres: 35 and 55 give 45, so they start at 20
    // and 30. The odd height of 11 checks the rounding: centres 30 and 65 give 47, so the tops are
    // 37 and 42.
    const struct {
        const char* name;
        Op op;
        std::vector<QRect> before;
        std::vector<QRect> after;
    } cases[] = {
        {"left of one", [](TPageEditor& e) { e.align(TPageEditor::Left); }, {{10, 20, 50, 20}}, {{10, 20, 50, 20}}},
        {"left", [](TPageEditor& e) { e.align(TPageEditor::Left); },
         {{10, 20, 50, 20}, {40, 60, 30, 10}}, {{10, 20, 50, 20}, {10, 60, 30, 10}}},
        {"right", [](TPageEditor& e) { e.align(TPageEditor::Right); },
         {{10, 20, 50, 20}, {40, 60, 30, 10}}, {{20, 20, 50, 20}, {40, 60, 30, 10}}},
        {"top", [](TPageEditor& e) { e.align(TPageEditor::Top); },
         {{10, 20, 50, 20}, {40, 60, 30, 10}}, {{10, 20, 50, 20}, {40, 20, 30, 10}}},
        {"bottom", [](TPageEditor& e) { e.align(TPageEditor::Bottom); },
         {{10, 20, 50, 20}, {40, 60, 30, 10}}, {{10, 50, 50, 20}, {40, 60, 30, 10}}},
        {"centre one horizontally", [](TPageEditor& e) { e.centre(true); }, {{10, 20, 50, 20}}, {{135, 20, 50, 20}}},
        {"centre one vertically", [](TPageEditor& e) { e.centre(false); }, {{10, 20, 50, 20}}, {{10, 242, 50, 20}}},
        {"centre two horizontally", [](TPageEditor& e) { e.centre(true); },
         {{10, 20, 50, 20}, {40, 60, 30, 10}}, {{20, 20, 50, 20}, {30, 60, 30, 10}}},
        {"centre two vertically", [](TPageEditor& e) { e.centre(false); },
         {{10, 20, 50, 20}, {40, 60, 31, 11}}, {{10, 37, 50, 20}, {40, 42, 31, 11}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy of the list, because deleting an object takes it out of page->objects()
        // and would upset the iteration.
        for (TPanelObject* object : std::vector<TPanelObject*>(page->objects()))
            delete object;
        for (const QRect& r : c.before)
            editor->selection().add(text(r.x(), r.y(), r.width(), r.height()));
        c.op(*editor);
        // Objects are made in the order of the before column and rects() follows the page's list,
        // so the two columns compare by position.
        EXPECT_EQ(rects(), c.after);
    }
}

TEST_F(Editor, PasteGoesToTheCopiedPlaceOnAnEmptyPageThenFortyFurther)
{
    TTextObject* a = text(10, 20, 50, 20, "first");
    TTextObject* b = text(70, 30, 40, 10, "second");
    // Selected in the opposite order to their creation, so that the paste shows which of the two
    // orders the clipboard keeps.
    editor->selection().add(b);
    editor->selection().add(a);
    editor->copy();
    ASSERT_EQ(TObjectClipboard::instance().size(), 2u);

    // A second page with its own editor. The clipboard is shared, so what the first editor copied
    // can be pasted here.
    TPanelPage* other = new TPanelPage(&owner);
    TPageEditor& otherEditor = *new TPageEditor(other, grid);
    otherEditor.paste();
    ASSERT_EQ(other->objects().size(), 2u);
    // Clipboard order is selection order.
    EXPECT_EQ(other->objects()[0]->name(), "second");
    EXPECT_EQ(other->objects()[0]->pageRect(), QRect(70, 30, 40, 10));
    EXPECT_EQ(other->objects()[1]->pageRect(), QRect(10, 20, 50, 20));
    EXPECT_EQ(otherEditor.selected(), other->objects());
    otherEditor.paste();
    ASSERT_EQ(other->objects().size(), 4u);
    // The page is no longer empty, so the copies shift by 40 both ways from the copied place: (70,
    // 30) becomes (110, 70) and (10, 20) becomes (50, 60).
    EXPECT_EQ(other->objects()[2]->pageRect(), QRect(110, 70, 40, 10));
    EXPECT_EQ(other->objects()[3]->pageRect(), QRect(50, 60, 50, 20));
    EXPECT_EQ(otherEditor.selected(), (std::vector<TPanelObject*>{other->objects()[2], other->objects()[3]}));
    EXPECT_TRUE(other->isModified());
    delete other;

    // An empty clipboard pastes nothing and changes nothing.
    TObjectClipboard::instance().clear();
    page->setModified(false);
    editor->paste();
    EXPECT_EQ(page->objects().size(), 2u);
    EXPECT_FALSE(page->isModified());
}

TEST_F(Editor, DuplicatePlacesTheCopiesOneUnionWidthToTheRight)
{
    TTextObject* a = text(0, 10, 100, 20);
    TTextObject* b = text(100, 40, 100, 20);
    selectOnly({a, b});
    editor->duplicate();
    ASSERT_EQ(page->objects().size(), 4u);
    // The union runs from 0 to 200, so each copy moves 200 to the right and keeps its y, and the
    // gap between the two stays the same.
    EXPECT_EQ(page->objects()[2]->pageRect(), QRect(200, 10, 100, 20));
    EXPECT_EQ(page->objects()[3]->pageRect(), QRect(300, 40, 100, 20));
    EXPECT_EQ(editor->selected(), (std::vector<TPanelObject*>{page->objects()[2], page->objects()[3]}));
}

TEST_F(Editor, UndoAfterDeleteRestoresListAndStacking)
{
    text(10, 10, 50, 20, "a");
    TTextObject* b = text(20, 20, 50, 20, "b");
    TTextObject* c = text(30, 30, 50, 20, "c");
    editor->select(b);
    // Makes the stacking differ from the list order, so that an undo which rebuilt it from the
    // list alone would be noticed.
    editor->sendToBack();
    selectOnly({b, c});
    // Objects are compared by name, because b and c are not to be used as pointers once they are
    // deleted, and a loaded page holds other objects altogether.
    const auto names = [&](const std::vector<TPanelObject*>& objects) {
        std::vector<std::string> out;
        for (const TPanelObject* o : objects)
            out.push_back(o->name());
        return out;
    };
    const auto stackingBefore = names(page->stackingOrder());
    editor->deleteSelection();
    EXPECT_EQ(names(page->objects()), std::vector<std::string>{"a"});
    editor->undo();
    EXPECT_EQ(names(page->objects()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names(page->stackingOrder()), stackingBefore);
    EXPECT_EQ(rects(), (std::vector<QRect>{{10, 10, 50, 20}, {20, 20, 50, 20}, {30, 30, 50, 20}}));
    // The objects that came back are selected.
    EXPECT_EQ(names(editor->selected()), (std::vector<std::string>{"b", "c"}));

    // The stacking comes back through save and load as well.
    QTemporaryDir dir;
    const std::string file = dir.filePath("undo.vtn").toStdString();
    TPanelFile panelFile;
    ASSERT_TRUE(panelFile.save(*page, file, [] { return true; }));
    TPanelFile reader;
    // The unique_ptr deletes the loaded page at the end of the test body, before the fixture's
    // owner widget goes away.
    std::unique_ptr<TPanelPage> loaded(reader.load(file, &owner));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(names(loaded->stackingOrder()), stackingBefore);
}

TEST_F(Editor, LockSkipsSelectionAndUnlockFreesEveryObject)
{
    TTextObject* a = text(10, 10);
    TTextObject* b = text(100, 10);
    TTextObject* c = text(10, 100);
    selectOnly({a, b});
    editor->lockSelection();
    EXPECT_TRUE(a->isLocked());
    EXPECT_TRUE(b->isLocked());
    EXPECT_TRUE(editor->selected().empty());
    editor->selectAll();
    EXPECT_EQ(editor->selected(), std::vector<TPanelObject*>{c});
    // With c selected, inverting would bring in a and b, but they are locked, so nothing is left
    // selected.
    editor->invertSelection();
    EXPECT_TRUE(editor->selected().empty());
    editor->unlockAll();
    EXPECT_FALSE(a->isLocked());
    EXPECT_FALSE(b->isLocked());
    editor->selectAll();
    EXPECT_EQ(editor->selected().size(), 3u);
}

TEST_F(Editor, ArrowKeysStopAtThePageEdgeWithABeep)
{
    TTextObject* a = text(0, 5);
    TTextObject* b = text(40, 40);
    selectOnly({a, b});
    // a already touches the left edge, so the whole selection stays put, b included although it
    // has room. There is one beep for the key press, not one for each object, and the page stays
    // unmodified.
    editor->moveSelection(-1, 0);
    EXPECT_EQ(scripted.beeps(), 1);
    EXPECT_EQ(rects(), (std::vector<QRect>{{0, 5, 50, 20}, {40, 40, 50, 20}}));
    EXPECT_FALSE(page->isModified());
    // Moving a from y = 5 to exactly 0 is still allowed, and b follows from 40 to 35.
    editor->moveSelection(0, -5);
    EXPECT_EQ(rects(), (std::vector<QRect>{{0, 0, 50, 20}, {40, 35, 50, 20}}));
    EXPECT_TRUE(page->isModified());
}

// Every change of objects must reach the save question.
TEST_F(Editor, EveryChangeMarksThePageModified)
{
    using Op = std::function<void(EditorFixture&)>;
    // Each operation gets the fixture as an argument, since these lambdas reach the page and
    // editor through a plain EditorFixture reference; the members they use have to stay public
    // there.
    const std::pair<const char*, Op> cases[] = {
        {"delete", [](EditorFixture& f) { f.editor->deleteSelection(); }},
        {"cut", [](EditorFixture& f) { f.editor->cut(); }},
        {"duplicate", [](EditorFixture& f) { f.editor->duplicate(); }},
        {"paste", [](EditorFixture& f) { f.editor->copy(); f.page->setModified(false); f.editor->paste(); }},
        {"align", [](EditorFixture& f) { f.editor->align(TPageEditor::Top); }},
        {"centre", [](EditorFixture& f) { f.editor->centre(false); }},
        {"arrow", [](EditorFixture& f) { f.editor->moveSelection(1, 1); }},
        {"lock", [](EditorFixture& f) { f.editor->lockSelection(); }},
        {"unlock", [](EditorFixture& f) {
             f.editor->lockSelection();
             // Locking marks the page as well, so the flag is cleared in between to leave only the
             // unlocking to set it.
             f.page->setModified(false);
             f.editor->unlockAll();
         }},
        {"undo", [](EditorFixture& f) { f.editor->deleteSelection(); f.page->setModified(false); f.editor->undo(); }},
        {"front", [](EditorFixture& f) {
             // Selects just the older object, which lies below the newer one, so that bringing it
             // to the front really changes the stacking.
             f.selectOnly({f.page->objects().front()});
             f.editor->bringToFront();
         }},
        {"back", [](EditorFixture& f) { f.editor->sendToBack(); }},
        {"dialog", [](EditorFixture& f) {
             // WPARAM is 0 here and names no object; the page must be marked even so.
             f.page->sendMessage(TWindowMessage::PropertiesChanged, 0, 0);
         }},
    };
    for (const auto& [name, op] : cases) {
        SCOPED_TRACE(name);
        for (TPanelObject* object : std::vector<TPanelObject*>(page->objects()))
            delete object;
        // The two differ in both x and y, so that aligning their tops or centring them has
        // something to move.
        selectOnly({text(10, 10), text(100, 60)});
        page->setModified(false);
        op(*this);
        EXPECT_TRUE(page->isModified());
    }
}

TEST_F(Editor, ProtectedPageIsNotEdited)
{
    TTextObject* a = text(10, 10);
    editor->select(a);
    page->protect("");
    page->setModified(false);
    // a was selected before the protection, so there is something to delete and it is the
    // protection that stops it.
    editor->deleteSelection();
    editor->beginInsert(insertText);
    editor->pageButtonDown(0, QPoint(100, 100));
    // A delete followed by an insert would also leave one object; the unmodified flag below rules
    // that out.
    EXPECT_EQ(page->objects().size(), 1u);
    EXPECT_FALSE(page->isModified());
}

}  // namespace
