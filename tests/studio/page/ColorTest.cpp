// Colour words (0x00bbggrr) against Qt colours and the dialogs' hexadecimal texts.
#include "studio/document/TColor.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorTest, WordsAndQtColours)
{
    EXPECT_EQ(TColor::toQColor(0x00332211), QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(TColor::fromQColor(QColor(0x11, 0x22, 0x33)), 0x00332211u);
    EXPECT_EQ(TColor::toHexText(0x00332211), "112233");
    EXPECT_EQ(TColor::toHexText(0x000000FF), "FF0000");
    EXPECT_EQ(TColor::toHexText(0), "000000");
}

TEST(ColorTest, HexTexts)
{
    struct Case {
        const char* text;
        std::optional<std::uint32_t> word;
    };
    const Case cases[] = {
        {"FF0000", 0x000000FF},
        {"ff8000", 0x000080FF},
        {"0", 0},
        {"abc", 0x00BC0A00},        // 0x000ABC: green 0x0A, blue 0xBC
        {"00FF00 green", 0x0000FF00},  // digits up to the first other character
        {"FFFFFF", 0x00FFFFFF},
        {"1000000", std::nullopt},  // not below 0x1000000
        {"FFFFFFFFFFFFFFFFFFFF", std::nullopt},
        {"", std::nullopt},
        {"G1", std::nullopt},
        {" 12", std::nullopt},
        {"-1", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TColor::fromHexText(QString::fromLatin1(c.text)), c.word) << c.text;
}

}  // namespace
