// The undo stack: every kind of edit undone and made again to the very bytes a page file would
// hold, arrow bursts as one step, and the modified mark at the saved state.
#include "EditorFixture.h"
#include "ModalStep.h"

#include "studio/designer/TDesignerCommand.h"
#include "studio/designer/TObjectClipboard.h"
#include "studio/designer/TPageSettings.h"
#include "studio/designer/dialogs/TPositionDlg.h"
#include "studio/designer/dialogs/TTypefaceDlg.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/frame/TFrameObject.h"
#include "studio/objects/image/TImageObject.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/text/TTextWndDlg.h"

#include "ui_TextWndDlg.h"
#include "ui_positionDlg.h"
#include "ui_typefaceDlg.h"

#include <QCheckBox>
#include <QTemporaryDir>

#include <functional>

namespace {

using namespace TDesignerCommand;

// What a page file keeps of the page: each object's entry in list order, the stacking and the
// page's own settings.
struct PageState {
    // Compared as raw entries in list order, so an object that comes back right but at another
    // list place counts as a difference.
    std::vector<std::vector<std::uint8_t>> objects;
    // Kept by name and not by pointer, because an undo may build an object anew and its address
    // then says nothing.
    std::vector<std::string> stacking;
    TPageSettings settings;
    bool operator==(const PageState&) const = default;
};

// The members are public because the table's edits reach them through an UndoStack reference. The
// class that TEST_F derives from this one could not use protected members that way.
class UndoStack : public EditorFixture {
public:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The order of creation fixes the list places: label 0, image 1, led 2, second 3, frame 4.
        // The tests look objects up by these numbers, so a new object belongs at the end.
        label = text(10, 10, 50, 20, "label");
        image = new TImageObject(page, 80, 10);
        image->setName("pump");
        image->setScript("// pump\r\nx");
        led = new TLedObject(page, 10, 60);
        second = text(80, 200, 60, 20, "second");
        frame = new TFrameObject(page, 150, 60, 101, 51);
        frame->setName("frame1");
        // The tests expect an undo to bring back a clean page, so the clean state has to be the
        // one with all five objects built.
        page->setModified(false);
    }

    PageState state() const
    {
        PageState s;
        for (const TPanelObject* object : page->objects()) {
            TPanelStream stream;
            TKindRegistry::instance().writeEntry(stream, object);
            s.objects.push_back(stream.bytes());
        }
        for (const TPanelObject* object : page->stackingOrder())
            s.stacking.push_back(object->name());
        // The Background edit touches no object, so its change can show up only in these settings.
        s.settings = TPageSettings::of(*page);
        return s;
    }

    TTextObject* label = nullptr;
    TImageObject* image = nullptr;
    TLedObject* led = nullptr;
    TTextObject* second = nullptr;
    TFrameObject* frame = nullptr;
};

// Each row's edit is made, undone, redone and undone again on the same page, with the page's state
// compared at every stop.
TEST_F(UndoStack, EveryEditUndoesAndRedoesToTheSameBytes)
{
    using Edit = std::function<void(UndoStack&)>;
    const struct {
        // Serves as the trace label and also as the exact text the undo stack must report for the
        // step, so two rows may share it.
        const char* step;
        Edit edit;
        // Runs before the first state is taken, so what it does is part of what the undo must
        // return to.
        Edit prepare = {};
    } cases[] = {
        {"Insert", [](UndoStack& t) {
             t.editor->beginInsert(insertLed);
             t.editor->pageButtonDown(0, QPoint(200, 300));
         }},
        {"Delete", [](UndoStack& t) {
             t.selectOnly({t.image, t.frame});
             t.editor->deleteSelection();
         }},
        {"Cut", [](UndoStack& t) {
             t.selectOnly({t.label, t.image});
             t.editor->cut();
         }},
        {"Paste", [](UndoStack& t) {
             t.selectOnly({t.image, t.led});
             // The copy must add no step of its own: a single undo has to restore the page, and
             // the step on top must read Paste.
             t.editor->copy();
             t.editor->paste();
         }},
        {"Duplicate", [](UndoStack& t) {
             t.selectOnly({t.frame});
             t.editor->duplicate();
         }},
        {"Move", [](UndoStack& t) {  // by the mouse
             t.editor->objectClicked(t.led, QPoint(12, 62), false);
             // Grabbed at (12, 62) and released at (70, 130), the object is carried by (58, 68),
             // from (10, 60) to (68, 128) before any snapping. No mouse move comes between, so the
             // release alone must carry it.
             t.editor->beginMove();
             t.editor->buttonUp(0, QPoint(70, 130));
         }},
        {"Move", [](UndoStack& t) {  // by the keys
             t.selectOnly({t.label, t.second});
             // Two key moves along different axes must join into one step, since one undo has to
             // take back both.
             t.editor->moveSelection(1, 0);
             t.editor->moveSelection(0, 16);
         }},
        {"Resize", [](UndoStack& t) {
             t.editor->select(t.second);
             t.editor->handlePressed(5);
             t.editor->buttonUp(0, QPoint(200, 260));
         }},
        {"Align", [](UndoStack& t) {
             // Their bottoms lie at 30, 220 and 111, so wherever the common line falls at least
             // two of them must move.
             t.selectOnly({t.label, t.second, t.frame});
             t.editor->align(TPageEditor::Bottom);
         }},
        {"Center", [](UndoStack& t) {
             t.selectOnly({t.image});
             t.editor->centre(false);
         }},
        {"Bring to front", [](UndoStack& t) {
             t.selectOnly({t.image, t.label});
             t.editor->bringToFront();
         }},
        {"Send to back", [](UndoStack& t) {
             t.selectOnly({t.frame});
             t.editor->sendToBack();
         }},
        {"Lock", [](UndoStack& t) {
             t.selectOnly({t.led, t.second});
             t.editor->lockSelection();
         }},
        {"Unlock", [](UndoStack& t) { t.editor->unlockAll(); }, [](UndoStack& t) {
             t.selectOnly({t.image, t.led});
             // The lock is a step of its own below the tested one, and the undo of Unlock stops
             // above it. Image and led therefore stay locked in the rows that follow.
             t.editor->lockSelection();
             t.page->setModified(false);  // as a save does
         }},
        {"Properties", [](UndoStack& t) {
             // The answer is set up before the dialog opens, because openProperties does not
             // return until the dialog is closed.
             whenShown<TTextWndDlg>([](TTextWndDlg& d) {
                 d.ui().textEdit->setText(QStringLiteral("Pump speed"));
                 d.accept();
             });
             t.editor->openProperties({t.label});
         }},
        {"Properties", [](UndoStack& t) {  // a Text emptied by its dialog leaves the page
             whenShown<TTextWndDlg>([](TTextWndDlg& d) {
                 d.ui().textEdit->clear();
                 d.accept();
             });
             // Here the undo has to bring back a whole object, at list place 3, and not just its
             // old text.
             t.editor->openProperties({t.second});
         }},
        {"Font", [](UndoStack& t) {
             TLogFont font = TPanelPage::newPageFont();
             font.faceName = "Courier";
             font.height = -20;
             t.scripted.answerFont(font);
             t.selectOnly({t.label, t.led});
             t.editor->fontDialog();
         }},
        {"Text color", [](UndoStack& t) {
             t.scripted.answerColour(0x123456);
             t.selectOnly({t.second});
             t.editor->textColourDialog();
         }},
        {"Typeface name", [](UndoStack& t) {
             whenShown<TTypefaceDlg>([](TTypefaceDlg& d) {
                 d.ui().faceEdit->setText(QStringLiteral("Courier"));
                 d.accept();
             });
             t.selectOnly({t.label});
             t.editor->typefaceDialog();
         }},
        {"Text background", [](UndoStack& t) {
             // Waits for any QDialog, so the check box is found by its object name and not through
             // a typed ui().
             whenShown<QDialog>([](QDialog& d) {
                 d.findChild<QCheckBox*>(QStringLiteral("transparentBox"))->setCheckState(Qt::Unchecked);
                 d.accept();
             });
             t.selectOnly({t.label, t.second});
             t.editor->textBackgroundDialog();
         }},
        {"Position", [](UndoStack& t) {
             whenShown<TPositionDlg>([](TPositionDlg& d) {
                 // Only two fields are filled in, for two selected objects; the others stay as the
                 // dialog shows them.
                 d.ui().leftEdit->setText(QStringLiteral("100"));
                 d.ui().heightEdit->setText(QStringLiteral("40"));
                 d.accept();
             });
             t.selectOnly({t.label, t.second});
             t.editor->positionDialog();
         }},
        {"Background", [](UndoStack& t) {
             // The step's name is passed in by the caller here, and must match the row's first
             // field.
             t.editor->editPage(QStringLiteral("Background"), [&] { t.page->setBackground("plant.png", false, 0x102030); });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        if (c.prepare)
            c.prepare(*this);
        const PageState before = state();
        c.edit(*this);
        const PageState after = state();

        // Without a real change the undo and redo comparisons below would pass without proving
        // anything, so the test stops here.
        ASSERT_FALSE(after == before) << "the edit changed nothing";
        EXPECT_TRUE(page->isModified());
        EXPECT_EQ(editor->undoStack().undoText().toStdString(), c.step);
        editor->undo();
        EXPECT_TRUE(state() == before) << "undo";
        // Holds only if the page was clean when the edit began; a prepare that modifies the page
        // has to clear the mark itself.
        EXPECT_FALSE(page->isModified());
        EXPECT_EQ(editor->undoStack().redoText().toStdString(), c.step);
        editor->redo();
        EXPECT_TRUE(state() == after) << "redo";
        // Shows that a step still works after a redo, and leaves the page as the next row expects
        // it.
        editor->undo();
        EXPECT_TRUE(state() == before) << "undo again";
        // The objects were built again: find them by their unchanged list places.
        label = qobject_cast<TTextObject*>(page->objects()[0]);
        image = qobject_cast<TImageObject*>(page->objects()[1]);
        led = qobject_cast<TLedObject*>(page->objects()[2]);
        second = qobject_cast<TTextObject*>(page->objects()[3]);
        frame = qobject_cast<TFrameObject*>(page->objects()[4]);
        // qobject_cast gives null for an object of another kind, so a changed list order stops the
        // test before a later row uses a wrong pointer.
        ASSERT_TRUE(label && image && led && second && frame);
    }
    // Checked against the literals from SetUp, after all the rounds, the carriage return in the
    // script included.
    EXPECT_EQ(image->name(), "pump");
    EXPECT_EQ(image->script(), "// pump\r\nx");
}

// A copy has no name where its kind says so (Image, Frame), also when it is pasted or undone.
TEST_F(UndoStack, CopiesStayNamelessWhileUndoKeepsNames)
{
    selectOnly({image, frame});
    editor->copy();
    editor->paste();
    // Works on whatever the paste left selected. Five objects, two pasted and two duplicated make
    // nine, so the copies hold places 5 to 8.
    editor->duplicate();
    ASSERT_EQ(page->objects().size(), 9u);
    for (std::size_t i = 5; i < 9; ++i)
        EXPECT_EQ(page->objects()[i]->name(), "") << i;
    // Takes away the duplicates, then the pasted objects, which leaves the original five.
    editor->undo();
    editor->undo();
    selectOnly({image});
    editor->deleteSelection();
    editor->undo();
    // Read through the list, as the pointer to the deleted image must not be used again.
    EXPECT_EQ(page->objects()[1]->name(), "pump");
}

TEST_F(UndoStack, ArrowBurstIsOneStepAndAReturnLeavesNone)
{
    selectOnly({label});
    editor->moveSelection(1, 0);
    // With the move before the loop this makes ten moves of one pixel, from x 10 to 20, in a
    // single step.
    for (int i = 0; i < 9; ++i)
        editor->moveSelection(1, 0);
    EXPECT_EQ(label->pageRect().topLeft(), QPoint(20, 10));
    EXPECT_EQ(editor->undoStack().count(), 1);
    // Another selection starts a step of its own, and so does a drag in between.
    selectOnly({label, second});
    editor->moveSelection(0, 1);
    EXPECT_EQ(editor->undoStack().count(), 2);
    editor->undo();
    editor->undo();
    EXPECT_EQ(label->pageRect().topLeft(), QPoint(10, 10));
    EXPECT_FALSE(page->isModified());

    // Out and back in one burst is no step at all, and the page is as saved.
    editor->redo();
    // Both steps are applied again, so the count to compare with below is 2.
    editor->redo();
    page->setModified(false);  // as a save does
    selectOnly({led});
    editor->moveSelection(5, 0);
    EXPECT_TRUE(page->isModified());
    // The move back joins the step of the move out. As the two cancel, the step is dropped: the
    // count falls back to 2 and the page is clean again.
    editor->moveSelection(-5, 0);
    EXPECT_EQ(editor->undoStack().count(), 2);
    EXPECT_FALSE(page->isModified());
}

TEST_F(UndoStack, TheModifiedMarkFollowsTheSavedState)
{
    QTemporaryDir dir;
    TPanelFile file;
    selectOnly({label});
    editor->moveSelection(1, 0);
    editor->duplicate();
    // The file is saved with two steps on the stack, so the mark must clear at exactly that depth
    // and nowhere else.
    ASSERT_TRUE(file.save(*page, dir.filePath("saved.vtn").toStdString(), [] { return true; }));
    EXPECT_FALSE(page->isModified());
    editor->undo();
    EXPECT_TRUE(page->isModified());
    editor->redo();
    EXPECT_FALSE(page->isModified());
    // Depends on the redo having left something selected; with no selection there would be nothing
    // to delete.
    editor->deleteSelection();
    EXPECT_TRUE(page->isModified());
    editor->undo();
    EXPECT_FALSE(page->isModified());

    // A change the stack does not hold (protection) keeps the page modified whatever is undone.
    page->protect("");
    // Lifting the protection does not cancel the change: the mark stays set although the page is
    // unprotected again.
    page->removeProtection();
    selectOnly({label});
    editor->moveSelection(0, 1);
    // This undo returns to the depth at which the file was saved, where the mark would otherwise
    // clear; the next one goes below it.
    editor->undo();
    EXPECT_TRUE(page->isModified());
    editor->undo();
    EXPECT_TRUE(page->isModified());
}

TEST_F(UndoStack, HoldsAtLeastAHundredSteps)
{
    for (int i = 0; i < 120; ++i) {
        // The selection alternates so that the moves do not join into one burst: 120 moves give
        // 120 steps, more than the hundred that must survive.
        selectOnly({i % 2 ? label : second});
        editor->moveSelection(0, 1);
    }
    int undone = 0;
    // Counts the steps that can really be undone, which the limit checked at the end does not
    // prove by itself.
    while (editor->undoStack().canUndo()) {
        editor->undo();
        ++undone;
    }
    EXPECT_GE(undone, 100);
    EXPECT_GE(TPageEditor::undoLevels, 100);
}

}  // namespace
