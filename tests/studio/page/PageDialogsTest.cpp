// The OK logic of the page dialogs, driven with scripted answers of the interaction seam.
#include "tests/studio/objects/TTestObject.h"

#include "studio/designer/dialogs/TBackgroundDlg.h"
#include "studio/document/TPanelPage.h"
#include "studio/designer/dialogs/TPanelPropertiesDlg.h"
#include "studio/designer/dialogs/TPanelSizeDlg.h"
#include "studio/designer/dialogs/TProtectPanelDlg.h"
#include "studio/designer/dialogs/TRemoveProtectionDlg.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/document/TWindowMessage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Controls are found by the resource names they carry.
template <class T>
T* field(QDialog& dialog, const char* name)
{
    // Searches by type and object name together, so a control of another type with the right name
    // is not found either. The expectation does not stop the test, and the null pointer is still
    // returned to the caller.
    T* control = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
}

// Gives each test a fresh page and a scripted interaction that records message boxes and beeps and
// supplies the answers of the file and colour choosers, so no test waits for a user.
class PageDialogsTest : public ::testing::Test {
protected:
    PageDialogsTest()
    {
        owner.resize(600, 600);
        page = new TPanelPage(&owner);
        owner.show();
    }

    // Presses OK: true when the dialog closed with it.
    static bool pressOk(QDialog& dialog)
    {
        // Shown first, because a dialog that was never visible would pass the check for being
        // closed. A refused OK leaves it open, so a test can correct a field and press again.
        dialog.show();
        dialog.accept();
        return dialog.result() == QDialog::Accepted && !dialog.isVisible();
    }

    QWidget owner;
    TPanelPage* page;
    TScriptedInteraction interaction;
};

TEST_F(PageDialogsTest, BackgroundShowsAndTakesTheFields)
{
    page->setBackground("old.png", false, 0xFFFFFF);
    // Clears the flag after the setup, so that a modified page further down can only come from OK.
    page->setModified(false);
    TBackgroundDlg dialog(page);
    EXPECT_EQ(dialog.windowTitle(), "Background");
    EXPECT_EQ(field<QLineEdit>(dialog, "imageEdit")->text(), "old.png");
    EXPECT_FALSE(field<QCheckBox>(dialog, "colorEnabledCheck")->isChecked());
    EXPECT_EQ(field<QLineEdit>(dialog, "colorEdit")->text(), "FFFFFF");  // enabling starts from white

    // Created after the setup, so it counts only the signals that follow.
    QSignalSpy discarded(page, &TPanelPage::backgroundChanged);
    field<QLineEdit>(dialog, "imageEdit")->setText("tank.png");
    field<QCheckBox>(dialog, "colorEnabledCheck")->setChecked(true);
    field<QLineEdit>(dialog, "colorEdit")->setText("0080ff");
    EXPECT_TRUE(pressOk(dialog));
    EXPECT_EQ(page->backgroundImage(), "tank.png");
    EXPECT_TRUE(page->backgroundColorEnabled());
    // The text is red, green, blue and the stored word has blue on top: 0080ff gives red 00, green
    // 80, blue FF, hence 0x00FF8000.
    EXPECT_EQ(page->backgroundColor(), 0x00FF8000u);
    EXPECT_TRUE(page->isModified());
    EXPECT_GE(discarded.count(), 1);
    EXPECT_TRUE(interaction.calls().empty());
}

TEST_F(PageDialogsTest, BackgroundOkWithoutChangesStillMarksModified)
{
    TBackgroundDlg dialog(page);
    QSignalSpy discarded(page, &TPanelPage::backgroundChanged);
    EXPECT_TRUE(pressOk(dialog));
    EXPECT_TRUE(page->isModified());
    // The signal is sent even though no field was changed, and exactly once.
    EXPECT_EQ(discarded.count(), 1);
}

TEST_F(PageDialogsTest, BackgroundRefusesBadColourTexts)
{
    // No digits at all, no hexadecimal digit, one above FFFFFF, and a leading space.
    for (const char* text : {"", "xyz", "1000000", " FF"}) {
        interaction.clear();
        TBackgroundDlg dialog(page);
        // A valid change in front of the refused field: it shows that OK checks the colour before
        // it stores the image.
        field<QLineEdit>(dialog, "imageEdit")->setText("taken.png");
        field<QLineEdit>(dialog, "colorEdit")->setText(QString::fromLatin1(text));
        EXPECT_FALSE(pressOk(dialog)) << text;
        const auto messages = interaction.messages();
        ASSERT_EQ(messages.size(), 1u) << text;
        EXPECT_EQ(messages[0].text, "Enter hexadecimal value between 0 and FFFFFF");
        EXPECT_EQ(messages[0].caption, "HMI Korvo Studio");
        EXPECT_EQ(messages[0].style, unsigned(MB_OK | MB_ICONSTOP));
        EXPECT_EQ(page->backgroundColor(), 0xF0F0F0u) << text;
        // Nothing is stored, also not the fields before the refused one.
        EXPECT_EQ(page->backgroundImage(), "");
    }
}

TEST_F(PageDialogsTest, BackgroundBrowseKeepsOnlyTheFileName)
{
    TBackgroundDlg dialog(page);
    // The answer has to be queued before the click, which takes it in place of opening a chooser.
    interaction.answerFile("/some/folder/plant.png");
    field<QPushButton>(dialog, "browseButton")->click();
    EXPECT_EQ(field<QLineEdit>(dialog, "imageEdit")->text(), "plant.png");
    interaction.answerColour(0x00112233);
    field<QPushButton>(dialog, "chooseButton")->click();
    // The chosen word 0x00112233 holds blue 11, green 22 and red 33, so the text reads 332211.
    EXPECT_EQ(field<QLineEdit>(dialog, "colorEdit")->text(), "332211");
}

TEST_F(PageDialogsTest, PanelSizeTakesUnsignedNumbersWithoutMarkingModified)
{
    TPanelSizeDlg dialog(page);
    // 320 by 504 is the size of a new page, which the refusal test below also expects to find
    // unchanged.
    EXPECT_EQ(field<QLineEdit>(dialog, "widthEdit")->text(), "320");
    EXPECT_EQ(field<QLineEdit>(dialog, "heightEdit")->text(), "504");
    field<QLineEdit>(dialog, "widthEdit")->setText("800");
    field<QLineEdit>(dialog, "heightEdit")->setText("480");
    EXPECT_TRUE(pressOk(dialog));
    EXPECT_EQ(page->pageWidth(), 800);
    EXPECT_EQ(page->pageHeight(), 480);
    EXPECT_FALSE(page->isModified());
}

TEST_F(PageDialogsTest, PanelSizeRefusesOtherTexts)
{
    // The size is stored in 16-bit signed fields: larger values would come back negative.
    for (const char* text : {"", "-1", "12a", "1.5", "32768", "99999999999"}) {
        interaction.clear();
        TPanelSizeDlg dialog(page);
        // The width is acceptable, so finding 320 afterwards proves that both fields are checked
        // before either is stored.
        field<QLineEdit>(dialog, "widthEdit")->setText("400");
        field<QLineEdit>(dialog, "heightEdit")->setText(QString::fromLatin1(text));
        EXPECT_FALSE(pressOk(dialog)) << text;
        ASSERT_EQ(interaction.messages().size(), 1u) << text;
        EXPECT_EQ(interaction.messages()[0].text, "Enter a number from 0 to 32767.");
        EXPECT_EQ(page->pageWidth(), 320) << text;  // nothing is stored
        EXPECT_EQ(page->pageHeight(), 504) << text;
        // The focus goes to the refused field, not to the first one.
        EXPECT_EQ(dialog.focusWidget(), field<QLineEdit>(dialog, "heightEdit")) << text;
    }
}

TEST_F(PageDialogsTest, PanelProperties)
{
    TPanelPropertiesDlg dialog(page);
    EXPECT_EQ(dialog.windowTitle(), "Panel properties");
    // Ticked before the refused attempts, so it must not reach the page until an OK succeeds.
    field<QCheckBox>(dialog, "returnToStartCheck")->setChecked(true);
    // The last text is 2 to the power of 32, one above the largest unsigned 32-bit number.
    for (const char* refused : {"abc", "-1", "4294967296"}) {
        interaction.clear();
        field<QLineEdit>(dialog, "inactivityTimeEdit")->setText(refused);
        EXPECT_FALSE(pressOk(dialog)) << refused;
        ASSERT_EQ(interaction.messages().size(), 1u);
        EXPECT_EQ(interaction.messages()[0].text, "Enter a number from 0 to 4294967295.");
        EXPECT_FALSE(page->properties().returnToStart);
        EXPECT_FALSE(page->isModified());
    }
    field<QLineEdit>(dialog, "inactivityTimeEdit")->setText("600");
    EXPECT_TRUE(pressOk(dialog));
    EXPECT_EQ(page->properties().inactivityTime, 600u);
    EXPECT_TRUE(page->isModified());

    // OK without a change still marks the page.
    page->setModified(false);
    TPanelPropertiesDlg again(page);
    EXPECT_EQ(field<QLineEdit>(again, "inactivityTimeEdit")->text(), "600");
    EXPECT_TRUE(pressOk(again));
    EXPECT_TRUE(page->isModified());

    // An empty password protects as well; the dialog then answers false.
    page->protect("");
    EXPECT_FALSE(page->runPanelPropertiesDialog());  // does not open
}

TEST_F(PageDialogsTest, ProtectNeedsTheSamePasswordTwice)
{
    auto* object = new TTestObject(page, "o", 0, 0, 5, 5);
    // Selects the object so that the check further down shows protection clearing the selection.
    object->sendMessage(TWindowMessage::Select);
    TProtectPanelDlg dialog(page);
    EXPECT_EQ(field<QLineEdit>(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
    field<QLineEdit>(dialog, "passwordEdit")->setText("valve7");
    field<QLineEdit>(dialog, "confirmPasswordEdit")->setText("valve8");
    EXPECT_FALSE(pressOk(dialog));
    // Different passwords cause a beep and change nothing; the dialog stays open for the second
    // attempt.
    EXPECT_EQ(interaction.beeps(), 1);
    EXPECT_FALSE(page->isProtected());
    EXPECT_FALSE(page->isModified());

    field<QLineEdit>(dialog, "confirmPasswordEdit")->setText("valve7");
    EXPECT_TRUE(pressOk(dialog));
    EXPECT_TRUE(page->isProtected());
    EXPECT_EQ(page->password(), "valve7");
    EXPECT_FALSE(object->isSelected());
    EXPECT_TRUE(page->isModified());
    EXPECT_FALSE(page->runProtectDialog());  // already protected: nothing to do

    TRemoveProtectionDlg remove(page);
    // Differs from the password only in its capital letter, so the comparison is case-sensitive.
    field<QLineEdit>(remove, "passwordEdit")->setText("Valve7");
    EXPECT_FALSE(pressOk(remove));
    // The count runs on: one beep from the mismatch above and one from this refusal.
    EXPECT_EQ(interaction.beeps(), 2);
    EXPECT_TRUE(page->isProtected());
    field<QLineEdit>(remove, "passwordEdit")->setText("valve7");
    EXPECT_TRUE(pressOk(remove));
    EXPECT_FALSE(page->isProtected());
    // Removing the protection also clears the stored password.
    EXPECT_EQ(page->password(), "");
}

TEST_F(PageDialogsTest, EmptyPasswordProtectsAndRemoves)
{
    // Both fields are left empty and therefore match. Protection is a state of its own and cannot
    // be told from whether the password is empty.
    TProtectPanelDlg dialog(page);
    EXPECT_TRUE(pressOk(dialog));
    EXPECT_TRUE(page->isProtected());
    TRemoveProtectionDlg remove(page);
    EXPECT_TRUE(pressOk(remove));
    EXPECT_FALSE(page->isProtected());
}

}  // namespace
