/*
 * Checks both directions of TValueFormat: a raw register value turned into display or edit text,
 * and typed text turned back into a raw value or refused with a reason. Tables carry the bulk of
 * the cases, while smaller tests fill in what a row has no column for, such as passwords, scaling
 * and text files. Expected texts are literals in the English locale that main sets as default, so
 * the comma test installs a German one through LocaleGuard before it converts anything. Raw values
 * are signed 32-bit throughout, which is why the largest unsigned 32-bit number appears as -1 in
 * the tables.
 */
#include "LocaleGuard.h"

#include "studio/objects/TPhysScaling.h"
#include "studio/objects/TValueFormat.h"
#include "studio/objects/TValueTextCache.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTime>
#include <QFile>
#include <QDir>

#include <gtest/gtest.h>

#include <bit>

namespace {

using V = TValueFormat;

// Rows fill these fields by position, so a field added or moved here shifts the meaning of each
// row in the table below.
struct RenderCase {
    std::uint16_t format;
    int width;
    std::int32_t raw;
    bool online;
    std::int32_t precision;
    // Two independent bits: 1 puts 0x in front and 2 pads with zeroes to the width. At 16 bits,
    // 0x000A gives 0xA with 1 and 000A with 2; at 32 bits, 0x1F gives 0x0000001F with 3.
    std::uint32_t hexFlags;
    const char* expected;
};

// Fields without a column, such as password, phys, textFile and cache, keep their defaults, so
// formats that need them are tested separately further down.
QString rendered(const RenderCase& c)
{
    TValueFormat::Value v;
    v.format = c.format;
    v.width = c.width;
    v.raw = c.raw;
    v.online = c.online;
    v.number.precision = c.precision;
    v.number.hexFlags = c.hexFlags;
    return TValueFormat::render(v);
}

TEST(ValueFormatRender, EveryFormatAndWidth)
{
    // For the fixed formats a missing precision is an error and not a zero: 12345 gives ? with it,
    // just as with 7, but 12345 with precision 0.
    const int np = TNumberFormat::notSet;
    // Signed formats look only at the low bits of the width, so 0xFFFF is -1 at 16 bits and 0x80
    // is -128 at 8. A zero byte is skipped when the high byte comes first (0x41004243 gives ABC)
    // but ends the text when the low byte does (0x41420043 gives C). Times run to 86399999 ms;
    // 86400000 is a full day and turns into question marks. Offline, a 32-bit time shows its
    // pattern and a float shows 0, whatever the raw value is.
    const RenderCase cases[] = {
        {V::unsignedInteger, 16, 0xFFFF, true, np, 2, "65535"},
        {V::unsignedInteger, 8, 255, true, np, 2, "255"},
        {V::unsignedInteger, 32, -1, true, np, 2, "4294967295"},
        {V::unsignedInteger, 16, 0, false, np, 2, "0"},
        {V::signedInteger, 16, 0xFFFF, true, np, 2, "-1"},
        {V::signedInteger, 16, 0x8000, true, np, 2, "-32768"},
        {V::signedInteger, 16, 0x7FFF, true, np, 2, "32767"},
        {V::signedInteger, 8, 0x80, true, np, 2, "-128"},
        {V::signedInteger, 8, 0x7F, true, np, 2, "127"},
        {V::signedInteger, 32, -1, true, np, 2, "-1"},
        {V::signedInteger, 32, 0x7FFFFFFF, true, np, 2, "2147483647"},
        {V::signedInteger, 32, INT32_MIN, true, np, 2, "-2147483648"},
        {V::hexadecimal, 16, 0xFFFF, true, np, 3, "0xFFFF"},
        {V::hexadecimal, 16, 0xFFFF, true, np, 0, "FFFF"},
        {V::hexadecimal, 16, 0xFFFF, true, np, 2, "FFFF"},
        {V::hexadecimal, 16, 0x000A, true, np, 2, "000A"},
        {V::hexadecimal, 16, 0x000A, true, np, 1, "0xA"},
        {V::hexadecimal, 8, 0x0A, true, np, 2, "0A"},
        {V::hexadecimal, 32, 0x1F, true, np, 3, "0x0000001F"},
        {V::hexadecimal, 32, -1, true, np, 0, "FFFFFFFF"},
        {V::floatingPoint, 16, 5, true, np, 2, "NaN"},
        {V::floatingPoint, 8, 5, true, np, 2, "NaN"},
        {V::floatingPoint, 32, 0x3FC00000, true, np, 2, "1.5"},
        {V::floatingPoint, 32, 0x3FC00000, false, np, 2, "0"},
        {V::unsignedFixed, 16, 12345, true, 2, 2, "123.45"},
        {V::unsignedFixed, 16, 12345, true, 0, 2, "12345"},
        {V::unsignedFixed, 16, 12345, true, 7, 2, "?"},
        {V::unsignedFixed, 16, 12345, true, np, 2, "?"},
        {V::unsignedFixed, 32, -1, true, 3, 2, "4294967.295"},
        {V::signedFixed, 16, 65535, true, 1, 2, "-0.1"},
        {V::signedFixed, 8, 0xFF, true, 2, 2, "-0.01"},
        {V::signedFixed, 32, -12345, true, 6, 2, "-0.012345"},
        {V::asciiHighFirst, 16, 0x4142, true, np, 2, "AB"},
        {V::asciiHighFirst, 16, 0x0041, true, np, 2, "A"},
        {V::asciiHighFirst, 16, 0x4142, false, np, 2, "A"},
        {V::asciiHighFirst, 32, 0x41004243, true, np, 2, "ABC"},
        {V::asciiLowFirst, 16, 0x4142, true, np, 2, "BA"},
        {V::asciiLowFirst, 32, 0x41424344, true, np, 2, "DCBA"},
        {V::asciiLowFirst, 32, 0x41420043, true, np, 2, "C"},
        {V::string, 16, 0, true, np, 2, "STRING"},
        {V::stringReversed, 16, 0, true, np, 2, "REV. STRING"},
        {V::stringReversed, 32, 0, true, np, 2, "REV STRING"},
        {V::timeOfDay, 16, 1000, true, np, 2, "hh:mm:ss"},
        {V::timeOfDayMs, 8, 5, true, np, 2, "hh:mm.ss.SSS"},
        {V::timeOfDay, 32, 3723004, false, np, 2, "hh:mm:ss"},
        {V::timeOfDay, 32, 3723004, true, np, 2, "01:02:03"},
        {V::timeOfDayMs, 32, 3723004, true, np, 2, "01:02:03.004"},
        {V::timeOfDayMs, 32, 0, true, np, 2, "00:00:00.000"},
        {V::timeOfDayMs, 32, 86399999, true, np, 2, "23:59:59.999"},
        {V::timeOfDayMs, 32, 86400000, true, np, 2, "??:??:??.???"},
        {V::timeOfDay, 32, -1, true, np, 2, "??:??:??"},
        {15, 16, 0, true, np, 2, "Fmat = 15"},
        {99, 32, 0, true, np, 2, "Fmt = 99"},
    };
    // EXPECT lets the remaining rows run after a failure, and the streamed format, width and raw
    // value tell which row it was.
    for (const RenderCase& c : cases)
        EXPECT_EQ(rendered(c).toStdString(), c.expected)
            << "format " << c.format << " width " << c.width << " raw " << c.raw;
}

// The mask of render grows with the width, four stars at first and eight at 32 bits, while
// editText stays at four stars for the 32-bit value. The first expectation rests on the default
// width and the default format of a Value.
TEST(ValueFormatRender, PasswordHidesOnlineValues)
{
    TValueFormat::Value v;
    v.raw = 42;
    v.password = true;
    v.online = true;
    EXPECT_EQ(TValueFormat::render(v), "****");
    v.width = 32;
    EXPECT_EQ(TValueFormat::render(v), "********");
    EXPECT_EQ(TValueFormat::editText(v), "****");
    // Offline, render shows the plain 42 again, but editText keeps the mask: the two functions
    // treat the online flag differently, and a change to one must not be carried over to the
    // other.
    v.online = false;
    EXPECT_EQ(TValueFormat::render(v), "42");
    EXPECT_EQ(TValueFormat::editText(v), "****");
}

// The expected dates hold only in UTC. Second 0 is midnight on 1 January 1970, and a local zone
// west of Greenwich would move it to the day before.
TEST(ValueFormatRender, UnixTimeInUtcWithLocaleFormats)
{
    // A default-constructed QLocale takes the current default, so the expected texts follow the
    // same regional settings as the code under test and no date layout is written out here.
    const QLocale locale;
    const QString timeFormat = TValueFormat::defaultTimeFormat();
    EXPECT_EQ(TValueFormat::unixTimeText(0),
              locale.toString(QDate(1970, 1, 1), QLocale::ShortFormat) + "  " +
                  QTime(0, 0).toString(timeFormat));
    // The largest signed 32-bit second falls on 19 January 2038 at 03:14:07. Date and time are
    // joined by two spaces.
    EXPECT_EQ(TValueFormat::unixTimeText(0x7FFFFFFF),
              locale.toString(QDate(2038, 1, 19), QLocale::ShortFormat) + "  " +
                  QTime(3, 14, 7).toString(timeFormat));
    // Taken as unsigned: past 2038.
    EXPECT_TRUE(TValueFormat::unixTimeText(0xFFFFFFFFu).contains(
        locale.toString(QDate(2106, 2, 7), QLocale::ShortFormat)));
    // The comparison with 3:14:07 above relies on this: with a time format that has no seconds,
    // both sides would drop the seven seconds and still match.
    EXPECT_TRUE(timeFormat.contains("ss"));
}

TEST(ValueFormatRender, FloatKinds)
{
    struct Case {
        float value;
        std::int32_t kind;
        // What it counts depends on the kind: significant digits for general (123456 with 3 gives
        // 1.23E5), digits after the point for exponent, fixed and number (1.5 with 3 gives
        // 1.500E+00). With no kind set it has no effect on 1.5.
        std::int32_t precision;
        const char* expected;
    };
    // General writes its exponent bare, as in 1E-5, while the exponent kind gives a sign and at
    // least two digits, as in 1.500E+00. Fixed leaves plain notation for a value as large as 1e20
    // and then ignores its precision of 2. The values used for the rounding rows, such as 2.5,
    // 0.125 and 2.25, are exact in binary, so they are real ties; rounding to even would give 2,
    // 0.12 and 2.2.
    const Case cases[] = {
        {1.5f, TNumberFormat::notSet, 2, "1.5"},
        {123456789.0f, TNumberFormat::notSet, TNumberFormat::notSet, "1.234568E8"},
        {1.5e20f, TNumberFormat::general, 6, "1.5E20"},
        {1e-5f, TNumberFormat::general, 6, "1E-5"},
        {0.0001f, TNumberFormat::general, 6, "0.0001"},
        {-2.5f, TNumberFormat::general, TNumberFormat::notSet, "-2.5"},
        {123456.0f, TNumberFormat::general, 3, "1.23E5"},
        {1.5f, TNumberFormat::exponent, 3, "1.500E+00"},
        {-0.00015f, TNumberFormat::exponent, 2, "-1.50E-04"},
        {2.0f / 3.0f, TNumberFormat::fixed, 2, "0.67"},
        {-1.0f, TNumberFormat::fixed, 0, "-1"},
        {1e20f, TNumberFormat::fixed, 2, "1.00000002004087734E20"},
        {1234567.0f, TNumberFormat::number, 1, "1,234,567.0"},
        // Exact halves round away from zero, not to even.
        {2.5f, TNumberFormat::fixed, 0, "3"},
        {-2.5f, TNumberFormat::fixed, 0, "-3"},
        {0.125f, TNumberFormat::fixed, 2, "0.13"},
        {4.5f, TNumberFormat::number, 0, "5"},
        {0.5f, TNumberFormat::fixed, 0, "1"},
        {2.4f, TNumberFormat::fixed, 0, "2"},
        {2.25f, TNumberFormat::general, 2, "2.3"},
        {1.5f, TNumberFormat::exponent, 0, "2E+00"},
    };
    for (const Case& c : cases) {
        // A new format for each row, so no setting of one row can reach the next.
        TNumberFormat f;
        f.floatKind = c.kind;
        f.precision = c.precision;
        EXPECT_EQ(TValueFormat::floatText(c.value, f).toStdString(), c.expected)
            << c.value << " kind " << c.kind;
    }
    // The expected text comes from QLocale itself, because the symbol and its place belong to the
    // locale. Passing no symbol there asks for the locale's own.
    TNumberFormat currency;
    currency.floatKind = TNumberFormat::currency;
    currency.precision = 2;
    EXPECT_EQ(TValueFormat::floatText(3.5f, currency), QLocale().toCurrencyString(3.5, QString(), 2));
}

TEST(ValueFormatRender, CommaLocale)
{
    // Has to stand before the first conversion and keep its name: an unnamed guard would be
    // destroyed at the end of this statement.
    LocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
    TValueFormat::Value v;
    v.format = V::unsignedFixed;
    v.raw = 12345;
    v.number.precision = 2;
    EXPECT_EQ(TValueFormat::render(v), "123,45");
    TNumberFormat f;
    EXPECT_EQ(TValueFormat::floatText(1.5f, f), "1,5");
    f.floatKind = TNumberFormat::number;
    f.precision = 1;
    EXPECT_EQ(TValueFormat::floatText(1234567.0f, f), "1.234.567,0");
    // For a 32-bit float, the accepted value holds the bit pattern of the number and not a rounded
    // integer, hence the bit_cast back. The ASSERT in between stops the test when there is no
    // accepted value to look at.
    auto p = TValueFormat::entry("1,5", V::floatingPoint, 32, f, nullptr, {}, nullptr);
    ASSERT_TRUE(p.accepted);
    EXPECT_EQ(std::bit_cast<float>(p.value), 1.5f);
    // Another locale's decimal point is refused, not read as something else.
    EXPECT_FALSE(TValueFormat::entry("1.5", V::floatingPoint, 32, f, nullptr, {}, nullptr).accepted);
    // The range in the refusal is written in the current locale too: 65535 with two decimals reads
    // 655,35 here, although the text was typed with a point.
    TNumberFormat two;
    two.precision = 2;
    EXPECT_TRUE(TValueFormat::entry("655.36", V::unsignedFixed, 16, two, nullptr, {}, nullptr)
                    .refusal.contains("from 0,00 to 655,35"));
}

// Pins the places where the edit text departs from the display text: Nan instead of NaN, a real
// time at 16 bits instead of a pattern, Fmat at 32 bits instead of Fmt, and a scaled value without
// its unit.
TEST(ValueFormatEditText, DiffersFromRender)
{
    TValueFormat::Value v;
    v.width = 16;
    v.format = V::floatingPoint;
    EXPECT_EQ(TValueFormat::editText(v), "Nan");
    v.format = V::timeOfDayMs;
    // 3723 is taken as milliseconds, so it is 3 seconds and 723 ms.
    v.raw = 3723;
    EXPECT_EQ(TValueFormat::editText(v), "00:00:03.723");
    v.format = V::asciiHighFirst;
    v.raw = 0x4142;
    EXPECT_EQ(TValueFormat::editText(v), "AB");
    v.format = V::asciiLowFirst;
    EXPECT_EQ(TValueFormat::editText(v), "BA");
    // The upper byte is zero now and must not show up as a second character.
    v.raw = 0x41;
    EXPECT_EQ(TValueFormat::editText(v), "A");
    v.format = V::string;
    // For strings, the edit text comes from currentText and not from raw, which still holds 0x41
    // from the step before.
    v.currentText = "abc";
    EXPECT_EQ(TValueFormat::editText(v), "abc");
    v.format = 77;
    v.width = 32;
    EXPECT_EQ(TValueFormat::editText(v), "Fmat = 77");
    // The Value keeps only a pointer to the scaling, so phys must outlive the last two calls. With
    // the default range of 0 to 100 spread over 0 to 65535, raw 32768 is 50.0008, shown as 50.
    TPhysScaling phys;
    phys.unit = "%";
    v.phys = &phys;
    v.format = V::phys;
    v.raw = 32768;
    EXPECT_EQ(TValueFormat::editText(v), "50");
    EXPECT_EQ(TValueFormat::render(v), "50 %");
}

// The third argument counts only for the text format, which shows the file in brackets, and the
// fourth only for the two string formats, where it is the length. The 16-bit time with
// milliseconds has an empty name, although edit text and entry handle that width.
TEST(ValueFormatName, Texts)
{
    EXPECT_EQ(TValueFormat::formatName(V::unsignedInteger, 8, {}, 0), "Unsigned 8-bit");
    EXPECT_EQ(TValueFormat::formatName(V::phys, 32, {}, 0), "PHYS (32-bit)");
    EXPECT_EQ(TValueFormat::formatName(V::text, 16, "larmtext.txt", 0), "Text [larmtext.txt]");
    EXPECT_EQ(TValueFormat::formatName(V::asciiLowFirst, 16, {}, 0), "ASCII reverse 16-bit");
    EXPECT_EQ(TValueFormat::formatName(V::string, 16, {}, 12), "STRING[12]");
    EXPECT_EQ(TValueFormat::formatName(V::stringReversed, 16, {}, 4), "STRING[4] (reverse)");
    EXPECT_EQ(TValueFormat::formatName(V::timeOfDay, 32, {}, 0), "Time of day w/o ms");
    EXPECT_EQ(TValueFormat::formatName(V::timeOfDayMs, 16, {}, 0), "");
    EXPECT_EQ(TValueFormat::formatName(V::signedFixed, 8, {}, 0), "Signed fixed decimal (8-bit)");
    EXPECT_EQ(TValueFormat::formatName(V::unixTime, 32, {}, 0), "Unix time");
}

struct EntryCase {
    const char* text;
    std::uint16_t format;
    int width;
    std::int32_t precision;
    // Holds the result as a signed 32-bit number, so 4294967295 and, with two decimals,
    // 42949672.95 both appear as -1. Narrower values are not brought to one sign: $FFFF in a
    // signed 16-bit format stays 65535, while -$8000 gives -32768.
    std::int32_t value;       // what is written when accepted
    const char* refusedWith;  // a part of the refusal; nullptr when accepted
};

// Fills the precision column for formats that do not use it. The one fixed decimal row that has it
// expects the same refusal as precision 7.
constexpr std::int32_t precisionNotSet = -1;

TEST(ValueFormatEntry, TypedTextsAreWrittenOrRefusedNamingTheRange)
{
    // Leading spaces and a plus sign are accepted, a trailing space is not. Surplus decimals are
    // cut and not rounded, so 1.99 with one decimal gives 19. In times, missing parts are zero:
    // 7:5 is 7 h 5 min, or 25200000 + 300000 = 25500000 ms. The digits after the point count
    // milliseconds, so .5 adds 5. A 16-bit time ends at 65535 ms, which is 00:01:05.535. Empty
    // text gives time 0 but is refused for a whole number.
    const EntryCase cases[] = {
        // Whole numbers: nothing outside the format's range is cut to its low bits.
        {"70000", V::unsignedInteger, 16, precisionNotSet, 0, "70000 is out of range.\r\nEnter a whole number from 0 to 65535."},
        {"65535", V::unsignedInteger, 16, precisionNotSet, 65535, nullptr},
        {"-1", V::unsignedInteger, 16, precisionNotSet, 0, "from 0 to 65535"},
        {"256", V::unsignedInteger, 8, precisionNotSet, 0, "from 0 to 255"},
        {"4294967295", V::unsignedInteger, 32, precisionNotSet, -1, nullptr},
        {"4294967296", V::unsignedInteger, 32, precisionNotSet, 0, "from 0 to 4294967295"},
        {"-1", V::unsignedInteger, 32, precisionNotSet, 0, "from 0 to 4294967295"},
        {"-129", V::signedInteger, 8, precisionNotSet, 0, "from -128 to 127"},
        {"32768", V::signedInteger, 16, precisionNotSet, 0, "from -32768 to 32767"},
        {"  +12", V::signedInteger, 16, precisionNotSet, 12, nullptr},
        {"2147483647", V::signedInteger, 32, precisionNotSet, INT32_MAX, nullptr},
        {"-2147483648", V::signedInteger, 32, precisionNotSet, INT32_MIN, nullptr},
        {"2147483648", V::signedInteger, 32, precisionNotSet, 0, "from -2147483648 to 2147483647"},
        {"1234567890123456789012345678901234567890", V::signedInteger, 32, precisionNotSet, 0, "is out of range"},
        // "$" gives the variable's bits, also of a signed one.
        {"$FF", V::unsignedInteger, 16, precisionNotSet, 255, nullptr},
        {"$FFFF", V::signedInteger, 16, precisionNotSet, 0xFFFF, nullptr},
        {"$FFFFFFFF", V::signedInteger, 32, precisionNotSet, -1, nullptr},
        {"-$8000", V::signedInteger, 16, precisionNotSet, -32768, nullptr},
        {"$10000", V::unsignedInteger, 16, precisionNotSet, 0, "from 0 to 65535"},
        {"$", V::signedInteger, 32, precisionNotSet, 0, "\"$\" is not valid here."},
        {"12 ", V::signedInteger, 16, precisionNotSet, 0, "is not valid here"},
        {"1,5", V::unsignedInteger, 16, precisionNotSet, 0, "is not valid here"},
        {"", V::signedInteger, 16, precisionNotSet, 0, "Nothing was entered.\r\nEnter a whole number"},
        // Float below 32 bits is a whole number in either reading of the register.
        {"65535", V::floatingPoint, 16, precisionNotSet, 65535, nullptr},
        {"-32768", V::floatingPoint, 16, precisionNotSet, -32768, nullptr},
        {"65536", V::floatingPoint, 16, precisionNotSet, 0, "from -32768 to 65535"},
        {"abc", V::floatingPoint, 32, precisionNotSet, 0, "is not valid here"},
        {"1e39", V::floatingPoint, 32, precisionNotSet, 0, "1e39 is out of range.\r\nEnter a number from -3.402823E38 to 3.402823E38."},
        // Hexadecimal, in the object's notation (leading zeroes, the default).
        {"0x0x1F", V::hexadecimal, 16, precisionNotSet, 31, nullptr},
        {"ffff", V::hexadecimal, 16, precisionNotSet, 0xFFFF, nullptr},
        {"1FFFF", V::hexadecimal, 16, precisionNotSet, 0, "a hexadecimal number from 0000 to FFFF"},
        {"100", V::hexadecimal, 8, precisionNotSet, 0, "from 00 to FF"},
        {"FFFFFFFF", V::hexadecimal, 32, precisionNotSet, -1, nullptr},
        {"100000000", V::hexadecimal, 32, precisionNotSet, 0, "from 00000000 to FFFFFFFF"},
        {"1G", V::hexadecimal, 16, precisionNotSet, 0, "is not valid here"},
        {"0x", V::hexadecimal, 16, precisionNotSet, 0, "is not valid here"},
        // Fixed decimals, with their decimals.
        {"123.45", V::unsignedFixed, 16, 2, 12345, nullptr},
        {"655.35", V::unsignedFixed, 16, 2, 65535, nullptr},
        {"655.36", V::unsignedFixed, 16, 2, 0, "a number from 0.00 to 655.35"},
        {"-0.1", V::unsignedFixed, 16, 1, 0, "from 0.0 to 6553.5"},
        {"1.99", V::unsignedFixed, 16, 1, 19, nullptr},
        {"-12.8", V::signedFixed, 8, 1, -128, nullptr},
        {"-12.9", V::signedFixed, 8, 1, 0, "from -12.8 to 12.7"},
        {"3276.8", V::signedFixed, 16, 1, 0, "from -3276.8 to 3276.7"},
        {"42949672.95", V::unsignedFixed, 32, 2, -1, nullptr},
        {"-0.01", V::unsignedFixed, 32, 2, 0, "from 0.00 to 42949672.95"},
        {"-214748.3648", V::signedFixed, 32, 4, INT32_MIN, nullptr},
        {"214748.3648", V::signedFixed, 32, 4, 0, "from -214748.3648 to 214748.3647"},
        {"1", V::unsignedFixed, 16, 7, 0, "no precision from 0 to 6"},
        {"1", V::unsignedFixed, 16, precisionNotSet, 0, "no precision from 0 to 6"},
        // Times of day, within what the width holds.
        {"7:5", V::timeOfDay, 32, precisionNotSet, 25500000, nullptr},
        {"12:00:00.5", V::timeOfDayMs, 32, precisionNotSet, 43200005, nullptr},
        {"", V::timeOfDay, 32, precisionNotSet, 0, nullptr},
        {"24:00:00", V::timeOfDay, 32, precisionNotSet, 0, "a time of day from 00:00:00 to 23:59:59.999"},
        {"12:00:00.1000", V::timeOfDayMs, 32, precisionNotSet, 0, "is not valid here"},
        {"00:01:05.535", V::timeOfDayMs, 16, precisionNotSet, 65535, nullptr},
        {"00:01:06", V::timeOfDayMs, 16, precisionNotSet, 0, "from 00:00:00 to 00:01:05.535"},
        // Characters.
        {"AB", V::asciiHighFirst, 16, precisionNotSet, 0x4142, nullptr},
        {"AB", V::asciiLowFirst, 16, precisionNotSet, 0x4241, nullptr},
        {"ABC", V::asciiHighFirst, 16, precisionNotSet, 0, "Enter one or two characters."},
        {"AB", V::asciiHighFirst, 8, precisionNotSet, 0, "Enter one character."},
        // Formats without an entry.
        {"1.5", V::string, 16, precisionNotSet, 0, "cannot be entered"},
        {"1", V::unixTime, 32, precisionNotSet, 0, "cannot be entered"},
    };
    for (const EntryCase& c : cases) {
        TNumberFormat f;
        f.precision = c.precision;
        // No scaling, text file or cache is passed, so the phys and text formats cannot be tested
        // by a row of this table.
        const auto e = TValueFormat::entry(c.text, c.format, c.width, f, nullptr, {}, nullptr);
        const std::string name = std::string("\"") + c.text + "\" format " + std::to_string(c.format) + " width " +
                                 std::to_string(c.width);
        // A null refusedWith selects the accepting branch. For refused rows the value column is
        // only a filler and is not compared.
        if (!c.refusedWith) {
            EXPECT_TRUE(e.accepted) << name << ": " << e.refusal.toStdString();
            EXPECT_EQ(e.value, c.value) << name;
        } else {
            EXPECT_FALSE(e.accepted) << name;
            EXPECT_TRUE(e.refusal.contains(QString::fromUtf8(c.refusedWith)))
                << name << ": " << e.refusal.toStdString();
        }
    }
}

// The range follows the object's own hexadecimal flags: with the prefix alone the lower end is 0x0
// and not 0x0000. The typed 10000 is read as hexadecimal, 65536, which is one more than 16 bits
// hold.
TEST(ValueFormatEntry, HexadecimalRangeInTheObjectsNotation)
{
    TNumberFormat f;
    f.hexFlags = TNumberFormat::hexPrefix;
    EXPECT_TRUE(TValueFormat::entry("10000", V::hexadecimal, 16, f, nullptr, {}, nullptr)
                    .refusal.endsWith("from 0x0 to 0xFFFF."));
}

// -2.5 is -1.25 times 2: sign bit 1, exponent 128, fraction 0x200000, together 0xC0200000. The
// cast to unsigned is needed because the sign bit makes the stored value negative.
TEST(ValueFormatEntry, FloatGivesSinglePrecisionBits)
{
    auto p = TValueFormat::entry("-2.5", V::floatingPoint, 32, {}, nullptr, {}, nullptr);
    ASSERT_TRUE(p.accepted);
    EXPECT_TRUE(p.isFloat);
    EXPECT_EQ(static_cast<std::uint32_t>(p.value), 0xC0200000u);
}

TEST(ValueFormatEntry, PhysValuesStayInsideTheirRegisterForm)
{
    TPhysScaling phys;  // 0 to 100, unsigned form
    // Captures phys by reference, so the calls below see each change made to it in between.
    auto entry = [&](const char* text) { return TValueFormat::entry(text, V::phys, 16, {}, &phys, {}, nullptr); };
    EXPECT_EQ(entry("100").value, 65535);
    EXPECT_EQ(entry("101").refusal, "101 is out of range.\r\nEnter a number from 0 to 100.");
    EXPECT_TRUE(entry("x").refusal.startsWith("\"x\" is not valid here."));
    // With one decimal, the scale is ten steps per unit, so the maximum of 6553 lands on 65530 and
    // not on 65535. The 6553.5 refused below would still fit the register at that scale; it is the
    // maximum that stops it.
    phys.maximum = 6553;
    phys.decimals = 1;
    EXPECT_EQ(entry("6553").value, 65530);
    EXPECT_TRUE(entry("6553.5").refusal.contains("from 0.0 to 6553.0"));
    // Two's complement around a middle of 50: the top of the range scales to 32768.
    phys = TPhysScaling();
    phys.twosComplement = true;
    phys.minimum = -100;
    phys.maximum = 200;
    // The span of 300 covers 65536 steps, so 150 below the middle is -32768, the lowest signed
    // 16-bit value. The same distance above would need 32768, one more than the highest, so the
    // range's own maximum is refused.
    EXPECT_TRUE(entry("-100").accepted);
    EXPECT_EQ(entry("-100").value, -32768);
    EXPECT_FALSE(entry("200").accepted);
}

// The argument is a number and not a bit pattern: -1 does not fit 16 unsigned bits, nor 128 eight
// signed ones, although both could be stored as bits of that width.
TEST(ValueFormatEntry, IntegerFitsForPositions)
{
    EXPECT_TRUE(TValueFormat::fitsInteger(65535, V::unsignedInteger, 16));
    EXPECT_FALSE(TValueFormat::fitsInteger(-1, V::unsignedInteger, 16));
    EXPECT_FALSE(TValueFormat::fitsInteger(128, V::signedInteger, 8));
    EXPECT_TRUE(TValueFormat::fitsInteger(-128, V::signedInteger, 8));
}

TEST(ValueFormatText, LooksUpTheCacheBothWays)
{
    // The directory and its file are removed when dir goes out of scope, so it has to outlive the
    // lookups below.
    QTemporaryDir dir;
    const QString file = dir.filePath("larm.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1 Open\n2 Closed\n");
    // Writes are buffered, so the file must be closed before the cache reads it by name.
    f.close();
    TValueTextCache cache;
    TValueFormat::Value v;
    v.format = V::text;
    v.cache = &cache;
    v.textFile = file;
    v.defaultText = "???";
    v.raw = 2;
    EXPECT_EQ(TValueFormat::render(v), "Closed");
    // No line of the file starts with 3, so the default text is shown.
    v.raw = 3;
    EXPECT_EQ(TValueFormat::render(v), "???");
    auto p = TValueFormat::entry("Open", V::text, 16, {}, nullptr, file, &cache);
    EXPECT_TRUE(p.accepted);
    EXPECT_EQ(p.value, 1);
    // The search from text to number respects case: Open gives 1, open is refused, and the refusal
    // names the file.
    EXPECT_EQ(TValueFormat::entry("open", V::text, 16, {}, nullptr, file, &cache).refusal,
              "\"open\" is not valid here.\r\nEnter one of the texts of " + file + ".");
}

}  // namespace
