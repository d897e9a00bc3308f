/*
 * Drives the LED property dialog without a user: a test fills the widgets through ui(), presses OK
 * by calling accept(), then reads the TLedObject to see what was taken over. The object is set up
 * first, because the dialog shows the object and page as they were when it was built. Message
 * boxes and beeps go to the scripted interaction, which records them and supplies the answers, so
 * its record is cleared between table cases. A refused OK leaves the dialog result at Rejected.
 */
#include "studio/objects/TStudioKinds.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/led/TLedObject.h"
#include "studio/objects/led/TLedWndDlg.h"

#include "ui_LEDWndDlg.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Marks a row without a bit address. Zero cannot do this, since 0 is a usable bit.
constexpr std::uint16_t none = TLedObject::unused;

class LedDialog : public testing::Test {
protected:
    static void SetUpTestSuite() { TStudioKinds::registerAll(); }
    void SetUp() override
    {
        // Neither pointer is deleted here: the page is handed owner, and the object is handed the
        // page.
        page = new TPanelPage(&owner);
        object = new TLedObject(page, 10, 10);
    }
    // OK pressed; true when the dialog closed.
    bool ok(TLedWndDlg& dialog)
    {
        // accept() is called directly, without exec(). A new QDialog has the result Rejected, so
        // Accepted can only come from an OK that went through; use a new dialog for each attempt.
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    }

    // Declared before owner, so it is destroyed after the widgets.
    TScriptedInteraction scripted;
    QWidget owner;
    TPanelPage* page = nullptr;
    TLedObject* object = nullptr;
};

TEST_F(LedDialog, ShowsTheObjectInThePagesAddressFormat)
{
    TLedObject::Fields f;
    f.area = 5;
    // The rows are red, green, yellow, blue and flash. In address format 2 a bit is shown as
    // word:bit with 16 bits to a word, so 37 becomes 2:5 (2 * 16 + 5).
    f.bits = {37, none, none, none, 0};
    object->setFields(f);
    object->setScript("$deviceID=\"12\";$registerOffset=\"4\";");
    page->setAddressFormat(2);
    TLedWndDlg dialog(*object);
    auto& ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), "Light emitting diode ( LED )");
    EXPECT_EQ(ui.areaList->count(), 11);
    EXPECT_EQ(ui.areaList->itemText(10), "Objects");
    EXPECT_EQ(ui.addressFormatLabel->text(), "Address format: Modbus ( Rnn:b )");
    EXPECT_EQ(ui.redEdit->text(), "2:5");
    EXPECT_EQ(ui.greenEdit->text(), "");
    // The datablock field follows the area: closed for area 5, open once area 1 is chosen below.
    EXPECT_FALSE(ui.datablockEdit->isEnabled());
    EXPECT_EQ(ui.deviceIdEdit->text(), "12");
    EXPECT_EQ(ui.offsetEdit->text(), "4");
    // The ID and offset fields mirror the script text. The new text has no $deviceID, so that
    // field empties as well.
    ui.scriptEdit->setPlainText(QStringLiteral("$registerOffset=\"9\";"));
    EXPECT_EQ(ui.deviceIdEdit->text(), "");
    EXPECT_EQ(ui.offsetEdit->text(), "9");
    ui.areaList->setCurrentIndex(1);
    EXPECT_TRUE(ui.datablockEdit->isEnabled());

    // Typed in the page's notation, stored as the number.
    ui.areaList->setCurrentIndex(5);
    ui.greenEdit->setText(QStringLiteral("3:0"));
    ASSERT_TRUE(ok(dialog));
    // 3:0 is read back as 3 * 16 + 0 = 48.
    EXPECT_EQ(object->fields().bits[TLedObject::Green], 48);
    EXPECT_EQ(object->registerOffset(), 9);
}

TEST_F(LedDialog, RefusesWithTheMessagesAndKeepsTheDialogOpen)
{
    using Setup = std::function<void(Ui::LEDWndDlg&)>;
    // The numeric cases sit one step past a limit: 65536 for the datablock, 65535 for the ID and
    // 256 characters for the script.
    const struct {
        const char* name;
        Setup setup;
        const char* message;  // nullptr: a beep
        const char* caption;
    } cases[] = {
        {"datablock 0", [](Ui::LEDWndDlg& ui) { ui.areaList->setCurrentIndex(1); ui.datablockEdit->setText("0"); },
         "Enter datablock > 0 and <= 65535", "HMI Korvo Studio"},
        {"datablock too big", [](Ui::LEDWndDlg& ui) { ui.areaList->setCurrentIndex(10); ui.datablockEdit->setText("65536"); },
         "Enter datablock > 0 and <= 65535", "HMI Korvo Studio"},
        {"priority twice", [](Ui::LEDWndDlg& ui) { ui.redPriorityList->setCurrentIndex(1); ui.greenPriorityList->setCurrentIndex(1); },
         "Priority 2 is used more than once.", "Error"},
        {"bit not an address", [](Ui::LEDWndDlg& ui) { ui.redEdit->setText("x1"); }, nullptr, nullptr},
        {"object ID", [](Ui::LEDWndDlg& ui) { ui.idEdit->setText("65535"); },
         "Enter an object ID from 0 to 65534, or leave the field empty for none.", "HMI Korvo Studio"},
        {"script too long", [](Ui::LEDWndDlg& ui) { ui.scriptEdit->setPlainText(QString(256, QLatin1Char(' '))); },
         "The script holds 256 characters; at most 255 can be stored (a line break counts as 2).", "HMI Korvo Studio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scripted.clear();
        object->setFields({});
        TLedWndDlg dialog(*object);
        // List index 1 stands for priority 2, so the "priority twice" case collides with red.
        dialog.ui().redPriorityList->setCurrentIndex(1);  // red 2, the default
        c.setup(dialog.ui());
        EXPECT_FALSE(ok(dialog));
        if (c.message) {
            // Asserted, because the next two lines index the first message.
            ASSERT_EQ(scripted.messages().size(), 1u);
            EXPECT_EQ(scripted.messages()[0].text, c.message);
            EXPECT_EQ(scripted.messages()[0].caption, c.caption);
        } else {
            EXPECT_EQ(scripted.beeps(), 1);
        }
    }
}

TEST_F(LedDialog, IdenticalConditionsAskOnlyWithEqualInvert)
{
    const struct {
        bool greenInverted;
        int answer;
        bool asked;
        bool closed;
    } cases[] = {{false, IDNO, true, false}, {false, IDYES, true, true}, {true, IDNO, false, true}};
    // Yes means ignore and close, No keeps the dialog open. With only green inverted, red wants
    // bit 4 set and green wants it clear, so the conditions differ and nothing is asked.
    for (const auto& c : cases) {
        scripted.clear();
        scripted.answer(c.answer);
        TLedWndDlg dialog(*object);
        dialog.ui().redEdit->setText(QStringLiteral("4"));
        dialog.ui().greenEdit->setText(QStringLiteral("4"));
        // Set in each case, also to false, because the dialog opens with what the object holds
        // from earlier closes.
        dialog.ui().greenInvertBox->setChecked(c.greenInverted);
        EXPECT_EQ(ok(dialog), c.closed);
        const auto messages = scripted.messages();
        EXPECT_EQ(!messages.empty(), c.asked);
        if (!messages.empty()) {
            EXPECT_EQ(messages[0].text, "At least two LED conditions are identical. Ignore?");
            EXPECT_EQ(messages[0].caption, "Warning");
        }
    }
}

TEST_F(LedDialog, OkTakesEveryField)
{
    TLedWndDlg dialog(*object);
    auto& ui = dialog.ui();
    ui.channelList->setCurrentIndex(4);
    // The list index is the area number itself, as the check on f.area shows. Area 1 takes a
    // datablock, which the next line fills in.
    ui.areaList->setCurrentIndex(1);
    ui.datablockEdit->setText(QStringLiteral("300"));
    ui.blueEdit->setText(QStringLiteral("7"));
    ui.flashEdit->setText(QStringLiteral("8"));
    ui.flashInvertBox->setChecked(true);
    ui.anySizeBox->setChecked(true);
    ui.nameEdit->setText(QStringLiteral("LED"));  // differs only in case: kept
    ui.idEdit->setText(QStringLiteral("12"));
    ui.hideBox->setChecked(true);
    ASSERT_TRUE(ok(dialog));
    const auto& f = object->fields();
    EXPECT_EQ(object->channel(), 4);
    EXPECT_EQ(f.area, 1);
    EXPECT_EQ(f.datablock, 300);
    // Rows left empty in the dialog are stored as unused and not as bit 0.
    EXPECT_EQ(f.bits, (std::array<std::uint16_t, 5>{none, none, none, 7, 8}));
    EXPECT_TRUE(f.invert[TLedObject::Flash]);
    EXPECT_TRUE(f.anySize);
    EXPECT_EQ(object->name(), "led");
    EXPECT_EQ(object->numericId(), 12);
    EXPECT_FALSE(object->isVisibleFlag());
}

}  // namespace
