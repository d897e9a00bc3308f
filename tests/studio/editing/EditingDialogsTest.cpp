/*
 * Runs the editing dialogs of the page editor with scripted input and checks what reaches the
 * objects, the page and the settings file. Field rules are tested by filling a dialog directly and
 * calling its transfer or accept method. The complete path goes through the editor: a step is
 * armed with whenShown, the editor method opens the dialog, and the step fills it in and accepts
 * it. Messages, beeps and the answers of the font and colour choosers go through the shared
 * scripted interaction, so answers are set beforehand and the record is cleared between cases.
 */
#include "EditorFixture.h"

#include "studio/designer/dialogs/TGridDlg.h"
#include "studio/designer/dialogs/TPositionDlg.h"
#include "studio/designer/dialogs/TTypefaceDlg.h"
#include "studio/document/TSettingsFile.h"
#include "studio/document/TWindowMessage.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/text/TTextWndDlg.h"

#include "ui_TextWndDlg.h"
#include "ui_gridSetupDlg.h"
#include "ui_ledTypeDlg.h"
#include "ui_positionDlg.h"
#include "ui_textBackgroundDlg.h"
#include "ui_typefaceDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include "ModalStep.h"

namespace {


// Gives the editor a settings file in a temporary folder, so that what the dialogs store can be
// read back without touching the user's own settings.
class EditingDialogs : public EditorFixture {
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        // The base fixture has already made an editor without a settings path. It is deleted
        // before its replacement is made, so the page is never served by two editors.
        delete editor;
        editor = new TPageEditor(page, grid, settings());
    }
    std::string settings() const { return dir.filePath("Vireton.ini").toStdString(); }

    QTemporaryDir dir;
};

TEST_F(EditingDialogs, TypefaceNameTakesOneToThirtyOneCharacters)
{
    // A Windows font record has room for 32 characters including the closing null, so 31 is the
    // longest name that fits. An empty name is refused too.
    const struct {
        QString name;
        bool accepted;
    } cases[] = {{QString(31, QLatin1Char('a')), true}, {QString(32, QLatin1Char('a')), false},
                 {QString(), false}, {QStringLiteral("Courier"), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        scripted.clear();
        TTypefaceDlg dialog(page, "Arial");
        dialog.ui().faceEdit->setText(c.name);
        EXPECT_EQ(dialog.transferFields(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dialog.faceName(), c.name.toStdString());
            EXPECT_TRUE(scripted.messages().empty());
        } else {
            ASSERT_EQ(scripted.messages().size(), 1u);
            EXPECT_EQ(scripted.messages()[0].text, "Length of typeface name must be > 1 and < 32 characters.");
            EXPECT_EQ(scripted.messages()[0].caption, "Error");
            EXPECT_EQ(scripted.messages()[0].style, unsigned(MB_OK | MB_ICONSTOP));
        }
    }

    // Through the editor: the selected texts change, the page's default font does not.
    TTextObject* a = text(10, 10);
    editor->select(a);
    // The step must be armed before typefaceDialog() is called, as that call does not return until
    // the dialog is closed.
    whenShown<TTypefaceDlg>([](TTypefaceDlg& d) {
        d.ui().faceEdit->setText(QStringLiteral("Courier"));
        d.accept();
    });
    editor->typefaceDialog();
    EXPECT_EQ(a->fields().font.faceName, "Courier");
    EXPECT_EQ(page->defaultFont().faceName, "Arial");
    EXPECT_TRUE(page->isModified());
}

TEST_F(EditingDialogs, GridRefusesWhatIsNoStepAndWritesTheSettings)
{
    // Text that is no number, including an empty field, gives a beep alone. A number below the
    // smallest step of 2 gives a message that names the axis. The empty message in the accepted
    // row is not looked at, since acceptance is tested first.
    const struct {
        const char* x;
        const char* y;
        const char* message;  // nullptr: only a beep
        bool accepted;
    } cases[] = {{"abc", "16", nullptr, false}, {"16", "", nullptr, false},
                 {"1", "16", "X value too low", false}, {"16", "1", "Y value too low", false},
                 {"8", "10", "", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.x) + "/" + c.y);
        scripted.clear();
        TGridDlg dialog(page, grid);
        dialog.ui().xEdit->setText(QString::fromLatin1(c.x));
        dialog.ui().yEdit->setText(QString::fromLatin1(c.y));
        EXPECT_EQ(dialog.transferFields(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(dialog.settings().stepX, 8);
            EXPECT_EQ(dialog.settings().stepY, 10);
        } else if (c.message) {
            ASSERT_EQ(scripted.messages().size(), 1u);
            EXPECT_EQ(scripted.messages()[0].text, c.message);
            EXPECT_EQ(scripted.messages()[0].caption, "Grid");
        } else {
            EXPECT_EQ(scripted.beeps(), 1);
        }
    }

    // The answer has to be ready before the step clicks the colour button, which asks for it at
    // once.
    scripted.answerColour(0x0000FF);
    whenShown<TGridDlg>([](TGridDlg& d) {
        d.ui().xEdit->setText(QStringLiteral("20"));
        d.ui().snapBox->setChecked(false);
        d.ui().colorButton->click();
        d.accept();
    });
    editor->gridDialog();
    EXPECT_EQ(grid.stepX, 20);
    EXPECT_FALSE(grid.snap);
    EXPECT_EQ(grid.color, 0x0000FFu);
    EXPECT_TRUE(page->isModified());
    // Read anew from the file, so these checks cover what was stored and not merely the grid in
    // memory.
    const TGridSettings stored(settings());
    EXPECT_EQ(stored.stepX, 20);
    EXPECT_FALSE(stored.snap);
    EXPECT_EQ(stored.color, 0x0000FFu);
}

TEST_F(EditingDialogs, PositionAppliesOnlyChangedNumbersAndKeepsFixedSizes)
{
    // Tops are all 20, while lefts and widths differ. The dialog therefore shows 20 for the top
    // and leaves the other two fields empty.
    TTextObject* a = text(10, 20, 50, 20);
    TTextObject* b = text(40, 20, 60, 20);
    auto* led = new TLedObject(page, 70, 20);
    led->setPageRect(QRect(70, 20, 12, 12));
    selectOnly({a, b, led});
    whenShown<TPositionDlg>([](TPositionDlg& d) {
        EXPECT_EQ(d.ui().leftEdit->text(), "");
        EXPECT_EQ(d.ui().topEdit->text(), "20");
        EXPECT_EQ(d.ui().widthEdit->text(), "");
        d.ui().topEdit->setText(QStringLiteral("30"));
        d.ui().widthEdit->setText(QStringLiteral("3"));  // below 4: each keeps its own
        d.ui().heightEdit->setText(QStringLiteral("40"));
        d.accept();
    });
    editor->positionDialog();
    // The empty left field leaves 10, 40 and 70 as they were, and the new top of 30 reaches all
    // three. The width of 3 is ignored, so the texts stay 50 and 60 wide but become 40 high. The
    // LED moves with them and stays 12 x 12.
    EXPECT_EQ(rects(), (std::vector<QRect>{{10, 30, 50, 40}, {40, 30, 60, 40}, {70, 30, 12, 12}}));
    EXPECT_TRUE(page->undoAvailable());
    EXPECT_TRUE(page->isModified());
}

TEST_F(EditingDialogs, TextBackgroundShowsMixedAndAppliesToTextsOnly)
{
    TTextObject* a = text(10, 10);
    TTextObject* b = text(100, 10);
    // One text is made opaque while the other keeps its default, which is what puts the check box
    // into its partly checked state.
    TTextFields f = b->fields();
    f.transparent = false;
    b->setFields(f);
    selectOnly({a, b});
    whenShown<QDialog>([](QDialog& d) {
        auto* box = d.findChild<QCheckBox*>(QStringLiteral("transparentBox"));
        ASSERT_TRUE(box);
        EXPECT_EQ(d.windowTitle(), "Text background");
        EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);
        box->setCheckState(Qt::Checked);
        d.accept();
    });
    editor->textBackgroundDialog();
    EXPECT_TRUE(a->fields().transparent);
    EXPECT_TRUE(b->fields().transparent);
    EXPECT_TRUE(page->isModified());
}

TEST_F(EditingDialogs, LedTypeStoresTheSizeAndResizesSelectedLeds)
{
    auto* led = new TLedObject(page, 10, 10);
    editor->select(led);
    whenShown<QDialog>([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Light emitting diode ( LED ) type");
        d.findChild<QRadioButton*>(QStringLiteral("size16Radio"))->setChecked(true);
        d.accept();
    });
    editor->ledTypeDialog();
    // Size number 2 stands for 16 pixels. The choice goes to three places: the page's default for
    // later LEDs, the settings file and the selected LED, which grows from its unchanged top left
    // corner.
    EXPECT_EQ(page->ledDefaultSize(), 2);
    EXPECT_EQ(TSettingsFile::readLedDefaultSize(settings()), 2);
    EXPECT_EQ(led->pageRect(), QRect(10, 10, 16, 16));
    EXPECT_TRUE(page->isModified());
}

TEST_F(EditingDialogs, FontAndColourReachTheSelectionThePageAndTheSettings)
{
    TTextObject* a = text(10, 10);
    editor->select(a);
    TLogFont font = TPanelPage::newPageFont();
    font.faceName = "Courier";
    font.height = -20;
    scripted.answerFont(font);
    editor->fontDialog();
    EXPECT_EQ(a->fields().font, font);
    // Unlike the typeface dialog, the font dialog also changes the page's default font, and the
    // colour dialog below does the same with the default colour.
    EXPECT_EQ(page->defaultFont(), font);

    scripted.answerColour(0x123456);
    editor->textColourDialog();
    EXPECT_EQ(a->fields().textColour, 0x123456u);
    EXPECT_EQ(page->defaultTextColor(), 0x123456u);
    // placeholder
    EXPECT_TRUE(page->undoAvailable());
    // The custom colours go back to the settings file.
    TSettingsFile::customColours()[3] = 0xABCDEF;
    // The changed entry is still only in memory at this point; finishing the next colour dialog
    // writes it to the file.
    scripted.answerColour(0x654321);
    editor->textColourDialog();
    EXPECT_EQ(TSettingsFile::readCustomColours(settings())[3], 0xABCDEFu);
}

// The Text dialog refuses what the record cannot hold instead of cutting or dropping it.
TEST_F(EditingDialogs, TextDialogScriptAndObjectIdFields)
{
    TTextObject* a = text(10, 10);
    a->setNumericId(7);
    const std::string original = "// one\nx;";  // a lone line feed, as some files hold it
    a->setScript(original);
    {
        // Accepting without typing must not rewrite the script: its lone line feed survives,
        // although typed line breaks are stored as two characters.
        TTextWndDlg dialog(*a, TTextWndDlg::TextKind);
        dialog.accept();
        EXPECT_EQ(a->script(), original);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    // A null script stands for 257 characters, one more than fits. That row also shows that
    // nothing is stored in part: the id 3 is valid, yet the object keeps 7 because the script is
    // refused. An empty id is stored as -1, but -1 cannot be typed.
    const struct {
        const char* id;
        const char* script;
        bool accepted;
        int storedId;
    } cases[] = {{"70000", "", false, 7}, {"-1", "", false, 7},  {"abc", "", false, 7},
                 {"", "", true, -1},      {"65534", "", true, 65534}, {"3", nullptr, false, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Every case starts from id 7 and an empty script, so a refused entry is recognised by the
        // 7 that remains.
        a->setNumericId(7);
        a->setScript("");
        scripted.clear();
        TTextWndDlg dialog(*a, TTextWndDlg::TextKind);
        dialog.ui().idEdit->setText(QString::fromLatin1(c.id));
        dialog.ui().scriptEdit->setPlainText(c.script ? QString::fromLatin1(c.script) : QString(257, QLatin1Char('x')));
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(a->numericId(), c.storedId);
        EXPECT_EQ(scripted.messages().size(), c.accepted ? 0u : 1u);
    }
    // Typed line breaks end lines with carriage return and line feed; 256 characters fit.
    TTextWndDlg dialog(*a, TTextWndDlg::TextKind);
    // The typed text has 7 characters but takes 8 once its line break becomes two, and 248 spaces
    // fill it up to exactly 256. The limit thus applies to the stored form.
    dialog.ui().scriptEdit->setPlainText(QStringLiteral("// a\nb;") + QString(256 - 8, QLatin1Char(' ')));
    dialog.accept();
    EXPECT_EQ(a->script().substr(0, 8), "// a\r\nb;");
    EXPECT_EQ(a->script().size(), 256u);
}

TEST_F(EditingDialogs, EmptyingATextRemovesItAndMarksThePage)
{
    TTextObject* a = text(10, 10);
    // Cleared after the text is made, so that only the dialog can account for the mark checked at
    // the end.
    page->setModified(false);
    whenShown<TTextWndDlg>([](TTextWndDlg& d) {
        d.ui().textEdit->clear();
        d.accept();
    });
    // As the right button does it: the dialog, then the posted notice.
    EXPECT_EQ(a->sendMessage(TWindowMessage::OpenProperties), 1);
    // The object has left the page by now, so the pointer a is not used again.
    EXPECT_TRUE(page->objects().empty());
    EXPECT_TRUE(page->isModified());
}

}  // namespace
