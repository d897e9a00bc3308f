// The common object record: its byte layout and a round trip through the page file stream.
#include "TTestObject.h"

#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::uint8_t> recordOf(const TPanelObject& object)
{
    TPanelStream out;
    object.writeRecord(out);
    EXPECT_TRUE(out.good());
    return out.bytes();
}

std::uint32_t u32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    // Little-endian and without a bounds check: at + 3 must lie inside b. The top byte is cast
    // first because a byte such as 0xA0, shifted by 24 as a signed int, would reach the sign bit.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

TEST(ObjectRecordTest, FlagsWordCarriesChannelKindByteAndLockedBit)
{
    TPanelPage page(nullptr);
    TTestObject object(&page, "", 0, 0, 10, 10);
    object.setChannel(5);
    object.setKindByte(0xA7);
    const auto bytes = recordOf(object);
    // 5 << 29 gives 0xA0000000, 0xA7 << 8 gives 0xA700, and bit 0 says that the record carries a
    // locked byte.
    EXPECT_EQ(u32At(bytes, 0), 0xA000A701u);
    // The record ends with visible and locked.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[bytes.size() - 2], 1);
    EXPECT_EQ(bytes[bytes.size() - 1], 0);
}

TEST(ObjectRecordTest, RoundTripKeepsEveryStoredField)
{
    TPanelPage page(nullptr);
    TTestObject object(&page, "pump 1", 12, 40, 64, 24);
    object.setNumericId(300);
    object.setScript("$deviceID=\"17\"; show = 1;");
    object.setVisibleFlag(false);
    object.setLocked(true);
    object.setChannel(7);
    object.setKindByte(3);

    TPanelStream in(recordOf(object));
    TTestObject read(in, &page);
    ASSERT_TRUE(in.good());
    EXPECT_EQ(read.name(), "pump 1");
    EXPECT_EQ(read.numericId(), 300);
    EXPECT_EQ(read.pageRect(), QRect(12, 40, 64, 24));
    EXPECT_EQ(read.script(), object.script());
    // Not set directly above: it is derived from the $deviceID directive in the stored script.
    EXPECT_EQ(read.deviceIdOverride(), 17);
    EXPECT_FALSE(read.isVisibleFlag());
    EXPECT_TRUE(read.isLocked());
    EXPECT_EQ(read.channel(), 7);
    EXPECT_EQ(read.kindByte(), 3);
    EXPECT_EQ(read.windowAttributes().style, object.windowAttributes().style);
    // The reading constructor also enters the new object in the page's list, next to the original.
    EXPECT_EQ(page.objects().size(), 2u);
}

TEST(ObjectRecordTest, NoNumericIdAndNoNameAreWrittenAsNone)
{
    TPanelPage page(nullptr);
    TTestObject object(&page, "", 0, 0, 5, 5);
    TPanelStream in(recordOf(object));
    // The flags word comes first and must be consumed before the window record can be read.
    in.readU32();
    const TWindowRecord window = in.readWindowRecord();
    EXPECT_EQ(window.id, 0xFFFF);
    EXPECT_EQ(window.title, "");
    EXPECT_TRUE(window.flags & TWindowRecord::flagAutoCreate);
}

TEST(ObjectRecordTest, OldRecordWithoutLockedByteReadsUnlocked)
{
    TPanelPage page(nullptr);
    TTestObject object(&page, "old", 1, 2, 3, 4);
    object.setLocked(true);
    auto bytes = recordOf(object);
    // Bit and byte have to go together, since a reader told to expect the byte would fail at the
    // end of the data. The original is locked, so the unlocked result comes from the reader's
    // default.
    bytes[0] &= ~0x01;  // no locked byte
    bytes.pop_back();
    TPanelStream in(bytes);
    TTestObject read(in, &page);
    ASSERT_TRUE(in.good());
    EXPECT_FALSE(read.isLocked());
    EXPECT_EQ(read.name(), "old");
}

TEST(ObjectRecordTest, TruncatedRecordFailsTheStreamAndTakesNothing)
{
    TPanelPage page(nullptr);
    TTestObject object(&page, "whole", 1, 2, 3, 4);
    object.setScript("abc");
    const auto bytes = recordOf(object);
    // The longest cut lacks just the locked byte, and even then the script must stay empty. A
    // reader that assigned the script as soon as it arrived would fail here.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        TPanelStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + long(n)));
        TTestObject read(in, &page);
        EXPECT_FALSE(in.good()) << n;
        EXPECT_EQ(read.script(), "") << n;
    }
}

}  // namespace
