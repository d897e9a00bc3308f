/*
 * Holds the COMLI wire format to fixed numbers, without a link or a slave: a request is built,
 * register words are coded and decoded, and hex fields, addresses and answer lengths are compared.
 */
#include "plcvar/drivers/comli/ComliFrame.h"

#include <gtest/gtest.h>

TEST(ComliFrame, PollOfRegisters0To3OfSlave1)
{
    const std::string body = "0102400008\x03";
    char sum = 0;
    for (char c : body)
        sum = static_cast<char>(sum ^ c);
    EXPECT_EQ(ComliFrame::request(1, '0', '2', ComliFrame::registerComliAddress(0), 8, ""),
              "\x02" + body + sum);
}

TEST(ComliFrame, RegistersTravelLowByteFirstWithBitsReversed)
{
    struct Case {
        std::uint16_t value;
        unsigned char first, second;
    };
    // The high byte goes first, each byte with its bits reversed: 0x12 becomes 0x48, then 0x34
    // becomes 0x2C.
    for (const Case c : {Case{0x0001, 0x00, 0x80}, Case{0x8000, 0x01, 0x00},
                         Case{0x1234, 0x48, 0x2C}, Case{0xFFFF, 0xFF, 0xFF}}) {
        char wire[2];
        ComliFrame::encodeRegister(c.value, wire);
        EXPECT_EQ(static_cast<unsigned char>(wire[0]), c.first) << c.value;
        EXPECT_EQ(static_cast<unsigned char>(wire[1]), c.second) << c.value;
        EXPECT_EQ(ComliFrame::decodeRegister(c.first, c.second), c.value);
    }
}

TEST(ComliFrame, FieldsAndAnswerLengths)
{
    EXPECT_EQ(ComliFrame::hex(0xAB, 2), "AB");
    // A number that is negative or too large for its field fills it with asterisks instead of
    // losing digits.
    EXPECT_EQ(ComliFrame::hex(256, 2), "**");
    EXPECT_EQ(ComliFrame::hex(-1, 4), "****");
    EXPECT_EQ(ComliFrame::hexValue("x1F", 1, 2), 31);
    EXPECT_EQ(ComliFrame::hexValue("x1f", 1, 2), -1);
    EXPECT_EQ(ComliFrame::registerComliAddress(3071), 0xFFF0);
    EXPECT_EQ(ComliFrame::ioComliAddress(2047), 0x3FF8);

    struct Case {
        const char* header;
        std::size_t length;
    };
    // A frame has 13 bytes besides its data: count 0x10 gives 29. Types 2 and O carry none, and an
    // unknown type gives 0.
    for (const Case c : {Case{"\x02" "0100400010", 29}, Case{"\x02" "010P400002", 15},
                         Case{"\x02" "0102400008", 13}, Case{"\x02" "011O400008", 13},
                         Case{"\x02" "0113000F01", 14}, Case{"\x02" "010Z400000", 0}})
        EXPECT_EQ(ComliFrame::answerLength(c.header), c.length) << c.header + 1;
}
