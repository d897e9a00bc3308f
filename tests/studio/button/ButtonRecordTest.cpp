// The Button's record: every field written back byte for byte, the datablock split over the
// flags and the kind byte, optional parts that a file leaves out, and foreign counts.
#include "ButtonTestPage.h"
#include "ObjectRecords.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/button/TButtonActions.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TButtonActions;

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. The top byte is made unsigned
// before its shift, since 0x80 or more shifted by 24 would not fit a signed int. The caller must
// see to it that at + 3 lies within the bytes.
std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t(b[at + 3]) << 24;
}

class ButtonRecord : public testing::Test {
protected:
    // Reads one entry onto the test's page and hands it to the caller to own. The cast is not
    // checked, so the bytes must carry the Button's kind tag; a null result from readEntry comes
    // through as an empty pointer, which callers test for.
    std::unique_ptr<TButtonObject> readBack(const std::vector<std::uint8_t>& bytes)
    {
        return std::unique_ptr<TButtonObject>(static_cast<TButtonObject*>(readEntry(bytes, t.page)));
    }

    ButtonTestPage t;
};

TEST_F(ButtonRecord, EveryFormIsReadBackAsWritten)
{
    // One form for each optional part of the record, so that every branch of writing and reading
    // is passed: the defaults, a lighted Button, an image button, a window action with a function
    // key, and a register action at its limits.
    std::vector<TButtonFields> forms;
    forms.emplace_back();
    TButtonFields lighted;
    lighted.lighted = true;
    lighted.lampBit = 17;
    lighted.lampColour = 16;
    // 18 = 16 + 2: the 2 goes into the four colour bits from bit 4 up, the 16 into the extra bit.
    lighted.backgroundColour = 18;  // needs flags bit 12
    lighted.invert = true;
    lighted.useStandardColors = false;
    lighted.textColour = 0x00336699;
    lighted.ownFont = true;
    lighted.font.faceName = "Arial";
    lighted.font.height = -20;
    lighted.multiLine = true;
    lighted.text = "Two\r\nlines";
    forms.push_back(lighted);
    TButtonFields image;
    image.imageButton = true;
    image.imageFiles[1] = "up.png";
    image.imageFiles[4] = "down-lit.png";
    image.activation[0] = {0, 300, std::uint16_t(PLC_AREA_DATABLOCK), 42, 1};
    image.activation[1] = {0, 0, std::uint16_t(PLC_AREA_OBJECTS), 3, 0};
    forms.push_back(image);
    TButtonFields window;
    window.action = ActivateWindow;
    window.windowClass = "XTerm";
    window.windowTitle = "Commissioning";
    window.functionKey = 0x74;
    forms.push_back(window);
    TButtonFields word;
    word.action = WordAndNot;
    word.area = PLC_AREA_DATABLOCK;
    // The largest number the split datablock can hold, with both of its bytes at 255.
    word.datablock = 65535;
    word.reg = 65534;
    word.value = 0xF0F0;
    word.avoidRead = true;
    word.password = "secret";
    word.pageName = "page2";
    forms.push_back(word);
    for (std::size_t i = 0; i < forms.size(); ++i) {
        auto* b = t.button(forms[i]);
        // The offset is set through the script and not through the fields, so the copy can only
        // know it if the script was read back too.
        b->setScript("$registerOffset=\"12\";");
        const auto bytes = recordOf(*b);
        auto copy = readBack(bytes);
        ASSERT_TRUE(copy) << i;
        // Compared with the Button's own fields and not with forms[i], so the check is on the
        // record alone.
        EXPECT_EQ(copy->fields(), b->fields()) << i;
        EXPECT_EQ(copy->registerOffset(), 12);
        // Writing the copy again has to give the same bytes. This catches a part that is lost in
        // the record without showing in the fields.
        EXPECT_EQ(recordOf(*copy), bytes) << i;
    }
}

TEST_F(ButtonRecord, DatablockAbove255LeavesItsHighByteInTheKindByte)
{
    TButtonFields f;
    f.area = PLC_AREA_DATABLOCK;
    f.datablock = 300;
    const auto bytes = recordOf(*t.button(f));
    // The 16-bit kind tag takes bytes 0 and 1, so the Button's flags start at 2 and the common
    // part of the record at 6.
    const std::uint32_t flags = u32At(bytes, 2);
    // 300 = 1 * 256 + 44. The low byte 44 sits in the top byte of the flags, and the 1 is found
    // below in bits 8 to 15 of the common word.
    EXPECT_EQ(flags >> 24, 44u);
    EXPECT_TRUE(flags & TButtonObject::flagHighDatablock);
    EXPECT_EQ((flags >> 20) & 0xF, std::uint32_t(PLC_AREA_DATABLOCK));
    const std::uint32_t common = u32At(bytes, 6);
    EXPECT_EQ((common >> 8) & 0xFF, 1u);
    EXPECT_EQ(readBack(bytes)->fields().datablock, 300);
}

TEST_F(ButtonRecord, LeftOutPartsTakeTheDefaultsOfANewButton)
{
    // Flags without the function key, multi-line, register and text colour parts.
    auto* b = t.button(TButtonFields{});
    // The record is written by hand. Its parts carry no names and are told apart by position and
    // flags alone, so a part whose flag is clear must be left out completely, or everything after
    // it is read wrongly.
    TPanelStream s;
    s.writeU16(TButtonObject::kindTag);
    s.writeU32(TButtonObject::flagLighted | TButtonObject::flagStandardColors | 5u << 4);
    // The qualified call writes just the part common to page objects; a plain call would write the
    // Button's whole record.
    b->TPanelObject::writeRecord(s);
    s.writeCountedString("Hi");
    s.writeU8(0);
    s.writeLogFont(TLogFont{});
    s.writeU16(SetRegister);
    s.writeCountedString("");
    s.writeU16(0xFFFF);
    s.writeU16(1);
    // The lamp bit, followed by the lamp colour.
    s.writeU16(7);
    s.writeU16(2);
    s.writeCountedString("");
    auto copy = readBack(s.bytes());
    ASSERT_TRUE(copy);
    const TButtonFields& f = copy->fields();
    EXPECT_EQ(f.reg, 100);
    EXPECT_EQ(f.value, 0);
    EXPECT_EQ(f.textColour, 0u);
    // 0xFFFF stands for no function key.
    EXPECT_EQ(f.functionKey, 0xFFFF);
    EXPECT_FALSE(f.multiLine);
    EXPECT_TRUE(f.lighted);
    EXPECT_EQ(f.backgroundColour, 5);
    EXPECT_EQ(f.lampBit, 7);
    EXPECT_EQ(f.lampColour, 2);
}

TEST_F(ButtonRecord, SurplusImageNamesAndEntriesOfAForeignFileAreSkipped)
{
    // This Button only lends its common part to the stream. Its text colour differs from the one
    // written below, so the copy's colour must come from the stream.
    TButtonFields f;
    f.imageButton = true;
    f.textColour = 0x0000FF;
    auto* b = t.button(f);
    TPanelStream s;
    s.writeU16(TButtonObject::kindTag);
    s.writeU32(TButtonObject::flagMultiLine | TButtonObject::flagRegister | TButtonObject::flagImage |
               TButtonObject::flagTextColour);
    b->TPanelObject::writeRecord(s);
    s.writeCountedString("Text");
    s.writeU8(0);
    s.writeLogFont(TLogFont{});
    s.writeU16(0);
    s.writeCountedString("");
    for (int i = 0; i < 4; ++i)
        s.writeU16(i == 1 ? 1 : 0xFFFF);
    s.writeCountedString("");
    s.writeU8(0);
    s.writeU16(100);
    s.writeU16(0);
    // The count goes before the names, and the reader has to go by it.
    s.writeU16(10);
    for (int i = 0; i < 10; ++i)
        s.writeCountedString("slot" + std::to_string(i));
    // Three entries of five words each, numbered e * 10 + k, so entry 1 holds 10 to 14 and a shift
    // by a single word would show.
    s.writeU16(3);
    for (int e = 0; e < 3; ++e)
        for (int k = 0; k < 5; ++k)
            s.writeU16(std::uint16_t(e * 10 + k));
    // Placed after both lists on purpose: if surplus names or entries were left unread, this
    // colour would be taken from the wrong bytes.
    s.writeColour(0x00ABCDEF);
    auto copy = readBack(s.bytes());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->fields().imageFiles[7], "slot7");
    EXPECT_EQ(copy->fields().activation[1], (TButtonFields::Activation{10, 11, 12, 13, 14}));
    EXPECT_EQ(copy->fields().textColour, 0x00ABCDEFu);
    // Written back with the Button's own counts.
    auto again = readBack(recordOf(*copy));
    EXPECT_EQ(again->fields(), copy->fields());
}

TEST_F(ButtonRecord, ChannelAndAreaUseFollowTheKindOfButton)
{
    struct Case {
        const char* name;
        TButtonFields fields;
        int channelAnswer;
        int areaAnswer;  // for the Button's own area
    };
    // Starts from a default Button on the output area and applies the one change that makes up the
    // case.
    auto with = [](auto change) {
        TButtonFields f;
        f.area = PLC_AREA_OUTPUT;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"no action", with([](TButtonFields&) {}), 0, 0},
        {"toggle", with([](TButtonFields& f) { f.action = ToggleFlag; }), 1, 1},
        {"write byte", with([](TButtonFields& f) { f.action = WriteByte; }), 1, 1},
        {"exit", with([](TButtonFields& f) { f.action = Exit; }), 0, 0},
        {"lamp", with([](TButtonFields& f) { f.lighted = true; f.lampBit = 3; }), 1, 1},
        {"toggle on a local", with([](TButtonFields& f) { f.action = ToggleFlag; f.area = PLC_AREA_LOCAL; }), 0, 1},
        {"image on memory", with([](TButtonFields& f) {
             // The Button's own area and that of its activation bit differ here, so the channel is
             // in use while the question about the own area gets 0.
             f.area = PLC_AREA_CONST;
             f.imageButton = true;
             f.activation[0].area = PLC_AREA_MEMORY;
             f.activation[0].bit = 2;
         }), 1, 0},
    };
    for (const Case& c : cases) {
        auto* b = t.button(c.fields);
        b->setChannel(2);
        EXPECT_EQ(b->sendMessage(TWindowMessage::UsesChannel, 2), c.channelAnswer) << c.name;
        // The Button is on channel 2, so any other channel must be denied.
        EXPECT_EQ(b->sendMessage(TWindowMessage::UsesChannel, 3), 0) << c.name;
        EXPECT_EQ(b->sendMessage(TWindowMessage::UsesAreaOnChannel, 2, c.fields.area), c.areaAnswer) << c.name;
        // No case uses this area, which guards against an answer that ignores the area asked for.
        EXPECT_EQ(b->sendMessage(TWindowMessage::UsesAreaOnChannel, 2, PLC_AREA_SYSTEM), 0) << c.name;
    }
}

TEST_F(ButtonRecord, CopiesKeepEveryFieldAndALightedCopyGetsABorder)
{
    TButtonFields f;
    f.lighted = true;
    f.lampBit = 5;
    f.lampColour = 3;
    f.action = SetSrFlag;
    auto* b = t.button(f);
    b->setName("start");
    std::unique_ptr<TPanelObject> copy(b->clone(10, 0, t.page));
    EXPECT_EQ(static_cast<TButtonObject&>(*copy).fields(), f);
    // The name is no part of the fields, so the comparison above does not cover it.
    EXPECT_EQ(copy->name(), "start");
    // The border lives in the window style only, which is why the fields can still equal those of
    // the source.
    EXPECT_TRUE(copy->windowAttributes().style & TButtonObject::styleBorder);
    EXPECT_EQ(copy->windowAttributes().style & 0xF, TButtonObject::styleOwnerDraw);
}

}  // namespace
