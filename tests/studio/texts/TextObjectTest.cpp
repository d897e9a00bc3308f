/*
 * Checks text, date and time objects on a page: what their records keep, how they are copied,
 * sized and drawn, how they react to messages and clicks, and what their properties dialog
 * changes. The three kinds share one class and its fields, but date and time work out their text
 * from a clock. The tests replace that clock with a fixed one, which makes the expected texts and
 * seconds exact.
 */
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/date/TDateObject.h"
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/text/TTextObject.h"
#include "studio/objects/text/TTextWndDlg.h"
#include "studio/objects/time/TTimeObject.h"
#include "studio/script/TScriptSymbol.h"

#include "ui_TextWndDlg.h"

#include <QFontMetrics>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class TextObjects : public testing::Test {
protected:
    static void SetUpTestSuite() { TTextObject::registerKinds(); }
    void SetUp() override
    {
        owner.resize(800, 640);
        // The page is a Qt child of owner and is deleted with it, together with whatever objects a
        // test leaves on it.
        page = new TPanelPage(&owner);
        TTextObject::setClock([] { return QDateTime(QDate(2024, 3, 5), QTime(7, 5, 9)); });
    }
    // The clock is shared by all text objects of the process, so it is given back after each test.
    void TearDown() override { TTextObject::setClock({}); }

    // Writes the object through the registry and reads it back onto the page.
    TPanelObject* roundTrip(const TPanelObject& object)
    {
        // Goes through the registry and not through the object alone, so the kind is written too
        // and the reader has to create the right class from it.
        TPanelStream out;
        TKindRegistry::instance().writeEntry(out, &object);
        EXPECT_TRUE(out.good());
        TPanelStream in(out.bytes());
        TPanelObject* back = TKindRegistry::instance().readEntry(in, page);
        EXPECT_TRUE(in.good());
        return back;
    }

    QWidget owner;
    TPanelPage* page = nullptr;
};

TEST_F(TextObjects, RecordRoundTripKeepsEveryField)
{
    auto* text = new TTextObject(page, 10, 20);
    TTextFields f;
    f.text = "Pump 1";
    f.alignment = TTextFields::alignRight;
    f.fit = false;
    f.font.faceName = "Arial";
    f.font.height = -13;
    f.font.weight = 700;
    f.textColour = 0x123456;
    f.transparent = false;
    f.link = true;
    f.linkTarget = "https://example.org/";
    f.linkColour = 0x00FF00;
    text->setFields(f);
    auto* back = dynamic_cast<TTextObject*>(roundTrip(*text));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields(), f);
    EXPECT_EQ(back->name(), "label");
    // The position is the one given to the constructor and 100 by 20 is the initial size. Setting
    // the fields has not resized the object.
    EXPECT_EQ(back->pageRect(), QRect(10, 20, 100, 20));
}

TEST_F(TextObjects, RecordWithoutLinkGivesBlueLinkColour)
{
    auto* text = new TTextObject(page, 0, 0);
    TTextFields f = text->fields();
    f.link = false;
    // The address and the colour are set although the link is off, to show that they do not
    // survive the record.
    f.linkTarget = "https://dropped.example/";
    f.linkColour = 0x00FF00;
    text->setFields(f);
    TPanelStream out;
    text->writeRecord(out);
    EXPECT_EQ(out.bytes()[0] & 0x2, 0);  // no link fields written
    auto* back = dynamic_cast<TTextObject*>(roundTrip(*text));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->fields().link);
    EXPECT_EQ(back->fields().linkTarget, "");
    // The colour has blue in its highest byte, as Windows colours do, so 0xFF0000 is pure blue. It
    // replaces the green set above, which was never written.
    EXPECT_EQ(back->fields().linkColour, 0xFF0000u);
}

TEST_F(TextObjects, DateAndTimeRoundTripAndRecomputeTheirText)
{
    auto* date = new TDateObject(page, 5, 5);
    auto* time = new TTimeObject(page, 5, 40);
    EXPECT_EQ(date->fields().text, "24-03-05");
    EXPECT_EQ(time->fields().text, "07:05:09");
    // The value is the number of seconds since midnight: 7 * 3600 + 5 * 60 + 9 = 25509.
    EXPECT_EQ(time->scriptPropertyRead(keyword_intValue), 25509);
    EXPECT_EQ(date->name(), "date");
    EXPECT_EQ(time->name(), "time");

    TPanelStream out;
    date->writeRecord(out);
    EXPECT_EQ(out.bytes()[0], 0);  // own flags word first

    // The clock is moved between creating the objects and reading them back. The new texts
    // therefore show that a date or time is worked out on reading and not taken from the record.
    TTextObject::setClock([] { return QDateTime(QDate(1999, 12, 31), QTime(23, 59, 58)); });
    auto* dateBack = dynamic_cast<TDateObject*>(roundTrip(*date));
    auto* timeBack = dynamic_cast<TTimeObject*>(roundTrip(*time));
    ASSERT_TRUE(dateBack && timeBack);
    EXPECT_EQ(dateBack->fields().text, "99-12-31");
    EXPECT_EQ(timeBack->fields().text, "23:59:58");
    // 23 * 3600 + 59 * 60 + 58 = 86398, one second below the last value of a day.
    EXPECT_EQ(timeBack->secondsSinceMidnight(), 86398);

    TTextObject::setClock([] { return QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)); });
    // Changing the clock alone does not alter the text; the tick makes the object read it again.
    // The year has two digits, so 2000 is shown as 00.
    timeBack->sendMessage(TWindowMessage::RunTimeTick);
    dateBack->sendMessage(TWindowMessage::RunTimeTick);
    EXPECT_EQ(timeBack->fields().text, "00:00:00");
    EXPECT_EQ(timeBack->scriptPropertyRead(keyword_intValue), 0);
    EXPECT_EQ(dateBack->fields().text, "00-01-01");
}

TEST_F(TextObjects, SnapshotsAndClonesOutliveTheirObject)
{
    std::vector<TPanelObject*> originals = {new TTextObject(page, 5, 6), new TDateObject(page, 7, 8),
                                            new TTimeObject(page, 9, 10)};
    std::vector<std::unique_ptr<TObjectSnapshot>> snapshots;
    std::vector<std::string> kinds;
    for (TPanelObject* o : originals) {
        o->setName(std::string("n") + o->kindName());
        // The snapshot is taken after the name is set and has to hold everything by value, since
        // the object is deleted before the snapshot is used.
        snapshots.push_back(o->makeSnapshot());
        kinds.emplace_back(o->kindName());
        // The copy is moved by 3 and 4 against its original. It is deleted at the end of each pass
        // and so leaves the page again.
        std::unique_ptr<TPanelObject> copy(o->clone(3, 4, page));
        EXPECT_EQ(copy->kindName(), kinds.back());
        EXPECT_EQ(copy->pageRect(), o->pageRect().translated(3, 4));
        EXPECT_EQ(static_cast<TTextObject*>(copy.get())->fields(),
                  static_cast<TTextObject*>(o)->fields());
    }
    for (TPanelObject* o : originals)
        delete o;  // as undo does before it rebuilds
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
        TPanelObject* back = snapshots[i]->createObject(0, 0, page);
        EXPECT_EQ(back->kindName(), kinds[i]);
        EXPECT_EQ(back->name(), "n" + kinds[i]);
    }
    // The three rebuilt objects are all that is left, so deleted originals and copies have removed
    // themselves from the page.
    EXPECT_EQ(page->objects().size(), 3u);
}

TEST_F(TextObjects, FitToTextFollowsAlignmentAndStopsAtTheLeftEdge)
{
    struct Case {
        std::uint16_t alignment;
        int x;
        int expectedX;
    };
    const Case cases[] = {
        {TTextFields::alignLeft, 100, 100},
        {TTextFields::alignCenter, 100, 90},
        {TTextFields::alignRight, 100, 80},
        {TTextFields::alignCenter, 5, 0},
        {TTextFields::alignRight, 10, 0},
    };
    for (const Case& c : cases) {
        auto* text = new TTextObject(page, c.x, 30);
        TTextFields f = text->fields();
        f.alignment = c.alignment;
        text->setFields(f);
        // Each case starts 40 wide, so the growth is known. With a text exactly 60 wide it is 20:
        // centred text moves from 100 to 90 and right-aligned text to 80, while a centred one at 5
        // would reach -5 and stops at 0.
        text->setPageRect(QRect(c.x, 30, 40, 20));
        const QFontMetrics metrics(text->paintFont());
        // A text 60 pixels wide: spaces and letters until the measure reaches it.
        std::string sample;
        while (metrics.horizontalAdvance(QString::fromStdString(sample)) < 60)
            sample += 'i';
        // The loop may overshoot 60, depending on the font, so the real width is measured and the
        // expected position is worked out from it.
        const int width = metrics.horizontalAdvance(QString::fromStdString(sample));
        text->fitToText(sample, TTextObject::fitWidth | TTextObject::fitHeight);
        // Left-aligned text keeps its left edge, right-aligned text its right edge, and centred
        // text grows by half to each side.
        const int grow = width - 40;
        int expected = c.alignment == TTextFields::alignLeft     ? c.x
                       : c.alignment == TTextFields::alignCenter ? c.x - grow / 2
                                                                 : c.x - grow;
        expected = std::max(0, expected);
        EXPECT_EQ(text->pageRect().x(), expected) << "alignment " << c.alignment << " x " << c.x;
        EXPECT_EQ(text->pageRect().width(), width);
        EXPECT_EQ(text->pageRect().height(), metrics.height());
        EXPECT_EQ(text->pageRect().y(), 30);
        delete text;
    }
}

TEST_F(TextObjects, DateAndTimeFitToTheirSample)
{
    auto* time = new TTimeObject(page, 0, 0);
    time->fitToText("a much longer text than the sample", TTextObject::fitWidth);
    const QFontMetrics metrics(time->paintFont());
    // The text passed in is ignored in favour of the sample, so the width does not change from
    // second to second. Only the width was asked for, and the height stays at 20.
    EXPECT_EQ(time->pageRect().width(), metrics.horizontalAdvance("00:00:00 "));
    EXPECT_EQ(time->pageRect().height(), 20);
}

TEST_F(TextObjects, FontAndColourMessages)
{
    auto* text = new TTextObject(page, 0, 0);
    TLogFont font;
    font.faceName = "Arial";
    font.height = -30;
    // The font travels as a pointer in the last argument. GetFont fills the structure it is given
    // in the same way.
    text->sendMessage(TWindowMessage::SetFont, 0, reinterpret_cast<LPARAM>(&font));
    TLogFont back;
    text->sendMessage(TWindowMessage::GetFont, 0, reinterpret_cast<LPARAM>(&back));
    EXPECT_EQ(back, font);
    EXPECT_EQ(text->pageRect().height(), QFontMetrics(text->paintFont()).height());  // fitted
    EXPECT_EQ(text->sendMessage(TWindowMessage::HasFixedSize), 1);

    TLogFont face;
    face.faceName = "Courier New";
    face.height = -8;
    text->sendMessage(TWindowMessage::SetTypefaceName, 0, reinterpret_cast<LPARAM>(&face));
    EXPECT_EQ(text->fields().font.faceName, "Courier New");
    // The typeface message takes over the name alone: the height stays -30 although the structure
    // sent says -8.
    EXPECT_EQ(text->fields().font.height, -30);

    text->sendMessage(TWindowMessage::SetTextColor, 0x0000FF);
    EXPECT_EQ(text->fields().textColour, 0x0000FFu);
    TTextFields f = text->fields();
    f.link = true;
    text->setFields(f);
    // For a link, the colour messages read and set the link colour. The text colour set before is
    // kept beside it and is not touched by the next message.
    EXPECT_EQ(text->sendMessage(TWindowMessage::GetTextColor), 0xFF0000);
    text->sendMessage(TWindowMessage::SetTextColor, 0x00FF00);
    EXPECT_EQ(text->fields().linkColour, 0x00FF00u);
    EXPECT_EQ(text->fields().textColour, 0x0000FFu);
    EXPECT_TRUE(text->paintFont().underline());
}

TEST_F(TextObjects, TextBackgroundSettings)
{
    auto* a = new TTextObject(page, 0, 0);
    auto* b = new TDateObject(page, 0, 30);
    // Starts at a value that neither check expects, so a call that leaves it alone is noticed.
    int state = -1;
    a->getTextBackgroundSettings(state);
    EXPECT_EQ(state, 1);
    b->applyTextBackgroundSettings(false);
    b->getTextBackgroundSettings(state);
    // Turning the transparent background off gives 2, while a new object reports 1.
    EXPECT_EQ(state, 2);
}

TEST_F(TextObjects, LinkClickOpensOnlyWebAddressesInTestRun)
{
    owner.show();
    struct Case {
        const char* target;
        bool link;
        int mode;
        bool opened;
    };
    const Case cases[] = {
        {"https://example.org/a", true, TPanelPage::TestRunMode, true},
        {"http://example.org/b", true, TPanelPage::TestRunMode, true},
        {"HTTP://example.org/c", true, TPanelPage::TestRunMode, false},
        {"file:///etc/passwd", true, TPanelPage::TestRunMode, false},
        {"https://example.org/d", false, TPanelPage::TestRunMode, false},
        {"https://example.org/e", true, TPanelPage::DesignerMode, false},
    };
    for (const Case& c : cases) {
        // Created anew for each case, so the recorded calls are those of one click.
        TScriptedInteraction scripted;
        page->setMode(c.mode);
        auto* text = new TTextObject(page, 0, 0);
        TTextFields f = text->fields();
        f.link = c.link;
        f.linkTarget = c.target;
        text->setFields(f);
        text->show();
        // Press and release at the same point inside the object make up the click.
        QTest::mousePress(text, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(text, Qt::LeftButton, {}, QPoint(5, 5));
        int opened = 0;
        // The address must arrive unchanged, so the call is compared with the target as it was
        // set.
        for (const auto& call : scripted.calls())
            if (call.kind == TScriptedInteraction::Kind::openDocument && call.text == c.target)
                ++opened;
        EXPECT_EQ(opened, c.opened ? 1 : 0) << c.target;
        page->setMode(TPanelPage::DesignerMode);
        delete text;
    }
}

TEST_F(TextObjects, DialogTakesFieldsAndEmptyTextRemovesTheObject)
{
    auto* text = new TTextObject(page, 50, 50);
    {
        // The block ends the dialog before the object is checked, so what is seen afterwards was
        // written by accept().
        TTextWndDlg dlg(*text, TTextWndDlg::TextKind);
        auto& ui = dlg.ui();
        EXPECT_EQ(ui.nameEdit->text(), "label");
        EXPECT_FALSE(ui.hideBox->isEnabled());
        ui.textEdit->setText("Hello");
        ui.rightRadio->setChecked(true);
        ui.linkBox->setChecked(true);
        ui.linkEdit->setText("https://example.org/");
        ui.nameEdit->setText("LABEL");  // differs only in case: kept
        ui.idEdit->setText("12");
        dlg.accept();
    }
    EXPECT_EQ(text->fields().text, "Hello");
    EXPECT_EQ(text->fields().alignment, TTextFields::alignRight);
    EXPECT_TRUE(text->fields().link);
    EXPECT_EQ(text->name(), "label");
    EXPECT_EQ(text->numericId(), 12);

    // The modal dialog is answered by emptying its text.
    QPointer<TTextObject> guard(text);
    // openPropertiesDialog() does not return until the dialog is closed, so the answer has to be
    // scheduled first and runs inside the dialog's event loop.
    QTimer::singleShot(0, [] {
        auto* dlg = qobject_cast<TTextWndDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dlg);
        dlg->ui().textEdit->clear();
        dlg->ui().idEdit->clear();
        dlg->accept();
    });
    // The dialog was accepted, and the answer is 1 even though the object has been taken off the
    // page.
    EXPECT_EQ(text->openPropertiesDialog(), 1);
    EXPECT_TRUE(page->objects().empty());
    // The object leaves the page at once but is deleted later through the event loop, because its
    // own method is still running when the dialog closes. Sending the pending deletions here lets
    // the guard show that it is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(TextObjects, DialogKeepsCarriageReturnsThatEndScriptComments)
{
    auto* text = new TTextObject(page, 50, 50);
    // Line ends of two characters tend to get lost in a text editor, since Qt hands back a single
    // line feed. Accepting the dialog without a change must leave the script exactly as it was.
    text->setScript("// note\r\n$ show = 1;");
    {
        TTextWndDlg dlg(*text, TTextWndDlg::TextKind);
        dlg.accept();
    }
    EXPECT_EQ(text->script(), "// note\r\n$ show = 1;");
}

TEST_F(TextObjects, DateDialogLeavesTextNameAndIdAlone)
{
    auto* date = new TDateObject(page, 0, 0);
    date->setNumericId(3);
    TTextWndDlg dlg(*date, TTextWndDlg::DateKind);
    auto& ui = dlg.ui();
    EXPECT_EQ(dlg.windowTitle(), "Date");
    // Text and link cannot be edited for a date, whose text comes from the clock.
    EXPECT_FALSE(ui.textEdit->isEnabled());
    EXPECT_FALSE(ui.linkEdit->isEnabled());
    // The name is shown empty although the object is called "date". Accepting must not write that
    // empty field, or the ID, back to the object, while the alignment chosen below is taken over.
    EXPECT_EQ(ui.nameEdit->text(), "");
    ui.centerRadio->setChecked(true);
    dlg.accept();
    EXPECT_EQ(date->fields().alignment, TTextFields::alignCenter);
    EXPECT_EQ(date->name(), "date");
    EXPECT_EQ(date->numericId(), 3);
}

}  // namespace
