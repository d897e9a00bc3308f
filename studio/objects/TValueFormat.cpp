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

int hexDigit(QChar c)
{
    return c.unicode() < 128 ? QStringLiteral("0123456789abcdef").indexOf(c.toLower()) : -1;
}

// Far beyond every width, and far from overflowing while digits are added.
constexpr std::int64_t tooLarge = std::int64_t(1) << 40;

enum class Scan { valid, invalid, tooLarge };

// Digits from pos to the end of s in the base; a run longer than any width is too large.
Scan digitsToEnd(const QString& s, int pos, int base, std::int64_t& value)
{
    if (pos >= s.size())
        return Scan::invalid;
    value = 0;
    bool large = false;
    for (; pos < s.size(); ++pos) {
        const int d = hexDigit(s[pos]);
        if (d < 0 || d >= base)
            return Scan::invalid;
        if (!large)
            value = value * base + d;
        large = large || value >= tooLarge;
    }
    return large ? Scan::tooLarge : Scan::valid;
}

// Leading spaces, an optional sign, then decimal digits or "$" and hexadecimal digits. An
// unsigned "$" number gives the variable's bits (bits is set), as a PLC programmer means it.
Scan scanInteger(const QString& s, std::int64_t& value, bool& bits)
{
    int pos = 0;
    while (pos < s.size() && s[pos] == QLatin1Char(' '))
        ++pos;
    bool negative = false;
    if (pos < s.size() && (s[pos] == QLatin1Char('+') || s[pos] == QLatin1Char('-')))
        negative = s[pos++] == QLatin1Char('-');
    const bool hex = pos < s.size() && s[pos] == QLatin1Char('$');
    const Scan scan = digitsToEnd(s, hex ? pos + 1 : pos, hex ? 16 : 10, value);
    bits = hex && !negative;
    if (negative)
        value = -value;
    return scan;
}

// Any number of "0x" prefixes, then hexadecimal digits.
Scan scanHex(const QString& typed, std::int64_t& value)
{
    int pos = 0;
    while (typed.mid(pos, 2) == QLatin1String("0x"))
        pos += 2;
    return digitsToEnd(typed, pos, 16, value);
}

// hours [":" minutes [":" seconds]] ["." milliseconds]; every run may be empty.
bool scanTimeOfDay(const QString& s, std::int64_t& value)
{
    std::int64_t hours = 0, minutes = 0, seconds = 0, ms = 0;
    int pos = 0;
    bool ok = digitRun(s, pos, hours);
    if (ok && pos < s.size() && s[pos] == QLatin1Char(':')) {
        ok = digitRun(s, ++pos, minutes);
        if (ok && pos < s.size() && s[pos] == QLatin1Char(':'))
            ok = digitRun(s, ++pos, seconds);
    }
    if (ok && pos < s.size() && s[pos] == QLatin1Char('.'))
        ok = digitRun(s, ++pos, ms);
    if (!ok || pos != s.size() || hours > 23 || minutes > 59 || seconds > 59 || ms > 999)
        return false;
    value = ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
    return true;
}

// One character gives its code, two give first x 256 + second (or the other way round).
bool scanAscii(const QString& s, bool highFirst, std::int64_t& value)
{
    if (s.isEmpty() || s.size() > 2)
        return false;
    for (QChar c : s)
        if (c.unicode() > 255)
            return false;
    const int first = s[0].unicode();
    const int second = s.size() == 2 ? s[1].unicode() : -1;
    value = second < 0 ? first : highFirst ? first * 256 + second : first + second * 256;
    return true;
}

struct Range {
    std::int64_t low;
    std::int64_t high;
    bool contains(std::int64_t v) const { return v >= low && v <= high; }
};

// The raw values a variable of the width holds as the format reads them.
Range rangeOf(std::uint16_t format, int width)
{
    const std::int64_t span = std::int64_t(1) << width;
    switch (format) {
    case TValueFormat::signedInteger:
    case TValueFormat::signedFixed:
        return {-span / 2, span / 2 - 1};
    case TValueFormat::text:
        // A 32-bit value finds its text as a signed number, a narrower one as its bits.
        return width == 32 ? Range{-span / 2, span / 2 - 1} : Range{0, span - 1};
    case TValueFormat::floatingPoint:
        // Below 32 bits there is no float: a whole number, in either reading of the register.
        return {-span / 2, span - 1};
    case TValueFormat::timeOfDay:
    case TValueFormat::timeOfDayMs:
        return {0, std::min<std::int64_t>(86399999, span - 1)};
    default:
        return {0, span - 1};
    }
}

int checkedWidth(int width)
{
    return width == 8 || width == 32 ? width : 16;
}

bool isFixedDecimal(std::uint16_t format)
{
    return format == TValueFormat::unsignedFixed || format == TValueFormat::signedFixed;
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

bool TValueFormat::fitsInteger(std::int64_t value, std::uint16_t format, int width)
{
    return rangeOf(format == signedInteger ? signedInteger : unsignedInteger, checkedWidth(width))
        .contains(value);
}

QString TValueFormat::acceptedText(std::uint16_t format, int width, const TNumberFormat& number,
                                   const TPhysScaling* phys, const QString& textFile)
{
    width = checkedWidth(width);
    const Range range = rangeOf(format, width);
    const auto wholeNumbers = [&] {
        return QStringLiteral("a whole number from %1 to %2").arg(range.low).arg(range.high);
    };
    switch (format) {
    case unsignedInteger:
    case signedInteger:
        return wholeNumbers();
    case floatingPoint:
        if (width != 32)
            return wholeNumbers();
        return QStringLiteral("a number from %1 to %2")
            .arg(TNumberText::general(-std::numeric_limits<float>::max(), 7),
                 TNumberText::general(std::numeric_limits<float>::max(), 7));
    case hexadecimal:
        return QStringLiteral("a hexadecimal number from %1 to %2")
            .arg(hexText(0, width, number.hexFlags), hexText(std::int32_t(range.high), width, number.hexFlags));
    case unsignedFixed:
    case signedFixed:
        return QStringLiteral("a number from %1 to %2")
            .arg(fixedDecimalText(double(range.low), number.precision),
                 fixedDecimalText(double(range.high), number.precision));
    case TValueFormat::phys: {
        const TPhysScaling fallback;
        const TPhysScaling& p = phys ? *phys : fallback;
        return QStringLiteral("a number from %1 to %2")
            .arg(TNumberText::fixed(std::min(p.minimum, p.maximum), p.decimals),
                 TNumberText::fixed(std::max(p.minimum, p.maximum), p.decimals));
    }
    case asciiHighFirst:
    case asciiLowFirst:
        return width == 8 ? QStringLiteral("one character") : QStringLiteral("one or two characters");
    case text:
        return QStringLiteral("one of the texts of %1").arg(textFile);
    case timeOfDay:
    case timeOfDayMs:
        return QStringLiteral("a time of day from 00:00:00 to %1")
            .arg(timeOfDayText(std::int32_t(range.high), true));
    default:
        return {};
    }
}

TValueFormat::Entry TValueFormat::entry(const QString& typed, std::uint16_t format, int width,
                                        const TNumberFormat& number, const TPhysScaling* phys,
                                        const QString& textFile, TValueTextCache* cache)
{
    width = checkedWidth(width);
    const QString accepted = acceptedText(format, width, number, phys, textFile);
    if (accepted.isEmpty())
        return {false, 0, false, QStringLiteral("A value of this format cannot be entered.")};
    if (isFixedDecimal(format) && (number.precision < 0 || number.precision > 6))
        return {false, 0, false,
                QStringLiteral("The object's fixed decimal format has no precision from 0 to 6, "
                               "so no value can be entered.")};
    const QString shown = typed.trimmed().left(40);
    const auto refused = [&](const QString& problem) {
        return Entry{false, 0, false, problem + QStringLiteral("\r\nEnter ") + accepted + QLatin1Char('.')};
    };
    const auto notValid = [&] {
        return refused(shown.isEmpty() ? QStringLiteral("Nothing was entered.")
                                       : QStringLiteral("\"%1\" is not valid here.").arg(shown));
    };
    const auto outOfRange = [&] { return refused(QStringLiteral("%1 is out of range.").arg(shown)); };
    const Range range = rangeOf(format, width);
    const auto inRange = [&](std::int64_t value) {
        if (!range.contains(value))
            return outOfRange();
        return Entry{true, std::int32_t(std::uint32_t(std::uint64_t(value))), false, {}};
    };

    std::int64_t value = 0;
    switch (format) {
    case text: {
        const auto found = cache ? cache->valueForText(textFile, typed) : std::nullopt;
        if (!found)
            return notValid();
        return inRange(*found);
    }
    case asciiHighFirst:
    case asciiLowFirst:
        if (!scanAscii(typed, format == asciiHighFirst, value))
            return notValid();
        return inRange(value);
    case hexadecimal:
        switch (scanHex(typed, value)) {
        case Scan::invalid: return notValid();
        case Scan::tooLarge: return outOfRange();
        case Scan::valid: return inRange(value);
        }
        break;
    case timeOfDay:
    case timeOfDayMs:
        if (!scanTimeOfDay(typed, value))
            return notValid();
        return inRange(value);
    case unsignedFixed:
    case signedFixed: {
        double x = 0;
        if (!TNumberText::parse(typed, x))
            return notValid();
        const double product = std::trunc(x * std::pow(10.0, number.precision));
        if (!(product >= double(range.low) && product <= double(range.high)))
            return outOfRange();
        return inRange(std::int64_t(product));
    }
    case TValueFormat::phys: {
        const TPhysScaling fallback;
        std::int32_t raw = 0;
        if (!(phys ? *phys : fallback).parse(typed, raw)) {
            double x = 0;
            return TNumberText::parse(typed, x) ? outOfRange() : notValid();
        }
        // The raw register in its form: a value at the very edge of a two's complement range
        // can scale one count beyond it.
        const bool twos = phys && phys->twosComplement;
        if (!(twos ? Range{-32768, 32767} : Range{0, 65535}).contains(raw))
            return outOfRange();
        return Entry{true, raw, false, {}};
    }
    case floatingPoint:
        if (width == 32) {
            double x = 0;
            if (!TNumberText::parse(typed, x))
                return notValid();
            const float f = static_cast<float>(x);
            if (!std::isfinite(f))
                return outOfRange();
            return Entry{true, std::bit_cast<std::int32_t>(f), true, {}};
        }
        [[fallthrough]];
    default: {
        bool bits = false;
        switch (scanInteger(typed, value, bits)) {
        case Scan::invalid: return notValid();
        case Scan::tooLarge: return outOfRange();
        case Scan::valid: break;
        }
        if (bits && Range{0, (std::int64_t(1) << width) - 1}.contains(value))
            return Entry{true, std::int32_t(std::uint32_t(value)), false, {}};
        return inRange(value);
    }
    }
    return notValid();
}
