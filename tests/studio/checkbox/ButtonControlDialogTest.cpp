// The Check box and Radio button dialogs: what they show, their checks and messages, and what
// they take over.
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TAddressFormat.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/checkbox/TCheckboxWndDlg.h"
#include "studio/objects/radio/TRadioButtonObject.h"
#include "studio/objects/radio/TRadiobuttonWndDlg.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "ui_CheckboxWndDlg.h"
#include "ui_RadiobuttonWndDlg.h"

#include <gtest/gtest.h>

namespace {

// Gives each test a page without a parent widget and an interaction that records the message
// boxes. Texts are read through messages(), which checks the caption and style of each box as
// well, so the tests compare only the wording.
class ButtonControlDialogs : public testing::Test {
protected:
    std::vector<std::string> messages() const
    {
        std::vector<std::string> out;
        for (const auto& m : interaction.messages()) {
            EXPECT_EQ(m.caption, "HMI Korvo Studio");
            EXPECT_EQ(m.style, unsigned(MB_OK | MB_ICONSTOP));
            out.push_back(m.text.toStdString());
        }
        return out;
    }
    TPanelPage page{nullptr};
    TScriptedInteraction interaction;
};

TEST_F(ButtonControlDialogs, CheckBoxShowsAndReadsTheBitAddressInThePageFormat)
{
    page.setAddressFormat(TAddressFormat::Modbus);
    auto* box = new TCheckBoxObject(&page, 0, 0);
    // The fields are read, changed and stored as a whole, so those not named here keep the values
    // the object started with.
    TCheckBoxFields f = box->fields();
    f.area = PLC_AREA_REGISTER;
    // Sixteen bits to a register: 52 = 3 * 16 + 4, which the dialog must show as 3:4.
    f.bitAddress = 52;
    box->setFields(f);
    TCheckboxWndDlg dlg(*box);
    EXPECT_EQ(dlg.ui().addressEdit->text(), "3:4");
    EXPECT_EQ(dlg.ui().addressFormatLabel->text(), "Address format: Modbus ( Rnn:n )");
    // The register area takes no data block, so the field is greyed; the radio button's dialog
    // below finds it enabled for the area it starts with.
    EXPECT_FALSE(dlg.ui().datablockEdit->isEnabled());

    // Read back the other way: 2 * 16 + 5 = 37.
    dlg.ui().addressEdit->setText("2:5");
    dlg.ui().invertBox->setChecked(true);
    dlg.ui().captionEdit->setText("Valve");
    dlg.ui().nameEdit->setText("valve1");
    dlg.ui().channelCombo->setCurrentIndex(4);
    dlg.ui().scriptEdit->setPlainText("$deviceID=\"12\";");
    // The field follows the script while it is edited, before OK is pressed.
    EXPECT_EQ(dlg.ui().deviceIdEdit->text(), "12");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(messages().empty());
    f = box->fields();
    EXPECT_EQ(f.bitAddress, 37);
    EXPECT_TRUE(f.invert);
    EXPECT_EQ(f.caption, "Valve");
    EXPECT_EQ(box->name(), "valve1");
    EXPECT_EQ(box->channel(), 4);
    EXPECT_EQ(box->deviceIdOverride(), 12);
}

TEST_F(ButtonControlDialogs, CheckBoxRefusals)
{
    struct Case {
        int area;
        const char* datablock;
        const char* address;
        const char* message;  // nullptr: accepted
    };
    // A data block must be 1 to 65535, while an object Id may be 0 and ends at 255, so the same
    // edit field is checked differently for each area. The values sit at the limits: 65535 is
    // taken and 65536 refused, 0 is refused as a data block but taken as an Id.
    const Case cases[] = {
        {PLC_AREA_OUTPUT, "", "", "Enter a valid bit address"},
        {PLC_AREA_OUTPUT, "", "x", "Enter a valid bit address"},
        {PLC_AREA_DATABLOCK, "0", "3", "Enter dbbno > 0 and <= 65535"},
        {PLC_AREA_DATABLOCK, "65536", "3", "Enter dbbno > 0 and <= 65535"},
        {PLC_AREA_DATABLOCK, "65535", "3", nullptr},
        {PLC_AREA_OBJECTS, "256", "3", "Enter Id >= 0 and <= 255"},
        {PLC_AREA_OBJECTS, "0", "3", nullptr},
    };
    for (const Case& c : cases) {
        // Receives the messages of this case in place of the fixture's interaction, so the count
        // below starts from zero each time.
        TScriptedInteraction local;
        auto* box = new TCheckBoxObject(&page, 0, 0);
        const TCheckBoxFields before = box->fields();
        TCheckboxWndDlg dlg(*box);
        // The area constant serves as the list index, so the combo box must keep its entries in
        // the order of the PLC_AREA values.
        dlg.ui().areaCombo->setCurrentIndex(c.area);
        dlg.ui().datablockEdit->setText(c.datablock);
        dlg.ui().addressEdit->setText(c.address);
        // The caption is acceptable in each case; if a refused OK stored it, the comparison with
        // the earlier fields would fail.
        dlg.ui().captionEdit->setText("changed");
        dlg.accept();
        const auto shown = local.messages();
        if (!c.message) {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_TRUE(shown.empty());
            EXPECT_EQ(box->fields().bitAddress, 3);
        } else {
            ASSERT_EQ(shown.size(), 1u) << c.message;
            EXPECT_EQ(shown[0].text.toStdString(), c.message);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            // Nothing is stored, also not the fields before the refused one.
            EXPECT_EQ(box->fields(), before);
        }
        delete box;
    }
}

TEST_F(ButtonControlDialogs, RadioButtonTakesValueAddressAndFollowsTheScript)
{
    auto* radio = new TRadioButtonObject(&page, 0, 0);
    TRadiobuttonWndDlg dlg(*radio);
    EXPECT_TRUE(dlg.ui().datablockEdit->isEnabled());
    EXPECT_TRUE(dlg.ui().addressEdit->text().isEmpty());
    EXPECT_EQ(dlg.ui().captionEdit->text(), "radiobutton");
    // The byte box mirrors the script: the assignment ticks it, and a script without one clears it
    // again.
    dlg.ui().scriptEdit->setPlainText("$typeOverride=\"byte\";");
    EXPECT_TRUE(dlg.ui().byteBox->isChecked());
    dlg.ui().scriptEdit->setPlainText("// none");
    EXPECT_FALSE(dlg.ui().byteBox->isChecked());

    struct Case {
        const char* address;
        const char* value;
        const char* message;
    };
    // Each case breaks one rule only, with an empty text or a number just outside 0 to 65535, so
    // the message shows which of the two fields was refused.
    const Case cases[] = {
        {"", "1", "Enter a variable address within 0 and 65535"},
        {"65536", "1", "Enter a variable address within 0 and 65535"},
        {"10", "", "Enter a value within 0 and 65535"},
        {"10", "-1", "Enter a value within 0 and 65535"},
        {"10", "65536", "Enter a value within 0 and 65535"},
    };
    // One dialog goes through all the refusals and is then accepted below, so a refused OK must
    // leave it usable.
    for (const Case& c : cases) {
        TScriptedInteraction local;
        dlg.ui().addressEdit->setText(c.address);
        dlg.ui().valueEdit->setText(c.value);
        dlg.accept();
        const auto shown = local.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.toStdString(), c.message);
        // The object held -1 before the dialog opened, and a refused OK must not replace it.
        EXPECT_EQ(radio->fields().value, -1);
    }
    dlg.ui().areaCombo->setCurrentIndex(PLC_AREA_REGISTER);
    dlg.ui().addressEdit->setText("10");
    // The dialog takes 65535 even together with the byte override. The limit of 255 for bytes
    // applies later, when a click in test run would write the value.
    dlg.ui().valueEdit->setText("65535");
    dlg.ui().captionEdit->setText("Auto");
    dlg.ui().scriptEdit->setPlainText("$typeOverride=\"byte\";");
    dlg.accept();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const TRadioButtonFields f = radio->fields();
    EXPECT_EQ(f.area, PLC_AREA_REGISTER);
    EXPECT_EQ(f.address, 10);
    EXPECT_EQ(f.value, 65535);
    EXPECT_EQ(f.caption, "Auto");
    EXPECT_TRUE(radio->hasTypeOverrideByte());
    // The name was not edited, so OK must leave the one the object started with.
    EXPECT_EQ(radio->name(), "radiobutton");
}

}  // namespace

namespace {

// A script's lines end in carriage return-line feed (a comment ends only at the carriage
// return): opening a dialog and pressing OK must store the script exactly as it was.
TEST_F(ButtonControlDialogs, MultiLineScriptSurvivesTheDialogUnchanged)
{
    // A text field hands its lines back separated by a bare line feed, so a dialog that stored
    // that text as it came would lose the carriage returns and fail the comparison below.
    const std::string script = "// pump\r\n$deviceID=\"3\";\r\nintValue := 1;";
    auto* box = new TCheckBoxObject(&page, 0, 0);
    TCheckBoxFields f = box->fields();
    f.bitAddress = 5;
    box->setFields(f);
    box->setScript(script);
    TCheckboxWndDlg boxDlg(*box);
    // Finding 3 shows that the comment ends with its own line and does not swallow the assignment
    // after it.
    EXPECT_EQ(boxDlg.ui().deviceIdEdit->text(), "3");
    boxDlg.accept();
    EXPECT_EQ(boxDlg.result(), QDialog::Accepted);
    EXPECT_EQ(box->script(), script);

    auto* radio = new TRadioButtonObject(&page, 0, 60);
    radio->setScript(script);
    TRadiobuttonWndDlg radioDlg(*radio);
    // A new radio button's dialog opens without an address, and OK refuses an empty address or
    // value, so both are filled in to get the script stored.
    radioDlg.ui().addressEdit->setText("4");
    radioDlg.ui().valueEdit->setText("2");
    radioDlg.accept();
    EXPECT_EQ(radioDlg.result(), QDialog::Accepted);
    EXPECT_EQ(radio->script(), script);
    EXPECT_TRUE(messages().empty());
}

}  // namespace
