// The reader every dialog uses for its number fields.
#include "LocaleGuard.h"

#include "studio/objects/TNumberField.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

// The two results are checked apart: parse needs a number within the range, isInteger only the
// form of one. "65536" with the range 0 to 65535 has no value but is an integer, whereas "12a" is
// neither. DialogNumbers relies on this split to decide what a field shows again.
TEST(NumberField, ReadsWholeIntegersWithinTheRangeOnly)
{
    const struct {
        const char* text;
        // Wider than int, because one range ends at 4294967295.
        long long min, max;
        std::optional<long long> value;
        bool integer;  // written as an integer, whatever its size
    } cases[] = {
        {"0", 0, 65535, 0, true},
        {" 65535 ", 0, 65535, 65535, true},
        {"+7", 0, 65535, 7, true},
        {"007", 0, 65535, 7, true},
        {"-2147483648", INT_MIN, INT_MAX, INT_MIN, true},
        {"2147483647", INT_MIN, INT_MAX, INT_MAX, true},
        {"4294967295", 0, 4294967295LL, 4294967295LL, true},
        {"65536", 0, 65535, std::nullopt, true},
        {"-1", 0, 65535, std::nullopt, true},
        {"2147483648", INT_MIN, INT_MAX, std::nullopt, true},
        {"1234567890123456789012345678901234567890", INT_MIN, INT_MAX, std::nullopt, true},
        {"-1234567890123456789012345678901234567890", INT_MIN, INT_MAX, std::nullopt, true},
        {"", 0, 10, std::nullopt, false},
        {"-", 0, 10, std::nullopt, false},
        {"1 2", 0, 100, std::nullopt, false},
        {"12a", 0, 100, std::nullopt, false},
        {"1,5", 0, 100, std::nullopt, false},
        {"0x10", 0, 100, std::nullopt, false},
        {"1e3", 0, 10000, std::nullopt, false},
        {"\xD9\xA3", 0, 10, std::nullopt, false},  // an Arabic-Indic three
    };
    for (const auto& c : cases) {
        // Read as UTF-8, since the last case is one character of two bytes; as Latin-1 it would be
        // two other characters and no longer test a foreign digit.
        EXPECT_EQ(TNumberField::parse(QString::fromUtf8(c.text), c.min, c.max), c.value) << c.text;
        EXPECT_EQ(TNumberField::isInteger(QString::fromUtf8(c.text)), c.integer) << c.text;
    }
    EXPECT_EQ(TNumberField::rangeMessage(0, 65535), "Enter a number from 0 to 65535.");
}

TEST(NumberField, DecimalNumbersAreShownAndReadInTheUsersLocale)
{
    for (const char* name : {"en_US", "de_DE", "fr_FR"}) {
        // Holds for one round of the loop; QLocale() below then gives the decimal point of this
        // locale.
        LocaleGuard guard{QLocale(QString::fromLatin1(name))};
        const QString shown = TNumberField::decimalText(12345.5, 7);
        // No group separator is expected: the German text is "12345,5" and not "12.345,5".
        EXPECT_EQ(shown, QStringLiteral("12345") + QLocale().decimalPoint() + QStringLiteral("5")) << name;
        EXPECT_EQ(TNumberField::parseDecimal(shown), 12345.5) << name;
        // Seven digits give a single-precision value back exactly.
        EXPECT_EQ(float(*TNumberField::parseDecimal(TNumberField::decimalText(0.1f, 7))), 0.1f) << name;
    }
    // Junk, a number too large for a double and "nan" all give no value, so a caller gets only
    // finite numbers from these texts.
    EXPECT_FALSE(TNumberField::parseDecimal("abc"));
    EXPECT_FALSE(TNumberField::parseDecimal("1e999"));
    EXPECT_FALSE(TNumberField::parseDecimal("nan"));
}

}  // namespace
