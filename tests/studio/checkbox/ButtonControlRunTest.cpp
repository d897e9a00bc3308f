// Check boxes and radio buttons in test run against the libmodbus server: the marks follow the
// PLC's coils and registers, clicks write what the kinds promise and nothing else.
#include "StudioPeerRun.h"

#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/checkbox/TCheckBoxObject.h"
#include "studio/objects/radio/TRadioButtonObject.h"

#include "studio/script/TScriptSymbol.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TCheckBoxObject* checkBox(TPanelPage& page, int area, int bit, bool invert = false)
{
    auto* box = new TCheckBoxObject(&page, 0, 0);
    TCheckBoxFields f = box->fields();
    f.area = area;
    f.bitAddress = bit;
    f.invert = invert;
    box->setFields(f);
    return box;
}

TRadioButtonObject* radio(TPanelPage& page, int address, int value, const char* script = "")
{
    auto* button = new TRadioButtonObject(&page, 0, 60);
    TRadioButtonFields f = button->fields();
    f.area = PLC_AREA_REGISTER;
    f.address = address;
    f.value = value;
    button->setFields(f);
    button->setScript(script);
    return button;
}

void click(TButtonControlObject* object)
{
    QTest::mouseClick(object->control(), Qt::LeftButton);
}

class ButtonControlRun : public testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(400, 400);
        owner.show();
    }
    QWidget owner;
    TPanelPage page{&owner};
    TScriptedInteraction interaction;
};

// The libmodbus server's coil a is on when a % 3 == 0; holding register a holds 3a + 1.
TEST_F(ButtonControlRun, MarksFollowTheVariablesAndClicksWrite)
{
    TCheckBoxObject* plain = checkBox(page, PLC_AREA_OUTPUT, 3);
    TCheckBoxObject* inverted = checkBox(page, PLC_AREA_OUTPUT, 4, true);
    TCheckBoxObject* constOn = checkBox(page, PLC_AREA_CONST, 5);
    TCheckBoxObject* constOff = checkBox(page, PLC_AREA_CONST, 0);
    TRadioButtonObject* first = radio(page, 10, 31);
    TRadioButtonObject* second = radio(page, 10, 32);

    StudioPeerRun run(page, PLC_PROTOCOL_MODBUS_TCP_CLASS1, StudioPeerRun::libmodbus());
    ASSERT_EQ(run.failure(), "");
    run.registerObjects();
    ASSERT_TRUE(run.cycleUntil([&] {
        return plain->markState() && inverted->markState() && first->markState() &&
               plain->enabledState() && inverted->enabledState();
    }));
    EXPECT_TRUE(constOn->markState());
    EXPECT_FALSE(constOff->markState());
    EXPECT_TRUE(constOn->enabledState());
    EXPECT_FALSE(second->markState());
    EXPECT_EQ(plain->scriptPropertyRead(keyword_intValue), 1);
    EXPECT_TRUE(plain->control()->isChecked());

    // A click writes the inverse of the bit; the mark changes only when the bit is read back.
    click(plain);
    EXPECT_TRUE(plain->control()->isChecked());
    EXPECT_TRUE(run.peer().waitForWrite("5 1 3 0"));
    EXPECT_TRUE(run.cycleUntil([&] { return !plain->markState(); }));
    EXPECT_FALSE(plain->control()->isChecked());

    // The inverted box shows the 0 bit checked and writes 1.
    click(inverted);
    EXPECT_TRUE(run.peer().waitForWrite("5 1 4 1"));
    EXPECT_TRUE(run.cycleUntil([&] { return !inverted->markState(); }));

    // Two radio buttons on one register: clicking the second writes its value and moves the mark.
    click(second);
    EXPECT_TRUE(run.peer().waitForWrite("16 1 10 32"));
    EXPECT_TRUE(run.cycleUntil([&] { return second->markState() && !first->markState(); }));
    EXPECT_EQ(first->scriptPropertyRead(keyword_intValue), 0);
    EXPECT_TRUE(interaction.messages().empty());

    // In the designer a click selects and writes nothing.
    page.setMode(TPanelPage::DesignerMode);
    QSignalSpy clicked(&page, &TPanelPage::objectClicked);
    click(first);
    EXPECT_EQ(clicked.count(), 1);
    page.setMode(TPanelPage::TestRunMode);
    run.cycleUntil([] { return false; }, 200);
    for (const std::string& write : run.peer().writes())
        EXPECT_NE(write, "16 1 10 31");
}

TEST_F(ButtonControlRun, InvalidVariablesDisableAndRefusedWritesAreShown)
{
    TCheckBoxObject* missingCoil = checkBox(page, PLC_AREA_OUTPUT, 20000);
    TRadioButtonObject* noValue = radio(page, 20001, TRadioButtonObject::noValue);
    TRadioButtonObject* byteButton = radio(page, 12, 5, "$typeOverride=\"byte\";");
    TRadioButtonObject* bigByte = radio(page, 12, 300, "$typeOverride=\"byte\";");
    TRadioButtonObject* good = radio(page, 2, 7);

    StudioPeerRun run(page, PLC_PROTOCOL_MODBUS_TCP_CLASS1, StudioPeerRun::libmodbus());
    ASSERT_EQ(run.failure(), "");
    run.registerObjects();
    // The served tables end at 10000: those variables never become valid.
    ASSERT_TRUE(run.cycleUntil([&] { return good->markState(); }));
    run.cycleUntil([] { return false; }, 300);
    EXPECT_FALSE(missingCoil->markState());
    EXPECT_FALSE(missingCoil->enabledState());
    EXPECT_FALSE(missingCoil->control()->isEnabled());
    EXPECT_TRUE(noValue->markState());
    EXPECT_FALSE(noValue->enabledState());

    // Byte values above 255 write nothing.
    click(bigByte);
    EXPECT_EQ(interaction.beeps(), 1);
    EXPECT_TRUE(interaction.messages().empty());

    // Modbus has no byte writes: the server's refusal is shown and the mark stays.
    click(byteButton);
    const auto shown = interaction.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].text.isEmpty());
    EXPECT_EQ(shown[0].caption, "HMI Korvo Studio");
    EXPECT_FALSE(byteButton->markState());
    run.cycleUntil([] { return false; }, 200);
    EXPECT_TRUE(run.peer().writes().empty());
}

}  // namespace
