/*
 * Checks how TValueFormat turns a raw integer into display text, edit text and a format name, and
 * how typed text is parsed back. The larger tests walk tables of cases, build a Value or
 * TNumberFormat from each row and compare the outcome. Format, width, online state and number
 * settings together decide which text a raw value gets; a scaling and a text cache come in through
 * pointers to objects the test keeps alive. Many expected texts rely on the default locale, which
 * one test swaps for a German one through LocaleGuard.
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

// One row of the table below. raw holds the bits as stored, so format and width decide whether
// 0xFFFF reads as 65535 or -1. In hexFlags, bit 0 adds the 0x prefix and bit 1 pads with zeros to
// the full width: 0x000A in 16 bits gives 0xA with 1 and 000A with 2, and 0x1F in 32 bits gives
// 0x0000001F with 3.
struct RenderCase {
    std::uint16_t format;
    int width;
    std::int32_t raw;
    bool online;
    std::int32_t precision;
    std::uint32_t hexFlags;
    const char* expected;
};

// Leaves the Value fields that the table does not list at their defaults, so these cases run
// without a password, scaling or text file.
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
    // The fixed formats cannot do without a precision: 12345 gives 123.45 with 2, while notSet and
    // 7 both give a question mark.
    const int np = TNumberFormat::notSet;
    // Signed formats take the sign from the top bit of the width, so 0x80 is -128 in 8 bits. With
    // the high byte first, zero bytes are skipped, and 0x41004243 gives ABC; with the low byte
    // first, a zero ends the text, and 0x41420043 gives C. Time of day counts milliseconds:
    // 3723004 is 3600000 + 120000 + 3000 + 4, or 01:02:03.004, and 86400000 is a full day and too
    // large. Time formats need 32 bits and an online value; otherwise their pattern is shown. An
    // unknown format shows its number, worded differently for 16 and 32 bits.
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
    for (const RenderCase& c : cases)
        EXPECT_EQ(rendered(c).toStdString(), c.expected)
            << "format " << c.format << " width " << c.width << " raw " << c.raw;
}

TEST(ValueFormatRender, PasswordHidesOnlineValues)
{
    TValueFormat::Value v;
    v.raw = 42;
    v.password = true;
    v.online = true;
    // The length of the mask follows the width, not the digits: 42 gives four stars here and eight
    // at 32 bits.
    EXPECT_EQ(TValueFormat::render(v), "****");
    v.width = 32;
    EXPECT_EQ(TValueFormat::render(v), "********");
    EXPECT_EQ(TValueFormat::editText(v), "****");
    v.online = false;
    // Offline, render shows the raw number, while the edit text stays masked.
    EXPECT_EQ(TValueFormat::render(v), "42");
    EXPECT_EQ(TValueFormat::editText(v), "****");
}

TEST(ValueFormatRender, UnixTimeInUtcWithLocaleFormats)
{
    // Dates follow the locale's short format, so the expected texts are built with the same locale
    // instead of being written out.
    const QLocale locale;
    const QString timeFormat = TValueFormat::defaultTimeFormat();
    EXPECT_EQ(TValueFormat::unixTimeText(0),
              locale.toString(QDate(1970, 1, 1), QLocale::ShortFormat) + "  " +
                  QTime(0, 0).toString(timeFormat));
    // The largest signed 32-bit count of seconds falls at 03:14:07 on 19 January 2038. An offset
    // for local time would shift the clock in this check and the one above.
    EXPECT_EQ(TValueFormat::unixTimeText(0x7FFFFFFF),
              locale.toString(QDate(2038, 1, 19), QLocale::ShortFormat) + "  " +
                  QTime(3, 14, 7).toString(timeFormat));
    // Taken as unsigned: past 2038.
    EXPECT_TRUE(TValueFormat::unixTimeText(0xFFFFFFFFu).contains(
        locale.toString(QDate(2106, 2, 7), QLocale::ShortFormat)));
    EXPECT_TRUE(timeFormat.contains("ss"));
}

TEST(ValueFormatRender, FloatKinds)
{
    struct Case {
        float value;
        std::int32_t kind;
        std::int32_t precision;
        const char* expected;
    };
    // With general, precision counts significant digits: 123456 with 3 gives 1.23E5. With neither
    // kind nor precision, 123456789 is rounded to seven digits. 0.0001 stays plain, 1E-5 does not.
    // exponent and fixed count decimals, and exponent writes at least two exponent digits. 1e20f
    // is really 100000002004087734272, too long for fixed, which falls back to an exponent with 18
    // significant digits. The halves are exact in binary, so the rounding rule alone decides them:
    // 0.125 gives 0.13 where rounding to even would give 0.12.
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
        TNumberFormat f;
        f.floatKind = c.kind;
        f.precision = c.precision;
        EXPECT_EQ(TValueFormat::floatText(c.value, f).toStdString(), c.expected)
            << c.value << " kind " << c.kind;
    }
    TNumberFormat currency;
    currency.floatKind = TNumberFormat::currency;
    currency.precision = 2;
    // Currency texts vary with the locale data, so QLocale supplies the expected one.
    EXPECT_EQ(TValueFormat::floatText(3.5f, currency), QLocale().toCurrencyString(3.5, QString(), 2));
}

TEST(ValueFormatRender, CommaLocale)
{
    // Has to come before the first call, because the texts are formed with the locale that is the
    // default at that moment.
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
    // A float needs no scaling, text file or cache, so those arguments stay empty. The comma is
    // read as the decimal sign.
    auto p = TValueFormat::parse("1,5", V::floatingPoint, 32, f, nullptr, {}, nullptr);
    ASSERT_EQ(p.status, TValueFormat::Parsed::valid);
    // value carries the bit pattern of the float, so it has to be reinterpreted, not converted.
    EXPECT_EQ(std::bit_cast<float>(p.value), 1.5f);
}

TEST(ValueFormatEditText, DiffersFromRender)
{
    TValueFormat::Value v;
    v.width = 16;
    v.format = V::floatingPoint;
    // The edit text spells it Nan where render gives NaN.
    EXPECT_EQ(TValueFormat::editText(v), "Nan");
    v.format = V::timeOfDayMs;
    v.raw = 3723;
    // Below 32 bits render shows a pattern for time formats, but the edit text formats the number:
    // 3723 ms is 3 s and 723 ms.
    EXPECT_EQ(TValueFormat::editText(v), "00:00:03.723");
    v.format = V::asciiHighFirst;
    v.raw = 0x4142;
    EXPECT_EQ(TValueFormat::editText(v), "AB");
    v.format = V::asciiLowFirst;
    EXPECT_EQ(TValueFormat::editText(v), "BA");
    v.raw = 0x41;
    EXPECT_EQ(TValueFormat::editText(v), "A");
    v.format = V::string;
    v.currentText = "abc";
    // String formats take the edit text from currentText, not from raw, which still holds 0x41.
    EXPECT_EQ(TValueFormat::editText(v), "abc");
    v.format = 77;
    v.width = 32;
    // At 32 bits render words this as Fmt, the edit text as Fmat.
    EXPECT_EQ(TValueFormat::editText(v), "Fmat = 77");
    TPhysScaling phys;
    phys.unit = "%";
    // The Value stores just the pointer, so phys has to outlive the calls below.
    v.phys = &phys;
    v.format = V::phys;
    v.raw = 32768;
    // The unit stays out of the edit text; render adds it.
    EXPECT_EQ(TValueFormat::editText(v), "50");
    EXPECT_EQ(TValueFormat::render(v), "50 %");
}

TEST(ValueFormatName, Texts)
{
    EXPECT_EQ(TValueFormat::formatName(V::unsignedInteger, 8, {}, 0), "Unsigned 8-bit");
    EXPECT_EQ(TValueFormat::formatName(V::phys, 32, {}, 0), "PHYS (32-bit)");
    // The third argument is the text file and the last one the string length. They appear in the
    // names of text and string formats.
    EXPECT_EQ(TValueFormat::formatName(V::text, 16, "larmtext.txt", 0), "Text [larmtext.txt]");
    EXPECT_EQ(TValueFormat::formatName(V::asciiLowFirst, 16, {}, 0), "ASCII reverse 16-bit");
    EXPECT_EQ(TValueFormat::formatName(V::string, 16, {}, 12), "STRING[12]");
    EXPECT_EQ(TValueFormat::formatName(V::stringReversed, 16, {}, 4), "STRING[4] (reverse)");
    EXPECT_EQ(TValueFormat::formatName(V::timeOfDay, 32, {}, 0), "Time of day w/o ms");
    // Time of day needs 32 bits, so at 16 this format has no name.
    EXPECT_EQ(TValueFormat::formatName(V::timeOfDayMs, 16, {}, 0), "");
    EXPECT_EQ(TValueFormat::formatName(V::signedFixed, 8, {}, 0), "Signed fixed decimal (8-bit)");
    EXPECT_EQ(TValueFormat::formatName(V::unixTime, 32, {}, 0), "Unix time");
}

// One typed text with its expected outcome. value is compared only when status is valid, so the 0
// in the other rows means nothing.
struct ParseCase {
    const char* text;
    std::uint16_t format;
    int width;
    std::int32_t precision;
    TValueFormat::Parsed::Status status;
    std::int32_t value;
};

// Covers refusals as well as values. Hexadecimal strips repeated 0x prefixes but needs a digit
// after them, ASCII takes one or two characters at 16 bits, and string and unixTime refuse typed
// text. floatingPoint at 16 bits is read as an integer, so 7 gives 7 and not the bits of 7.0. 1e39
// is past the largest float.
TEST(ValueFormatParse, TypedTexts)
{
    using P = TValueFormat::Parsed;
    // Time parts left out count as 0, so 7 is 7 x 3600000 and an empty text is 0; digits after the
    // point are whole milliseconds, so .5 adds 5, not 500. Integers accept leading blanks, a plus
    // and $ for hexadecimal, but no blank after the digits. Decimals must fit a signed 32-bit
    // integer, even for the unsigned format, while $FFFFFFFF wraps to -1. Fixed formats scale and
    // drop surplus digits: 1.99 with one decimal is 19, and 655.36 becomes 65536, past 16 bits. A
    // signed 32-bit overflow reports outOfRange, the narrower ones invalid.
    const ParseCase cases[] = {
        {"0x0x1F", V::hexadecimal, 16, -1, P::valid, 31},
        {"ffff", V::hexadecimal, 16, -1, P::valid, 0xFFFF},
        {"FFFFFFFF", V::hexadecimal, 32, -1, P::valid, -1},
        {"100000000", V::hexadecimal, 32, -1, P::invalid, 0},
        {"1G", V::hexadecimal, 16, -1, P::invalid, 0},
        {"G1", V::hexadecimal, 16, -1, P::invalid, 0},
        {"", V::hexadecimal, 16, -1, P::invalid, 0},
        {"0x", V::hexadecimal, 16, -1, P::invalid, 0},
        {"24:00:00", V::timeOfDay, 32, -1, P::invalid, 0},
        {"7", V::timeOfDay, 32, -1, P::valid, 25200000},
        {"7:5", V::timeOfDay, 32, -1, P::valid, 25500000},
        {"12:00:00.5", V::timeOfDayMs, 32, -1, P::valid, 43200005},
        {"23:59:59.999", V::timeOfDayMs, 32, -1, P::valid, 86399999},
        {"", V::timeOfDay, 32, -1, P::valid, 0},
        {"12:60", V::timeOfDay, 32, -1, P::invalid, 0},
        {"12:00:00.1000", V::timeOfDayMs, 32, -1, P::invalid, 0},
        {"x", V::timeOfDay, 32, -1, P::invalid, 0},
        {"$FF", V::unsignedInteger, 16, -1, P::valid, 255},
        {"  +12", V::signedInteger, 16, -1, P::valid, 12},
        {"4294967295", V::unsignedInteger, 32, -1, P::invalid, 0},
        {"2147483647", V::signedInteger, 32, -1, P::valid, 0x7FFFFFFF},
        {"-2147483648", V::signedInteger, 32, -1, P::valid, INT32_MIN},
        {"-1", V::unsignedInteger, 32, -1, P::valid, -1},
        {"-1", V::unsignedInteger, 16, -1, P::valid, -1},
        {"$FFFFFFFF", V::signedInteger, 32, -1, P::valid, -1},
        {"$123456789", V::signedInteger, 32, -1, P::invalid, 0},
        {"$", V::signedInteger, 32, -1, P::invalid, 0},
        {"12 ", V::signedInteger, 16, -1, P::invalid, 0},
        {"", V::signedInteger, 16, -1, P::invalid, 0},
        {"7", V::floatingPoint, 16, -1, P::valid, 7},
        {"A", V::asciiHighFirst, 16, -1, P::valid, 65},
        {"AB", V::asciiHighFirst, 16, -1, P::valid, 0x4142},
        {"AB", V::asciiLowFirst, 16, -1, P::valid, 0x4241},
        {"ABC", V::asciiHighFirst, 16, -1, P::invalid, 0},
        {"", V::asciiLowFirst, 16, -1, P::invalid, 0},
        {"123.45", V::unsignedFixed, 16, 2, P::valid, 12345},
        {"655.35", V::unsignedFixed, 16, 2, P::valid, 65535},
        {"655.36", V::unsignedFixed, 16, 2, P::invalid, 0},
        {"-0.1", V::unsignedFixed, 16, 1, P::invalid, 0},
        {"-12.8", V::signedFixed, 8, 1, P::valid, -128},
        {"-12.9", V::signedFixed, 8, 1, P::invalid, 0},
        {"-3276.8", V::signedFixed, 16, 1, P::valid, -32768},
        {"25.5", V::unsignedFixed, 8, 1, P::valid, 255},
        {"1.99", V::unsignedFixed, 16, 1, P::valid, 19},
        {"1", V::unsignedFixed, 16, 7, P::invalid, 0},
        {"1", V::unsignedFixed, 16, -1, P::invalid, 0},
        {"-214748.3648", V::signedFixed, 32, 4, P::valid, INT32_MIN},
        {"214748.3648", V::signedFixed, 32, 4, P::outOfRange, 0},
        {"x", V::signedFixed, 32, 4, P::invalid, 0},
        {"1.5", V::string, 16, -1, P::invalid, 0},
        {"1", V::unixTime, 32, -1, P::invalid, 0},
        {"abc", V::floatingPoint, 32, -1, P::invalid, 0},
        {"1e39", V::floatingPoint, 32, -1, P::invalid, 0},
    };
    for (const ParseCase& c : cases) {
        TNumberFormat f;
        f.precision = c.precision;
        auto p = TValueFormat::parse(c.text, c.format, c.width, f, nullptr, {}, nullptr);
        EXPECT_EQ(p.status, c.status) << '"' << c.text << "\" format " << c.format;
        if (c.status == P::valid) {
            EXPECT_EQ(p.value, c.value) << '"' << c.text << "\" format " << c.format;
        }
    }
}

TEST(ValueFormatParse, FloatGivesSinglePrecisionBits)
{
    auto p = TValueFormat::parse("-2.5", V::floatingPoint, 32, {}, nullptr, {}, nullptr);
    ASSERT_EQ(p.status, TValueFormat::Parsed::valid);
    // isFloat tells the caller that value holds float bits. -2.5 is -1.25 x 2, so the sign bit is
    // 1, the stored exponent 128 and the fraction 0.25, which packs into 0xC0200000.
    EXPECT_TRUE(p.isFloat);
    EXPECT_EQ(static_cast<std::uint32_t>(p.value), 0xC0200000u);
}

TEST(ValueFormatText, LooksUpTheCacheBothWays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("larm.txt");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1 Open\n2 Closed\n");
    // Closing flushes the lines to disk before the cache opens the file.
    f.close();
    TValueTextCache cache;
    TValueFormat::Value v;
    v.format = V::text;
    v.cache = &cache;
    v.textFile = file;
    v.defaultText = "???";
    v.raw = 2;
    EXPECT_EQ(TValueFormat::render(v), "Closed");
    v.raw = 3;
    // No line starts with 3, so the default text is shown.
    EXPECT_EQ(TValueFormat::render(v), "???");
    auto p = TValueFormat::parse("Open", V::text, 16, {}, nullptr, file, &cache);
    EXPECT_EQ(p.status, TValueFormat::Parsed::valid);
    EXPECT_EQ(p.value, 1);
    // The way from text to number is case-sensitive.
    EXPECT_EQ(TValueFormat::parse("open", V::text, 16, {}, nullptr, file, &cache).status,
              TValueFormat::Parsed::invalid);
}

}  // namespace
