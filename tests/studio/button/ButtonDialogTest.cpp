// The Button dialog's checks and the fields they take over, the lighted-pushbutton and image
// button dialogs.
#include "ButtonTestPage.h"

#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/button/TButtonActions.h"
#include "studio/objects/button/TButtonWndDlg.h"
#include "studio/objects/button/TImageBtnDialog.h"
#include "studio/objects/button/TLampBtnAnimateDlg.h"

#include "ui_ButtonWndDlg.h"
#include "ui_imageBtnDialog.h"
#include "ui_lampBtnAnimateDlg.h"

#include <gtest/gtest.h>

namespace {

using namespace TButtonActions;

// Each test gets its own page with one default Button on it, and a scripted interaction that
// records what the dialogs would show, so accept() runs without a person. Tests set the widgets
// through ui(), press OK through ok(), then compare the message with what reached the Button's
// fields. Both matter, because a dialog works on its own settings() and the Button changes only on
// a successful OK.
class ButtonDialog : public testing::Test {
protected:
    // The member t is complete before this body runs, so the page exists when the Button is made.
    // Later checks that nothing was stored compare with these default fields, such as area 0.
    ButtonDialog() { button = t.button(TButtonFields{}); }

    // Fills the dialog, presses OK; the message shown, empty when accepted.
    QString ok(TButtonWndDlg& dialog)
    {
        // Clearing first limits the result to this press, so one dialog can be refused and then
        // accepted. Only the first message is returned; a second one would pass unnoticed.
        scripted.clear();
        dialog.accept();
        const auto messages = scripted.messages();
        return messages.empty() ? QString() : messages.front().text;
    }

    // Declared before the page, so it is constructed first and destroyed last and is there for as
    // long as the page and its Button live.
    TScriptedInteraction scripted;
    ButtonTestPage t;
    TButtonObject* button = nullptr;
};

TEST_F(ButtonDialog, RegisterActionsTakeRegisterAndValueWithinTheirRanges)
{
    // A null message marks a row that must be accepted. That row comes last, since all rows share
    // one Button and the checks after the loop read what it stored. It uses register 65534 because
    // 65535 is refused by the first row, while the value may reach 65535. The 38-digit register
    // fits no integer type and must be refused, not wrapped into range.
    struct Case {
        const char* reg;
        const char* value;
        const char* message;
    } cases[] = {
        {"65535", "1", "Enter register between 0 and 65535"},
        {"-1", "1", "Enter register between 0 and 65535"},
        {"x", "1", "Enter register between 0 and 65535"},
        {"12", "", "Enter value between 0 and 65535"},
        {"12", "70000", "Enter value between 0 and 65535"},
        {"12", "-1", "Enter value between 0 and 65535"},
        {"99999999999999999999999999999999999999", "1", "Enter register between 0 and 65535"},
        {"65534", "65535", nullptr},
    };
    for (const Case& c : cases) {
        TButtonWndDlg dialog(*button);
        // The action is chosen before the arguments because it decides what they mean; the label
        // checked next follows it.
        dialog.ui().actionCombo->setCurrentIndex(WordAndNot);
        EXPECT_EQ(dialog.ui().arg1Label->text(), QStringLiteral("Address (Register/Word/Byte)"));
        dialog.ui().arg1Edit->setText(QString::fromLatin1(c.reg));
        dialog.ui().arg2Edit->setText(QString::fromLatin1(c.value));
        EXPECT_EQ(ok(dialog), c.message ? QString::fromUtf8(c.message) : QString()) << c.reg << " " << c.value;
        // A refused accept() returns without closing the dialog, so the result keeps QDialog's
        // initial 0.
        EXPECT_EQ(dialog.result(), c.message ? 0 : int(QDialog::Accepted));
    }
    EXPECT_EQ(button->fields().reg, 65534);
    EXPECT_EQ(button->fields().value, 65535);
    EXPECT_EQ(button->fields().action, WordAndNot);

    // Write Byte writes one byte: a larger value is refused before anything reaches the PLC.
    for (const auto& [value, message] : {std::pair{"256", "Enter value between 0 and 255"}, std::pair{"255", ""}}) {
        TButtonWndDlg dialog(*button);
        dialog.ui().actionCombo->setCurrentIndex(WriteByte);
        dialog.ui().arg1Edit->setText(QStringLiteral("3"));
        dialog.ui().arg2Edit->setText(QString::fromLatin1(value));
        EXPECT_EQ(ok(dialog), QString::fromLatin1(message)) << value;
        // After a refusal the offending text is left selected, so that typing replaces it. The
        // expression *message != 0 is true for any non-empty message: selected for 256, not for
        // 255.
        EXPECT_EQ(dialog.ui().arg2Edit->hasSelectedText(), *message != 0) << value;
    }
    EXPECT_EQ(button->fields().action, WriteByte);
    EXPECT_EQ(button->fields().value, 255);
}

// The same area has two limits: the Button's own object id ends at 255, the activation object's id
// at 65535. The second half follows a nested edit in two steps, from the image dialog into
// dialog.settings() and from there into the Button.
TEST_F(ButtonDialog, ObjectIdsAbove255AreRefusedHereButNotForTheActivationBit)
{
    {
        TButtonWndDlg dialog(*button);
        dialog.ui().areaCombo->setCurrentIndex(PLC_AREA_OBJECTS);
        EXPECT_TRUE(dialog.ui().datablockEdit->isEnabled());
        dialog.ui().datablockEdit->setText(QStringLiteral("256"));
        EXPECT_EQ(ok(dialog), QStringLiteral("Enter Id >= 0 and <= 255"));
        // Nothing is stored until every field passed.
        EXPECT_EQ(button->fields().area, 0);
        // The refused dialog is used again, which shows that a refusal leaves it open and
        // editable.
        dialog.ui().datablockEdit->setText(QStringLiteral("255"));
        EXPECT_EQ(ok(dialog), QString());
        EXPECT_EQ(button->fields().area, PLC_AREA_OBJECTS);
        EXPECT_EQ(button->fields().datablock, 255);
    }
    // The image button dialog edits the Button dialog's copy; the Button gets it on that OK.
    for (const bool confirmed : {false, true}) {
        // The cancelled pass must come first. The second pass again expects an empty imageFiles[1]
        // before its OK, which also proves that the earlier reject() let nothing through.
        TButtonWndDlg dialog(*button);
        TImageBtnDialog refused(dialog.settings(), 0);
        refused.ui().areaCombo->setCurrentIndex(PLC_AREA_OBJECTS);
        refused.ui().datablockEdit->setText(QStringLiteral("65536"));
        // The interaction keeps its messages until cleared, and this accept() does not go through
        // ok().
        scripted.clear();
        refused.accept();
        ASSERT_EQ(scripted.messages().size(), 1u);
        EXPECT_EQ(scripted.messages()[0].text, QStringLiteral("Enter Object Id (in) >= 0 and <= 65535"));
        // The refused dialog and the next one share dialog.settings(), so a half-stored refusal
        // would show here as a changed area.
        EXPECT_EQ(dialog.settings().activation[0].area, 0);
        TImageBtnDialog images(dialog.settings(), 0);
        images.ui().areaCombo->setCurrentIndex(PLC_AREA_OBJECTS);
        images.ui().datablockEdit->setText(QStringLiteral("65535"));
        images.ui().normalEdit->setText(QStringLiteral("up.png"));
        images.ui().bitEdit->setText(QStringLiteral("3"));
        images.accept();
        EXPECT_EQ(images.result(), int(QDialog::Accepted));
        EXPECT_EQ(button->fields().imageFiles[1], "");
        if (!confirmed) {
            // Cancelling drops the dialog's copy, although the image dialog on top of it was
            // accepted.
            dialog.reject();
            continue;
        }
        EXPECT_EQ(ok(dialog), QString());
        EXPECT_EQ(button->fields().activation[0].datablock, 65535);
        EXPECT_EQ(button->fields().activation[0].bit, 3);
        EXPECT_EQ(button->fields().imageFiles[1], "up.png");
    }
}

TEST_F(ButtonDialog, ActionArgumentsAndTheirMessages)
{
    // The refused rows sit just outside their limits: nine characters against 8, 248 against 247,
    // 33 against 32. For ActivateWindow the second argument is the one required: "XTerm" alone in
    // the first is refused, while "Commissioning" alone in the second is accepted and becomes
    // windowTitle.
    struct Case {
        int action;
        const char* arg1;
        const char* arg2;
        const char* message;
    } cases[] = {
        {ChangePanel, "ninechars", "", "Enter the name of the panel (page) without file extension and with a length of "
                                       "maximum of 8 characters."},
        {OpenTerminal, "248", "", "Ange slav id för terminal mellan 1 och 247"},
        {SetFlagMomentary, "", "", "Enter a valid bit address"},
        {SynchronDataTransfer, "33", "", "Ange värde mellan 1 och 32"},
        {ActivateWindow, "XTerm", "", "Ange ett namn för fönstret som skall aktiveras"},
        {ActivateWindow, "", "Commissioning", nullptr},
        {ChangePanel, "page2", "", nullptr},
    };
    for (const Case& c : cases) {
        TButtonWndDlg dialog(*button);
        dialog.ui().actionCombo->setCurrentIndex(c.action);
        dialog.ui().arg1Edit->setText(QString::fromUtf8(c.arg1));
        dialog.ui().arg2Edit->setText(QString::fromUtf8(c.arg2));
        // The messages hold non-ASCII letters, which fromLatin1 would split into two characters
        // each.
        EXPECT_EQ(ok(dialog), c.message ? QString::fromUtf8(c.message) : QString()) << c.action << " " << c.arg1;
    }
    // The two values come from different dialogs: saving the ChangePanel action keeps the
    // windowTitle stored one row earlier.
    EXPECT_EQ(button->fields().pageName, "page2");
    EXPECT_EQ(button->fields().windowTitle, "Commissioning");
}

TEST_F(ButtonDialog, SwitchesFunctionKeyAndLampSettingsAreTaken)
{
    TButtonWndDlg dialog(*button);
    EXPECT_FALSE(dialog.ui().passwordEdit->isEnabled());
    dialog.ui().actionCombo->setCurrentIndex(SynchronDataTransfer);
    EXPECT_TRUE(dialog.ui().passwordEdit->isEnabled());
    // The order of these selections matters: ShowOptionsMenu does not touch the password field, so
    // it is enabled here only because SynchronDataTransfer came just before.
    dialog.ui().actionCombo->setCurrentIndex(ShowOptionsMenu);
    EXPECT_TRUE(dialog.ui().passwordEdit->isEnabled());  // left as it was
    dialog.ui().actionCombo->setCurrentIndex(SetSrFlag);
    EXPECT_FALSE(dialog.ui().passwordEdit->isEnabled());
    dialog.ui().arg1Edit->setText(QStringLiteral("12"));
    dialog.ui().functionKeyCombo->setCurrentIndex(5);
    dialog.ui().lightedBox->setChecked(true);
    EXPECT_FALSE(dialog.ui().imageBox->isEnabled());
    EXPECT_TRUE(dialog.ui().animationButton->isEnabled());
    dialog.ui().multiLineBox->setChecked(true);
    dialog.ui().textEdit->setPlainText(QStringLiteral("On\nline"));
    {
        // The lamp dialog gets a reference to the Button dialog's settings, so its values reach
        // the Button with the OK further down.
        TButtonFields& lamp = dialog.settings();
        TLampBtnAnimateDlg animate(lamp, 0);
        animate.ui().bitAddressEdit->setText(QStringLiteral("4"));
        scripted.clear();
        animate.accept();  // no colour chosen
        // A missing colour gives a beep and no message, so calls() is checked here and not
        // messages().
        ASSERT_EQ(scripted.calls().size(), 1u);
        EXPECT_EQ(scripted.calls()[0].kind, TScriptedInteraction::Kind::beep);
        // The combo index itself is stored as the colour: 16 and 18 come back unchanged.
        animate.ui().colorCombo->setCurrentIndex(16);
        animate.ui().backgroundCombo->setCurrentIndex(18);
        animate.accept();
        EXPECT_EQ(lamp.lampColour, 16);
        EXPECT_EQ(lamp.backgroundColour, 18);
        EXPECT_EQ(lamp.lampBit, 4);
    }
    EXPECT_EQ(ok(dialog), QString());
    const TButtonFields& f = button->fields();
    EXPECT_EQ(f.action, SetSrFlag);
    EXPECT_EQ(f.bitAddress, 12);
    EXPECT_EQ(f.functionKey, 0x74);
    EXPECT_TRUE(f.lighted);
    EXPECT_EQ(f.lampColour, 16);
    EXPECT_EQ(f.lampBit, 4);
    // The edit's plain "\n" is stored as "\r\n".
    EXPECT_EQ(f.text, "On\r\nline");
    EXPECT_TRUE(button->windowAttributes().style & TButtonObject::styleMultiLine);
    // The low four bits are compared as one number, unlike the multi-line flag, which is tested as
    // a single bit.
    EXPECT_EQ(button->windowAttributes().style & 0xF, TButtonObject::styleOwnerDraw);
}

TEST_F(ButtonDialog, ChoosingAPageKeepsItsNameWithoutFolderAndExtension)
{
    TButtonWndDlg dialog(*button);
    dialog.ui().actionCombo->setCurrentIndex(ChangePanel);
    EXPECT_TRUE(dialog.ui().chooseButton->isEnabled());
    // The answer must be queued before choosePage(), which asks for a file and uses the reply at
    // once.
    scripted.answerFile(QStringLiteral("/somewhere/else/line2.vtn"));
    dialog.choosePage();
    EXPECT_EQ(dialog.ui().arg1Edit->text(), QStringLiteral("line2"));
    ASSERT_FALSE(scripted.calls().empty());
    // The last recorded call being openFile shows that the name came from the file dialog.
    EXPECT_EQ(scripted.calls().back().kind, TScriptedInteraction::Kind::openFile);
}

}  // namespace
