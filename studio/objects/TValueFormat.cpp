/*
 * Turns raw register values into display or edit text and typed text back into raw values, chosen
 * by a format number. Display and edit share composeText, where a flag selects the variant; the
 * edit variant favours text that parse can read again. Values are first cut to their register
 * width, then signed formats extend the sign. Scaled values go through TPhysScaling and text lists
 * through the cache. Parsing yields a result that carries its own validity, so refused input is
 * reported without exceptions.
 */
#include "studio/objects/TValueFormat.h"

#include "studio/objects/TNumberText.h"
#include "studio/objects/TPhysScaling.h"
#include "studio/objects/TValueTextCache.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace {

// Clears bits above the register width, so -1 at width 16 becomes 65535. At width 32 all bits are
// in use and the value passes unchanged.
std::int32_t masked(std::int32_t raw, int width)
{
    if (width == 8)
        return raw & 0xFF;
    if (width == 16)
        return raw & 0xFFFF;
    return raw;
}

// The narrowing cast makes the top bit of the register the sign: 0xFF at width 8 becomes -1, while
// 0x7F stays 127.
std::int32_t signExtended(std::int32_t raw, int width)
{
    if (width == 8)
        return static_cast<std::int8_t>(raw & 0xFF);
    if (width == 16)
        return static_cast<std::int16_t>(raw & 0xFFFF);
    return raw;
}

QString latin1Bytes(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QString hexText(std::int32_t v, int width, std::uint32_t flags)
{
    QString t = (flags & TNumberFormat::hexPrefix) ? QStringLiteral("0x") : QString();
    // One digit per four bits, so 0x1F in a 16-bit register is padded to 001F. Without the flag,
    // one digit is the minimum and zero still shows.
    const int digits = (flags & TNumberFormat::hexLeadingZeros) ? width / 4 : 1;
    // The unsigned cast prints a negative 32-bit value as its bit pattern instead of with a minus
    // sign. Upper case applies to the digits alone; the prefix keeps its small x.
    return t + QStringLiteral("%1").arg(static_cast<std::uint32_t>(v), digits, 16, QLatin1Char('0')).toUpper();
}

// Bytes from the least significant up to the first zero byte.
QString asciiLowFirstText(std::uint32_t v)
{
    QByteArray bytes;
    // The shift brings the next byte down each time, so 0x4241 gives "AB". A zero low byte gives
    // empty text even if higher bytes are set.
    for (int i = 0; i < 4 && (v & 0xFF); ++i, v >>= 8)
        bytes += static_cast<char>(v & 0xFF);
    return latin1Bytes(bytes);
}

QString asciiHighFirstText(std::uint32_t v, int width)
{
    QByteArray bytes;
    if (width == 32) {
        // At this width zero bytes are skipped instead of ending the text: 0x41004200 gives "AB".
        for (int shift = 24; shift >= 0; shift -= 8)
            if ((v >> shift) & 0xFF)
                bytes += static_cast<char>((v >> shift) & 0xFF);
    } else if (v <= 255) {
        bytes += static_cast<char>(v);
    } else {
        bytes += static_cast<char>((v >> 8) & 0xFF);
        bytes += static_cast<char>(v & 0xFF);
    }
    // A zero byte ends the text.
    return latin1Bytes(QByteArray(bytes.constData()));
}

// Edit text: one character below 256, else the characters of bits 8-15 and 0-7.
QString asciiPair(std::uint32_t v, bool highFirst)
{
    QByteArray bytes;
    if (v < 256) {
        // A value of 0 adds a zero byte here, which the conversion through constData below turns
        // into empty text.
        bytes += static_cast<char>(v);
    } else {
        const char high = static_cast<char>((v >> 8) & 0xFF), low = static_cast<char>(v & 0xFF);
        // 0x4142 gives "AB" with the high byte first and "BA" otherwise. parseAscii applies the
        // same order when reading.
        bytes += highFirst ? high : low;
        bytes += highFirst ? low : high;
    }
    return latin1Bytes(QByteArray(bytes.constData()));
}

// Returns a modifiable reference because rendering updates the registers of the scaling. The
// fallback belongs to the caller and must live as long as the reference is used.
TPhysScaling& physOf(const TValueFormat::Value& v, TPhysScaling& fallback)
{
    return v.phys ? *v.phys : fallback;
}

// Reads digits from pos on and leaves pos at the first other character, so the caller can look for
// a separator there. An empty run succeeds with 0; a tenth digit fails. The test below 128 shuts
// out digits of other scripts, for which subtracting '0' would give nonsense.
bool digitRun(const QString& s, int& pos, std::int64_t& value)
{
    value = 0;
    int n = 0;
    while (pos < s.size() && s[pos].isDigit() && s[pos].unicode() < 128) {
        if (++n > 9)
            return false;
        value = value * 10 + (s[pos].unicode() - '0');
        ++pos;
    }
    return true;
}

TValueFormat::Parsed valid(std::int32_t value, bool isFloat = false)
{
    return {TValueFormat::Parsed::valid, value, isFloat};
}

const TValueFormat::Parsed invalidValue{};

// Accepts leading spaces, one sign, then decimal digits or a dollar sign with up to eight
// hexadecimal digits. Trailing spaces are refused.
TValueFormat::Parsed parseInteger(const QString& s)
{
    int pos = 0;
    while (pos < s.size() && s[pos] == QLatin1Char(' '))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-')))
        negative = s[pos++] == QLatin1Char('-');
    std::int64_t value = 0;
    if (pos < s.size() && s[pos] == QLatin1Char('$')) {
        const QString digits = s.mid(pos + 1);
        bool ok = false;
        // toUInt would accept a sign of its own, so a second sign after the dollar is refused
        // beforehand.
        if (digits.isEmpty() || digits.size() > 8 || digits.startsWith(QLatin1Char('+')) ||
            digits.startsWith(QLatin1Char('-')))
            return invalidValue;
        // Eight digits are taken as a 32-bit pattern: $FFFFFFFF becomes -1, and -$10 becomes -16
        // after the negation below.
        value = static_cast<std::int32_t>(digits.toUInt(&ok, 16));
        if (!ok)
            return invalidValue;
    } else {
        const QString digits = s.mid(pos);
        if (digits.isEmpty() || digits.size() > 10)
            return invalidValue;
        for (QChar c : digits)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return invalidValue;
        value = digits.toLongLong();
    }
    // Negating in 64 bits matters for -$80000000: the result 2147483648 is representable here and
    // is then refused by the range test.
    if (negative)
        value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return invalidValue;
    return valid(static_cast<std::int32_t>(value));
}

TValueFormat::Parsed parseHex(const QString& typed)
{
    QString s = typed;
    // Repeated prefixes are all removed, but only with a small x; a capital X is refused later as
    // a non-digit.
    while (s.startsWith(QLatin1String("0x")))
        s.remove(0, 2);
    if (s.isEmpty())
        return invalidValue;
    std::uint64_t value = 0;
    for (QChar c : s) {
        const int d = c.unicode() < 128 ? QStringLiteral("0123456789abcdef").indexOf(c.toLower()) : -1;
        if (d < 0)
            return invalidValue;
        value = value * 16 + d;
        // More than 32 bits would wrap: refused.
        if (value > 0xFFFFFFFFu)
            return invalidValue;
    }
    // The value is a bit pattern, so FFFFFFFF is returned as -1.
    return valid(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

TValueFormat::Parsed parseTimeOfDay(const QString& s)
{
    // hours [":" minutes [":" seconds]] ["." milliseconds]; every run may be empty.
    std::int64_t hours = 0, minutes = 0, seconds = 0, ms = 0;
    int pos = 0;
    // Each separator is looked for only if the run before it succeeded, and ++pos steps over it.
    // "1:30" gives 5400000, and an empty text gives 0.
    bool ok = digitRun(s, pos, hours);
    if (ok && pos < s.size() && s[pos] == QLatin1Char(':')) {
        ok = digitRun(s, ++pos, minutes);
        if (ok && pos < s.size() && s[pos] == QLatin1Char(':'))
            ok = digitRun(s, ++pos, seconds);
    }
    // The digits after the point are a count of milliseconds, not a fraction: ".5" means 5 ms, not
    // 500.
    if (ok && pos < s.size() && s[pos] == QLatin1Char('.'))
        ok = digitRun(s, ++pos, ms);
    // Text left over after the last run makes the entry invalid. The largest accepted time is
    // 86399999 ms, the same limit timeOfDayText uses.
    if (!ok || pos != s.size() || hours > 23 || minutes > 59 || seconds > 59 || ms > 999)
        return invalidValue;
    return valid(static_cast<std::int32_t>(((hours * 60 + minutes) * 60 + seconds) * 1000 + ms));
}

TValueFormat::Parsed parseAscii(const QString& s, bool highFirst)
{
    if (s.isEmpty() || s.size() > 2)
        return invalidValue;
    for (QChar c : s)
        if (c.unicode() > 255)
            return invalidValue;
    if (s.size() == 1)
        return valid(s[0].unicode());
    const int first = s[0].unicode(), second = s[1].unicode();
    // "AB" gives 65 * 256 + 66 = 16706 with the high byte first, and 65 + 66 * 256 = 16961
    // otherwise. A single character has the same value in both orders.
    return valid(highFirst ? first * 256 + second : first + second * 256);
}

TValueFormat::Parsed parseFixed(const QString& s, std::uint16_t format, int width, int precision)
{
    double x = 0;
    if (precision < 0 || precision > 6 || !TNumberText::parse(s, x))
        return invalidValue;
    // The register holds the number without its decimal point: 1.25 at precision 2 is stored as
    // 125. Digits beyond the precision are cut, not rounded, so 1.259 also gives 125.
    const double product = std::trunc(x * std::pow(10.0, precision));
    if (width == 32) {
        // Only this width reports outOfRange as a separate state; for narrower registers a number
        // that does not fit is simply invalid.
        if (product < std::numeric_limits<std::int32_t>::min() ||
            product > std::numeric_limits<std::int32_t>::max())
            return {TValueFormat::Parsed::outOfRange, 0, false};
        return valid(static_cast<std::int32_t>(product));
    }
    const bool isSigned = format == TValueFormat::signedFixed;
    // Any width other than 8 and 32 gets the 16-bit limits.
    const double low = isSigned ? (width == 8 ? -128 : -32768) : 0;
    const double high = isSigned ? (width == 8 ? 127 : 32767) : (width == 8 ? 255 : 65535);
    if (product < low || product > high)
        return invalidValue;
    return valid(static_cast<std::int32_t>(product));
}

}  // namespace

QString TValueFormat::fixedDecimalText(double x, std::int32_t precision)
{
    if (precision < 0 || precision > 6)
        return QStringLiteral("?");
    // Reverses the scaling of parseFixed: a stored 1234 at precision 2 reads 12.34.
    return TNumberText::fixed(x / std::pow(10.0, precision), precision);
}

QString TValueFormat::floatText(float value, const TNumberFormat& number)
{
    // Six digits serve when no precision is set. The fallbacks for an unknown kind and for
    // non-finite currency values use seven instead.
    const int p = number.precision == TNumberFormat::notSet ? 6 : number.precision;
    switch (number.floatKind) {
    case TNumberFormat::general:
        return TNumberText::general(value, p);
    case TNumberFormat::exponent:
        return TNumberText::exponent(value, p);
    case TNumberFormat::fixed:
        return TNumberText::fixed(value, p);
    case TNumberFormat::number:
        return TNumberText::fixed(value, p, true);
    case TNumberFormat::currency:
        if (!std::isfinite(value))
            return TNumberText::general(value, 7);
        // The precision is clamped because it comes from the format settings and goes straight to
        // the locale as the number of decimals.
        return QLocale().toCurrencyString(static_cast<double>(value), QString(), std::clamp(p, 0, 18));
    default:
        return TNumberText::general(value, 7);
    }
}

QString TValueFormat::timeOfDayText(std::int32_t ms, bool withMs)
{
    // A day has 86400000 ms, so 86399999 is the last valid value. The question marks have the same
    // length as a real time.
    if (ms < 0 || ms > 86399999)
        return withMs ? QStringLiteral("??:??:??.???") : QStringLiteral("??:??:??");
    // Each part is cut out by division and remainder: 45296789 gives 12:34:56, and the remainder
    // by 1000 adds .789.
    QString t = QString::asprintf("%02d:%02d:%02d", ms / 3600000, (ms / 60000) % 60, (ms / 1000) % 60);
    if (withMs)
        t += QString::asprintf(".%03d", ms % 1000);
    return t;
}

QString TValueFormat::unixTimeText(std::uint32_t seconds)
{
    // The count is unsigned, so values with the top bit set are dates after January 2038, not
    // before 1970. UTC keeps the text independent of the computer's time zone.
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    const QLocale locale;
    return locale.toString(at.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
           at.time().toString(defaultTimeFormat());
}

QString TValueFormat::defaultTimeFormat()
{
    // The long format with seconds, without a time-zone field (the value is UTC).
    QString f = QLocale().timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    // Removing the zone field can leave the space that stood before it.
    return f.trimmed();
}

QString TValueFormat::render(const Value& v)
{
    return composeText(v, false);
}

QString TValueFormat::editText(const Value& v)
{
    return composeText(v, true);
}

// The order matters: the width is settled first, the password check comes before anything that
// could show the value, and the raw value is masked before a format sees it.
QString TValueFormat::composeText(const Value& v, bool forEdit)
{
    const int width = v.width == 8 || v.width == 32 ? v.width : 16;
    // Edit text of a password is masked in every case, display text only while online. Offline
    // display goes on to the format, which may show a sample.
    if (v.password && (forEdit || v.online))
        return (width == 32 && !forEdit) ? QStringLiteral("********") : QStringLiteral("****");
    const std::int32_t raw = masked(v.raw, width);
    const auto u = static_cast<std::uint32_t>(raw);
    TPhysScaling fallback;
    switch (v.format) {
    case unsignedInteger:
        return QString::number(u);
    case signedInteger:
        return QString::number(signExtended(raw, width));
    case hexadecimal:
        return hexText(raw, width, v.number.hexFlags);
    case floatingPoint:
        if (width != 32)
            return forEdit ? QStringLiteral("Nan") : QStringLiteral("NaN");
        // Online, the 32 bits are reinterpreted as a float, not converted: 0x3F800000 reads as
        // 1.0. Offline display and edit text use 0.
        return floatText(v.online ? std::bit_cast<float>(u) : 0.0f, v.number);
    case unsignedFixed:
        return fixedDecimalText(static_cast<double>(u), v.number.precision);
    case signedFixed:
        return fixedDecimalText(signExtended(raw, width), v.number.precision);
    case phys:
        // The unit is left out of edit text, which has to be a plain number. A 32-bit register
        // contributes only its low 16 bits, the range the scaling works on.
        return physOf(v, fallback).render(!forEdit, width == 32 ? (raw & 0xFFFF) : raw);
    case asciiHighFirst:
    case asciiLowFirst:
        // Edit text has at most two characters even for a 32-bit value, matching what parseAscii
        // accepts.
        if (forEdit)
            return asciiPair(u, v.format == asciiHighFirst);
        if (!v.online)
            return QStringLiteral("A");
        return v.format == asciiHighFirst ? asciiHighFirstText(u, width) : asciiLowFirstText(u);
    case text: {
        if (!v.cache)
            return v.defaultText;
        // Edit text uses its own limit of 80 instead of the length set for display.
        const int maxLength = forEdit ? 80 : v.maxLength;
        return v.cache->textForValue(v.textFile, raw, maxLength, v.defaultText);
    }
    case string:
        return forEdit ? v.currentText : QStringLiteral("STRING");
    case stringReversed:
        if (forEdit)
            return v.currentText;
        return width == 32 ? QStringLiteral("REV STRING") : QStringLiteral("REV. STRING");
    case timeOfDay:
    case timeOfDayMs: {
        const bool withMs = v.format == timeOfDayMs;
        // Real times appear in edit text, and in display text only for a 32-bit register that is
        // online; other displays show the pattern.
        if (forEdit || (width == 32 && v.online))
            return timeOfDayText(raw, withMs);
        return withMs ? QStringLiteral("hh:mm.ss.SSS") : QStringLiteral("hh:mm:ss");
    }
    case unixTime:
        return unixTimeText(u);
    // An unknown format number is shown in the text, so it can be recognised on the panel.
    default:
        if (width == 32 && !forEdit)
            return QStringLiteral("Fmt = %1").arg(v.format);
        return QStringLiteral("Fmat = %1").arg(v.format);
    }
}

// The time formats have a name only at 32 bits. They return empty text at other widths, as unknown
// numbers do, so a caller can use an empty name to detect an unusable combination.
QString TValueFormat::formatName(std::uint16_t format, int width, const QString& textFile,
                                 int stringLength)
{
    const QString bits = width == 8 ? QStringLiteral("8-bit")
                         : width == 32 ? QStringLiteral("32-bit")
                                       : QStringLiteral("16-bit");
    switch (format) {
    case unsignedInteger: return QStringLiteral("Unsigned ") + bits;
    case signedInteger: return QStringLiteral("Signed ") + bits;
    case phys: return QStringLiteral("PHYS (%1)").arg(bits);
    case text: return QStringLiteral("Text [%1]").arg(textFile);
    case asciiHighFirst: return QStringLiteral("ASCII ") + bits;
    case asciiLowFirst: return QStringLiteral("ASCII reverse ") + bits;
    case floatingPoint: return QStringLiteral("Float ") + bits;
    case hexadecimal: return QStringLiteral("Hex ") + bits;
    case string: return QStringLiteral("STRING[%1]").arg(stringLength);
    case timeOfDay: return width == 32 ? QStringLiteral("Time of day w/o ms") : QString();
    case timeOfDayMs: return width == 32 ? QStringLiteral("Time of day with ms") : QString();
    case unsignedFixed: return QStringLiteral("Unsigned fixed decimal (%1)").arg(bits);
    case signedFixed: return QStringLiteral("Signed fixed decimal (%1)").arg(bits);
    case unixTime: return width == 32 ? QStringLiteral("Unix time") : QString();
    case stringReversed: return QStringLiteral("STRING[%1] (reverse)").arg(stringLength);
    default: return QString();
    }
}

TValueFormat::Parsed TValueFormat::parse(const QString& typed, std::uint16_t format, int width,
                                         const TNumberFormat& number, const TPhysScaling* phys,
                                         const QString& textFile, TValueTextCache* cache)
{
    switch (format) {
    case text: {
        if (!cache)
            return invalidValue;
        // The lookup runs from text to value, and a text that is not found becomes an invalid
        // result.
        auto value = cache->valueForText(textFile, typed);
        return value ? valid(*value) : invalidValue;
    }
    case asciiHighFirst:
    case asciiLowFirst:
        return parseAscii(typed, format == asciiHighFirst);
    case hexadecimal:
        return parseHex(typed);
    case unsignedFixed:
    case signedFixed:
        return parseFixed(typed, format, width, number.precision);
    // The qualified name is needed because the parameter phys hides the format constant.
    case TValueFormat::phys: {
        // A const default suffices here, since parsing does not touch the registers. It accepts 0
        // to 100.
        const TPhysScaling fallback;
        std::int32_t raw = 0;
        if (!(phys ? *phys : fallback).parse(typed, raw))
            return invalidValue;
        return valid(raw);
    }
    case timeOfDay:
    case timeOfDayMs:
        return parseTimeOfDay(typed);
    case floatingPoint:
        if (width == 32) {
            double x = 0;
            if (!TNumberText::parse(typed, x))
                return invalidValue;
            const float f = static_cast<float>(x);
            // Beyond the single-precision range the value would become infinite.
            if (!std::isfinite(f))
                return invalidValue;
            // The bit pattern travels in the integer field, and the flag tells the caller so: 1.0
            // is returned as 1065353216.
            return valid(std::bit_cast<std::int32_t>(f), true);
        }
        // A floating-point format at another width is read as a whole number.
        [[fallthrough]];
    case unsignedInteger:
    case signedInteger:
        return parseInteger(typed);
    // The string formats and Unix time end here, so typed text for them is refused.
    default:
        return invalidValue;
    }
}
