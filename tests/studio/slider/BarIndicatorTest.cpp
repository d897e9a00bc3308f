// Bar indicator: its record, the fill level and how it is drawn, underflow and overflow, the
// dialog's checks, and the bar following a register of a real Modbus server.
#include "PeerPage.h"

#include "studio/document/TColor.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TInsertRegistry.h"
#include "studio/objects/bar/TBarIndicator.h"
#include "studio/objects/bar/TIndicatorBarWndDlg.h"
#include "studio/script/TScriptSymbol.h"

#include "ui_IndicatorBarWndDlg.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the bar indicator from its stored record to its painted pixels. Bars are written and read
// back through the kind registry, or set up from a TBarFields and driven by scriptCycle, after
// which fill level, flags, script properties and the grabbed image are compared. Record and dialog
// tests use the fixture's own page; value tests use the shared page, whose channel 0 talks to the
// Modbus peer. A polled register has to be read once before its bar shows a valid value, while
// constants and local registers need no polling.
constexpr int holding = PLC_AREA_REGISTER;

// Reads one entry as the page loader would. An entry of another kind gives null through the cast,
// so callers check the result before using it. EXPECT is used because ASSERT needs a function that
// returns void.
TBarIndicator* reread(const std::vector<std::uint8_t>& bytes, TPanelPage* page)
{
    TPanelStream s(bytes);
    auto* object = dynamic_cast<TBarIndicator*>(TKindRegistry::instance().readEntry(s, page));
    EXPECT_TRUE(s.good());
    return object;
}

class BarIndicator : public PeerPageTest {
protected:
    // This hides the base class function of the same name, so it has to call it; otherwise shared
    // would stay null. The kind is registered first, before a test can read a record.
    static void SetUpTestSuite()
    {
        TBarIndicator::registerKind();
        PeerPageTest::SetUpTestSuite();
    }
    // Puts the bar on the shared page, which the fixture empties after each test. With the default
    // width of 100 pixels, one column stands for one percent of the range.
    TBarIndicator* makeBar(const TBarFields& f, int width = 100, int height = 10)
    {
        auto* bar = new TBarIndicator(&shared->page, 0, 0);
        bar->setPageRect(QRect(0, 0, width, height));
        bar->setFields(f);
        return bar;
    }
    // A page without a server, new for each test, for records and dialogs.
    TPanelPage page{nullptr};
    // Collects the messages a dialog would show and supplies the colour a user would choose.
    TScriptedInteraction scripted;
};

// Each set of fields is written, read and written again. Comparing the two byte strings also
// catches stored data that the field comparison does not look at.
TEST_F(BarIndicator, RecordRoundTrip)
{
    TBarFields plain;
    TBarFields everything;
    everything.area = PLC_AREA_DATABLOCK;
    // 300 does not fit into one byte, so both parts of the stored number are exercised.
    everything.datablock = 300;
    everything.address = 1234;
    everything.is32Bit = true;
    // Both limits lie outside 16 bits, so a record that cut them to a word would fail.
    everything.minimum = -70000;
    everything.maximum = 70000;
    // -1.5 and 2.25 are exact in binary, so comparing them with == after the round trip is sound.
    everything.floatMinimum = -1.5f;
    everything.floatMaximum = 2.25f;
    everything.format = 6;
    everything.background = 0x123456;
    everything.barColour = 0xABCDEF;
    everything.vertical = everything.reverse = everything.transparent = everything.range4to20 = true;
    TBarFields objects;
    objects.area = PLC_AREA_OBJECTS;
    objects.datablock = 255;
    objects.format = 1;
    for (const TBarFields& f : {plain, everything, objects}) {
        auto* bar = new TBarIndicator(&page, 5, 6);
        bar->setFields(f);
        bar->setChannel(3);
        // The sign change is not a member of the fields: it comes from the script, so changeSign()
        // on the copy shows that the script was stored and evaluated again.
        bar->setScript("$changeSign=\"true\";");
        TBarIndicator* back = reread(PeerPage::entry(*bar), &page);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fields(), f);
        EXPECT_EQ(back->channel(), 3);
        EXPECT_TRUE(back->changeSign());
        EXPECT_EQ(back->pageRect(), QRect(5, 6, 257, 9));
        EXPECT_EQ(PeerPage::entry(*back), PeerPage::entry(*bar));
    }
}

// Pins the byte layout. Datablock 300 is 0x012C: the low byte 0x2C sits in the top byte of the
// flags, the high byte 0x01 in the second byte of the common word, and a flag bit marks that the
// high byte is there.
TEST_F(BarIndicator, DatablockAboveByteAndReservedFieldsOnDisk)
{
    TBarFields f;
    f.area = PLC_AREA_DATABLOCK;
    f.datablock = 300;
    auto* bar = new TBarIndicator(&page, 0, 0);
    bar->setFields(f);
    std::vector<std::uint8_t> bytes = PeerPage::entry(*bar);
    std::uint32_t flags = 0;
    // The flags follow the two-byte kind tag. memcpy is used because offset 2 is not aligned for a
    // 32-bit read.
    std::memcpy(&flags, bytes.data() + 2, 4);
    EXPECT_EQ(flags >> 24, 300u & 0xFF);
    EXPECT_EQ((flags >> 20) & 0xF, unsigned(PLC_AREA_DATABLOCK));
    EXPECT_EQ(flags & TBarIndicator::flagDatablockHigh, TBarIndicator::flagDatablockHigh);
    std::uint32_t common = 0;
    std::memcpy(&common, bytes.data() + 6, 4);
    EXPECT_EQ((common >> 8) & 0xFF, 1u);  // the kind byte holds the high byte

    // The tail: address, min, max, format, two colours, two floats, 12 words, 3 + 17 bytes.
    const std::size_t tail = bytes.size() - 100;
    // Six 32-bit values and two floats take 32 bytes, so the first of the 12 reserved words is at
    // tail + 32. With 48 bytes of words and 20 single bytes the tail comes to 100.
    std::uint32_t reserved = 0;
    std::memcpy(&reserved, bytes.data() + tail + 32, 4);
    EXPECT_EQ(reserved, 0x80000000u);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 17, bytes.end()),
              std::vector<std::uint8_t>({0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    // Format and colours written as 0x80000000 read as their defaults.
    for (std::size_t at : {tail + 12, tail + 16, tail + 20})
        std::memcpy(bytes.data() + at, &reserved, 4);
    // The overwritten offsets 12, 16 and 20 are the format and the two colours. The datablock is
    // stored ahead of the tail, so it still reads as 300.
    TBarIndicator* back = reread(bytes, &page);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->fields().format, 0);
    EXPECT_EQ(back->fields().background, 0x3F3F3Fu);
    // Colours hold blue in the high byte and red in the low one: 0xFF4040 is full blue with red
    // and green at 0x40.
    EXPECT_EQ(back->fields().barColour, 0xFF4040u);
    EXPECT_EQ(back->fields().datablock, 300);
}

TEST_F(BarIndicator, InsertCommandMakesTheDefaultBar)
{
    const TInsertRegistry::Entry* insert = TInsertRegistry::instance().find(316);
    ASSERT_TRUE(insert);
    TPanelObject* made = insert->make(&page, QPoint(40, 50));
    auto* bar = dynamic_cast<TBarIndicator*>(made);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->name(), "barIndicator");
    EXPECT_EQ(bar->pageRect(), QRect(40, 50, 257, 9));
    EXPECT_EQ(bar->fields(), TBarFields{});
    EXPECT_STREQ(bar->kindName(), "Bar indicator");
}

// Pixel columns (or rows) filled with the bar colour.
QRect filled(TBarIndicator& bar)
{
    // grab() renders the widget without needing it on screen.
    const QImage image = bar.grab().toImage();
    // Only exact matches count, so a blended edge pixel would not belong to the bar.
    const QRgb colour = TColor::toQColor(bar.fields().barColour).rgb();
    // Starts as a null rectangle, which uniting simply replaces with the first pixel. The result
    // is the bounding box of all matches, and stays null when there are none.
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                r |= QRect(x, y, 1, 1);
    return r;
}

// The level is the value's share of the range in 1024ths, limited to 0 to 1024; reverse takes it
// from 1024 and fills from the opposite end. For 25 of 100 reversed, 1024 - 256 = 768, and 10 rows
// * 768 / 1024 = 7.5 gives 7 rows from the top.
TEST_F(BarIndicator, FillLevelAndDrawing)
{
    ASSERT_TRUE(shared->ready());
    struct Case {
        bool vertical, reverse;
        int value;
        int level;
        QRect bar;
    };
    // 100 x 10 pixels, range 0 to 100; the value is a constant.
    const Case cases[] = {
        {false, false, 50, 512, QRect(0, 0, 50, 10)},
        {true, false, 50, 512, QRect(0, 5, 100, 5)},
        {false, true, 50, 512, QRect(50, 0, 50, 10)},
        {true, true, 25, 1024 - 256, QRect(0, 0, 100, 7)},
        {false, false, 150, 1024, QRect(0, 0, 100, 10)},
        {false, true, 0, 1024, QRect(0, 0, 100, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.vertical << c.reverse << " " << c.value);
        TBarFields f;
        f.area = PLC_AREA_CONST;
        // In the constant area the address itself is the value.
        f.address = c.value;
        f.maximum = 100;
        f.vertical = c.vertical;
        f.reverse = c.reverse;
        TBarIndicator* bar = makeBar(f);
        // The cycle fetches the value and sets the level, so it has to run before either is
        // checked.
        bar->scriptCycle(0, shared->server(), TPanelPage::TestRunMode);
        EXPECT_EQ(bar->fillLevel(), c.level);
        EXPECT_EQ(filled(*bar), c.bar);
        delete bar;
    }
}

// A third of 1024 is 341, and 99 * 341 / 1024 = 32.97 gives 32 columns.
TEST_F(BarIndicator, WithoutServerAThirdIsShown)
{
    TBarFields f;
    f.area = PLC_AREA_CONST;
    // If the constant were read after all, lastValue() would give 65535 instead of 0.
    f.address = 65535;
    TBarIndicator* bar = makeBar(f, 99, 10);
    shared->page.setMode(TPanelPage::DesignerMode);
    bar->scriptCycle(0, nullptr, TPanelPage::DesignerMode);
    EXPECT_EQ(bar->fillLevel(), 341);
    EXPECT_EQ(bar->lastValue(), 0);
    EXPECT_EQ(filled(*bar), QRect(0, 0, 32, 10));
    // Another channel's cycle leaves it alone.
    bar->setChannel(1);
    f.reverse = true;
    bar->setFields(f);
    // This cycle has a server and a running mode, so the channel number alone keeps the bar from
    // taking its constant.
    bar->scriptCycle(0, shared->server(), TPanelPage::TestRunMode);
    EXPECT_EQ(bar->fillLevel(), 341);
    // The shared page outlives this test, and the tests after it expect a running page.
    shared->page.setMode(TPanelPage::TestRunMode);
}

// Format 6 with 32 bits selects the float limits. For -5 in -10 to 10 the share is 5 / 20, which
// gives 256.
TEST_F(BarIndicator, FloatAndBrokenRanges)
{
    struct Case {
        float low, high;
        int address;  // a constant, read as a float
        int level;
    };
    const Case cases[] = {
        {0.0f, 10.0f, 5, 512},
        {-10.0f, 10.0f, -5, 256},
        {0.0f, 3.0f, 1, 341},     // 341.33 rounds down
        {0.0f, 2048.0f, 1, 1},    // 0.5 rounds away from zero
        {0.0f, 10.0f, -1, 0},     // below the minimum
        {5.0f, 5.0f, 5, 0},       // an empty range divides by nothing
    };
    for (const Case& c : cases) {
        TBarFields f;
        f.format = 6;
        f.is32Bit = true;
        f.area = PLC_AREA_CONST;
        f.address = c.address;
        f.floatMinimum = c.low;
        f.floatMaximum = c.high;
        TBarIndicator* bar = makeBar(f);
        bar->scriptCycle(0, shared->server(), TPanelPage::TestRunMode);
        EXPECT_EQ(bar->fillLevel(), c.level) << c.low << " " << c.high << " " << c.address;
        delete bar;
    }
    // The same for whole numbers: the value equals both limits, and the level has to be 0, not
    // full and not a division by zero.
    TBarFields sameEnds;
    sameEnds.area = PLC_AREA_CONST;
    sameEnds.address = 7;
    sameEnds.minimum = sameEnds.maximum = 7;
    TBarIndicator* bar = makeBar(sameEnds);
    bar->scriptCycle(0, shared->server(), TPanelPage::TestRunMode);
    EXPECT_EQ(bar->fillLevel(), 0);
}

// With range4to20 the lower limit is a fifth of the span, as 4 mA is a fifth of 20 mA. For 0 to
// 1000 that is 200, so 199 underflows and 200 does not. Overflow needs a value strictly above the
// maximum.
TEST_F(BarIndicator, UnderflowAndOverflow)
{
    struct Case {
        int value;
        bool range4to20;
        bool under, over;
    };
    // Range 0 to 1000.
    const Case cases[] = {
        {199, true, true, false}, {200, true, false, false}, {199, false, false, false},
        {1001, false, false, true}, {1000, true, false, false},
    };
    for (const Case& c : cases) {
        TBarFields f;
        f.area = PLC_AREA_CONST;
        f.address = c.value;
        f.maximum = 1000;
        f.range4to20 = c.range4to20;
        TBarIndicator* bar = makeBar(f);
        bar->setNumericId(7);
        bar->scriptCycle(0, shared->server(), TPanelPage::TestRunMode);
        SCOPED_TRACE(c.value);
        EXPECT_EQ(bar->namedFlag("underflow"), c.under);
        EXPECT_EQ(bar->namedFlag("overflow"), c.over);
        // Index 16 packs both flags into one number, underflow as 1 and overflow as 2; index 0 is
        // the value itself.
        EXPECT_EQ(bar->readValueAsInteger(16), (c.under ? 1 : 0) | (c.over ? 2 : 0));
        EXPECT_EQ(bar->readValueAsInteger(0), c.value);
        // Scripts see the plain range, without the 4 mA point.
        EXPECT_EQ(bar->scriptPropertyRead(keyword_underflow), 0);
        EXPECT_EQ(bar->scriptPropertyRead(keyword_overflow), c.over ? 1 : 0);
        delete bar;
    }
    // The 4 mA point is a fifth of the span, not offset by the minimum.
    TBarFields offset;
    offset.area = PLC_AREA_CONST;
    // The span is 1200 - 200 = 1000, so the point is 200 and 250 lies above it. Counted from the
    // minimum it would be 400, and 250 would underflow.
    offset.address = 250;
    offset.minimum = 200;
    offset.maximum = 1200;
    offset.range4to20 = true;
    TBarIndicator* bar = makeBar(offset);
    bar->scriptCycle(0, shared->server(), TPanelPage::TestRunMode);
    EXPECT_FALSE(bar->underflow());
}

TEST_F(BarIndicator, FollowsAndWritesTheServer)
{
    ASSERT_TRUE(shared->ready());
    // One set of fields is changed from bar to bar, so the order matters: negated, for example,
    // still has the limits -100 to 100 set for signedBar.
    TBarFields f;
    f.area = holding;
    f.address = 20;  // holds 61
    // Twice the 61 the register holds, so the bar is half full at level 512.
    f.maximum = 122;
    TBarIndicator* plain = makeBar(f);
    f.address = 21;
    f.format = 1;
    f.minimum = -100;
    f.maximum = 100;
    TBarIndicator* signedBar = makeBar(f);
    f.address = 22;
    f.format = 0;
    TBarIndicator* negated = makeBar(f);
    negated->setScript("$changeSign=\"true\";");
    f.address = 24;
    f.is32Bit = true;
    f.minimum = 0;
    f.maximum = 0x7FFFFFFF;
    TBarIndicator* wide = makeBar(f);
    f.area = PLC_AREA_LOCAL;
    f.address = 5;
    f.is32Bit = false;
    TBarIndicator* local = makeBar(f);
    // Nothing read yet: a level of 0 would look like the PLC's.
    shared->cycle();
    EXPECT_FALSE(plain->showsValidValue());
    EXPECT_TRUE(local->showsValidValue());
    shared->startPolling();
    ASSERT_TRUE(shared->cycleUntil([&] { return shared->channel->validInt16(holding, 0, 21); }));
    // 0xFFFF is -1 as a signed 16-bit value, which format 1 makes the bar show.
    ASSERT_TRUE(shared->channel->writeInt16(holding, 0, 21, 0xFFFF));
    // The registers may arrive in different polls, so all are awaited. The last condition shows
    // that the written value has come back as far as the bar.
    ASSERT_TRUE(shared->cycleUntil([&] {
        return shared->channel->validInt16(holding, 0, 22) && shared->channel->validInt32(holding, 0, 24) &&
               signedBar->lastValue() == -1;
    }));
    EXPECT_TRUE(plain->showsValidValue());
    EXPECT_EQ(plain->lastValue(), 61);
    EXPECT_EQ(plain->fillLevel(), 512);
    EXPECT_FALSE(signedBar->underflow());
    // -1 lies 99 above the minimum of -100: 99 * 1024 / 200 = 506.
    EXPECT_EQ(signedBar->fillLevel(), (99 * 1024) / 200);
    EXPECT_EQ(negated->lastValue(), -PeerPage::holdingAt(22));
    // Register 22 holds 67 and is shown as -67, so the level is 33 * 1024 / 200 = 168.
    EXPECT_EQ(negated->fillLevel(), (100 - PeerPage::holdingAt(22)) * 1024 / 200);
    // The register at the lower address is the high word: 73 and 76 give 73 * 65536 + 76.
    EXPECT_EQ(wide->lastValue(), (PeerPage::holdingAt(24) << 16) | PeerPage::holdingAt(25));

    // A script writes a local register at once; others are not its to write.
    EXPECT_EQ(local->scriptPropertyWrite(keyword_intValue, 42), 1);
    EXPECT_EQ(shared->channel->readRegister(PLC_AREA_LOCAL, 0, 5), 42);
    EXPECT_EQ(plain->scriptPropertyWrite(keyword_intValue, 42), 0);
    shared->cycle();
    EXPECT_EQ(local->scriptPropertyRead(keyword_intValue), 42);
}

TEST_F(BarIndicator, CompiledScriptsReadTheBarAndWriteLocalRegisters)
{
    ASSERT_TRUE(shared->ready());
    TBarFields f;
    f.area = PLC_AREA_CONST;
    f.address = 150;
    f.maximum = 100;
    TBarIndicator* gauge = makeBar(f);
    // The name has to be set before mirror is compiled, because its script refers to gauge by
    // name.
    gauge->setName("gauge");
    f.area = PLC_AREA_LOCAL;
    f.address = 7;
    TBarIndicator* mirror = makeBar(f);
    mirror->setName("mirror");
    mirror->setScript("$ intValue = gauge.intValue * 2 + gauge.overflow;");
    ASSERT_TRUE(mirror->compileScript());
    shared->cycle();
    // 150 * 2 is 300, and the overflow flag adds 1 because 150 is above the maximum of 100.
    EXPECT_EQ(shared->channel->readRegister(PLC_AREA_LOCAL, 0, 7), 301);
    // Only a running page runs scripts.
    ASSERT_TRUE(shared->channel->writeInt16(PLC_AREA_LOCAL, 0, 7, 0));
    mirror->scriptCycle(0, shared->server(), TPanelPage::DesignerMode);
    EXPECT_EQ(shared->channel->readRegister(PLC_AREA_LOCAL, 0, 7), 0);
}

TEST_F(BarIndicator, DialogChecks)
{
    struct Case {
        const char* min;
        const char* max;
        const char* address;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"0", "100", "10", nullptr},
        {"10", "5", "10", "Max must be higher than min"},
        {"0", "100", "x", "Enter valid address"},
        {"0", "100", "", "Enter valid address"},
        {"0", "100", "65536", "Enter valid address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.min + std::string(" ") + c.max + " " + c.address);
        scripted.clear();
        // Each case gets a new bar, so fields stored by an accepted case cannot hide a failure in
        // the next.
        auto* bar = new TBarIndicator(&page, 0, 0);
        TIndicatorBarWndDlg dlg(*bar);
        // The order of the entries in the combo box has to match the area constants.
        dlg.ui().areaCombo->setCurrentIndex(PLC_AREA_REGISTER);
        dlg.ui().minEdit->setText(c.min);
        dlg.ui().maxEdit->setText(c.max);
        dlg.ui().addressEdit->setText(c.address);
        dlg.ui().nameEdit->setText("level");
        // Green is the middle byte in either byte order, so the text and the stored number look
        // the same here.
        dlg.ui().foregroundEdit->setText("00ff00");
        // accept() runs the checks and stores the fields; after a failed check the result does not
        // become Accepted.
        dlg.accept();
        const bool accepted = !c.message;
        EXPECT_EQ(dlg.result() == QDialog::Accepted, accepted);
        const auto messages = scripted.messages();
        // Stops here when there is no message, before messages[0] is touched.
        ASSERT_EQ(messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].style, unsigned(MB_OK | MB_ICONSTOP));
        }
        // Nothing is stored unless every field passed.
        EXPECT_EQ(bar->fields().area == PLC_AREA_REGISTER, accepted);
        EXPECT_EQ(bar->name() == "level", accepted);
        EXPECT_EQ(bar->fields().barColour == 0x00FF00, accepted);
        delete bar;
    }
}

// One edit field serves both as datablock number and as object id, and the chosen area decides the
// limits. 300 passes as a datablock although it is too large for an id.
TEST_F(BarIndicator, DialogDatablockAndObjectIdLimits)
{
    struct Case {
        int area;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {PLC_AREA_DATABLOCK, "0", "Enter datablock > 0 and <= 65535"},
        {PLC_AREA_DATABLOCK, "65536", "Enter datablock > 0 and <= 65535"},
        {PLC_AREA_OBJECTS, "256", "Enter Id >= 0 and <= 255"},
        {PLC_AREA_DATABLOCK, "300", nullptr},
    };
    for (const Case& c : cases) {
        scripted.clear();
        auto* bar = new TBarIndicator(&page, 0, 0);
        TIndicatorBarWndDlg dlg(*bar);
        dlg.ui().areaCombo->setCurrentIndex(c.area);
        EXPECT_TRUE(dlg.ui().datablockEdit->isEnabled());
        dlg.ui().datablockEdit->setText(c.typed);
        // A valid address, so the datablock field is the only one that can be refused.
        dlg.ui().addressEdit->setText("1");
        dlg.accept();
        const auto messages = scripted.messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.typed;
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_NE(dlg.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(bar->fields().datablock, 300);
        }
        delete bar;
    }
}

// A chosen colour shows in its field and is stored with the other fields on OK; Cancel keeps
// the stored one.
TEST_F(BarIndicator, ChosenColourIsStoredOnOk)
{
    // The same bar goes through both rounds. Cancel comes first, so the second round still starts
    // from the default colours.
    auto* bar = new TBarIndicator(&page, 0, 0);
    for (const bool confirmed : {false, true}) {
        TIndicatorBarWndDlg dlg(*bar);
        EXPECT_EQ(dlg.ui().foregroundEdit->text(), "4040FF");  // red, green, blue
        dlg.ui().addressEdit->setText("1");
        // 0x00FF0000 is pure blue in the stored order, which the edit field shows as "0000FF".
        scripted.answerColour(0x00FF0000);
        dlg.ui().backgroundButton->click();
        EXPECT_EQ(dlg.ui().backgroundEdit->text(), "0000FF");
        // Choosing a colour changes only the dialog's field; the bar keeps its own until accept().
        EXPECT_EQ(bar->fields().background, 0x3F3F3Fu);
        if (confirmed)
            dlg.accept();
        else
            dlg.reject();
    }
    EXPECT_EQ(bar->fields().background, 0x00FF0000u);
}

}  // namespace
