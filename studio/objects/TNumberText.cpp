/*
 * Turns doubles into display text and back, with the decimal point and group separator of the
 * default locale. Digits come from to_chars, after halfAwayFromZero() has shifted exact halves,
 * and are then laid out as plain or exponent notation. general() and exponent() build on
 * scientificDigits(), while fixed() formats directly and hands very large values to general().
 * Infinities and NaN are caught first in each formatter, since the digit helpers cannot handle
 * them.
 */
#include "studio/objects/TNumberText.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// to_chars rounds an exact half to even; halves go away from zero here. An exact half ends in
// a 5 right after the last kept digit (a double's expansion then stops there), so the value is
// nudged by one unit in the last place towards the side it rounds to.
double halfAwayFromZero(double x, std::chars_format format, int precision)
{
    constexpr int extra = 25;
    char buf[512];
    // The extra digits show whether the rest is exactly a half. 0.125 at two decimals leaves
    // "5000..." and is nudged up to give 0.13; 1.005 is stored slightly below its written value,
    // leaves "4999..." and stays as it is.
    auto r = std::to_chars(buf, buf + sizeof buf, x, format, precision + extra);
    if (r.ec != std::errc())
        return x;
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    const std::string digits = s.substr(0, e);
    const auto point = digits.find('.');
    if (point == std::string::npos)
        return x;
    const std::string tail = digits.substr(point + 1 + std::size_t(precision));
    if (tail.empty() || tail[0] != '5' || tail.find_first_not_of('0', 1) != std::string::npos)
        return x;
    return std::nextafter(x, x < 0 ? -INFINITY : INFINITY);
}

// Mantissa digits (without point) and decimal exponent of x rounded to `digits` significant
// digits; x must be finite and not zero.
void scientificDigits(double x, int digits, std::string& mantissa, int& exp10)
{
    char buf[64];
    // The sign is dropped here, so callers add it themselves. 1234.5 at three digits gives
    // mantissa "123" and exponent 3; 9.99 at two digits carries over to "10" and exponent 1.
    const double a = halfAwayFromZero(std::fabs(x), std::chars_format::scientific, digits - 1);
    auto r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, digits - 1);
    std::string s(buf, r.ptr);
    auto e = s.find('e');
    mantissa.clear();
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            mantissa += s[i];
    exp10 = std::stoi(s.substr(e + 1));
}

QString withPoint(const std::string& integerPart, const std::string& fraction)
{
    QString t = QString::fromLatin1(integerPart.c_str());
    if (!fraction.empty())
        t += TNumberText::decimalPoint() + QString::fromLatin1(fraction.c_str());
    return t;
}

QString grouped(const std::string& digits)
{
    const QString sep = QLocale().groupSeparator();
    QString out;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes in wherever a multiple of three digits remains: 1234567 is split after
        // the 1 and after the 4.
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += QLatin1Char(digits[i]);
    }
    return out;
}

QString nonFinite(double x)
{
    if (std::isnan(x))
        return QStringLiteral("NaN");
    return x < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

}  // namespace

QString TNumberText::decimalPoint()
{
    return QLocale().decimalPoint();
}

QString TNumberText::general(double x, int significant)
{
    if (!std::isfinite(x))
        return nonFinite(x);
    // Also catches negative zero, and keeps zero away from scientificDigits().
    if (x == 0)
        return QStringLiteral("0");
    significant = std::clamp(significant, 2, 18);
    std::string m;
    int e = 0;
    scientificDigits(x, significant, m, e);
    while (m.size() > 1 && m.back() == '0')
        m.pop_back();
    QString sign = x < 0 ? QStringLiteral("-") : QString();
    // Plain notation is used while the exponent is at least -4 and the integer part fits the
    // significant digits. With six digits 123456 stays plain, while 15000000 becomes "1.5E7".
    if (e >= -4 && e <= significant - 1) {
        if (e >= 0) {
            std::string ip = m.substr(0, std::min<std::size_t>(m.size(), e + 1));
            // Puts back integer zeros stripped above: 1200 has mantissa "12" and exponent 3, so it
            // is padded to four digits.
            ip.resize(e + 1, '0');
            std::string fr = m.size() > std::size_t(e + 1) ? m.substr(e + 1) : std::string();
            return sign + withPoint(ip, fr);
        }
        // For 0.00123 the exponent is -3, so two zeros come before the mantissa "123".
        return sign + withPoint("0", std::string(-e - 1, '0') + m);
    }
    QString t = sign + withPoint(m.substr(0, 1), m.substr(1)) + QLatin1Char('E');
    if (e < 0)
        t += QLatin1Char('-');
    return t + QString::number(std::abs(e));
}

QString TNumberText::fixed(double x, int decimals, bool groups)
{
    if (!std::isfinite(x))
        return nonFinite(x);
    decimals = std::clamp(decimals, 0, 18);
    // Keeps the text within the buffer: below this limit there are at most 19 integer digits, a
    // point, 18 decimals and a sign.
    if (std::fabs(x) >= 1e18)
        return general(x, 18);
    char buf[64];
    x = halfAwayFromZero(x, std::chars_format::fixed, decimals);
    auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, decimals);
    std::string s(buf, r.ptr);
    QString sign;
    if (!s.empty() && s[0] == '-') {
        s.erase(0, 1);
        // "-0.00" after rounding is shown without the sign.
        if (s.find_first_not_of("0.") != std::string::npos)
            sign = QStringLiteral("-");
    }
    auto p = s.find('.');
    std::string ip = s.substr(0, p);
    std::string fr = p == std::string::npos ? std::string() : s.substr(p + 1);
    QString integerText = groups ? grouped(ip) : QString::fromLatin1(ip.c_str());
    if (fr.empty())
        return sign + integerText;
    return sign + integerText + decimalPoint() + QString::fromLatin1(fr.c_str());
}

QString TNumberText::exponent(double x, int decimals)
{
    if (!std::isfinite(x))
        return nonFinite(x);
    decimals = std::clamp(decimals, 0, 18);
    std::string m;
    int e = 0;
    // Zero has no leading digit to scale by, so its digits are filled in directly; two decimals
    // give "0.00E+00".
    if (x == 0)
        m.assign(decimals + 1, '0');
    else
        scientificDigits(x, decimals + 1, m, e);
    QString t = x < 0 ? QStringLiteral("-") : QString();
    t += withPoint(m.substr(0, 1), m.substr(1)) + QLatin1Char('E');
    t += e < 0 ? QLatin1Char('-') : QLatin1Char('+');
    // The exponent is padded to two digits but may be longer: 1234.5 at two decimals gives
    // "1.23E+03", and 1e100 ends in "E+100".
    return t + QStringLiteral("%1").arg(std::abs(e), 2, 10, QLatin1Char('0'));
}

QString TNumberText::fixedSignificant(double x, int decimals, int significant)
{
    if (!std::isfinite(x) || x == 0)
        return fixed(x, decimals);
    std::string m;
    int e = 0;
    // Rounds twice, first to the significant digits and then to the decimals. 123.456 with four
    // digits and three decimals becomes 123.5 and is shown as "123.500".
    scientificDigits(x, significant, m, e);
    // The integer part alone needs more digits than are significant, so 1234567 with four digits
    // becomes "1.235E6".
    if (e + 1 > significant)
        return general(x, significant);
    // Built with a plain '.', because from_chars ignores the locale.
    std::string text = m.substr(0, 1) + "." + m.substr(1) + "e" + std::to_string(e);
    double rounded = 0;
    std::from_chars(text.data(), text.data() + text.size(), rounded);
    return fixed(x < 0 ? -rounded : rounded, decimals);
}

bool TNumberText::parse(const QString& text, double& value)
{
    bool ok = false;
    double v = QLocale().toDouble(text.trimmed(), &ok);
    // Infinity and NaN are refused even where the locale can read them; on failure value keeps its
    // old content.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
