/*
 * Turns typed text into checked numbers and numbers into text. For integers, integerDigits()
 * checks the form and parse() adds up the digits and applies the range; take() wraps parse() for a
 * dialog field and calls refuse() on failure, so its caller only has to stop. Decimals go through
 * QLocale instead and have no range check.
 */
#include "studio/objects/TNumberField.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace {

// Blanks, an optional sign, then decimal digits only: the digits, or nothing.
std::optional<QStringView> integerDigits(const QString& text, bool& negative)
{
    // The result is a view into the caller's text, which must outlive it. One sign is removed, so
    // "-5" gives "5" with negative set, while "+-5" gives nothing.
    QStringView t = QStringView(text).trimmed();
    negative = t.startsWith(u'-');
    if (t.startsWith(u'-') || t.startsWith(u'+'))
        t = t.mid(1);
    if (t.isEmpty())
        return std::nullopt;
    // Only ASCII digits pass; parse() relies on this when it subtracts '0'.
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t;
}

}  // namespace

bool TNumberField::isInteger(const QString& text)
{
    bool negative = false;
    return integerDigits(text, negative).has_value();
}

std::optional<long long> TNumberField::parse(const QString& text, long long min, long long max)
{
    bool negative = false;
    const auto digits = integerDigits(text, negative);
    if (!digits)
        return std::nullopt;
    // Every range a field holds lies far inside 10^18, so a longer number is out of it.
    constexpr unsigned long long limit = 1'000'000'000'000'000'000ull;
    unsigned long long magnitude = 0;
    for (const QChar c : *digits) {
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        // Tested after each digit, so the next step reaches at most 10^19 + 9, which still fits 64
        // unsigned bits.
        if (magnitude > limit)
            return std::nullopt;
    }
    const long long value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

QString TNumberField::rangeMessage(long long min, long long max)
{
    return QStringLiteral("Enter a number from %1 to %2.").arg(min).arg(max);
}

std::optional<int> TNumberField::take(QLineEdit* edit, int min, int max, QWidget* dialog,
                                      const QString& message, std::optional<int> whenEmpty)
{
    // This value skips the range check, so it may lie outside min..max, such as -1 for "not set"
    // in a field of 0 to 18.
    if (whenEmpty && edit->text().trimmed().isEmpty())
        return whenEmpty;
    if (const auto value = parse(edit->text(), min, max))
        return int(*value);
    refuse(edit, dialog, message.isEmpty() ? rangeMessage(min, max) : message);
    return std::nullopt;
}

void TNumberField::refuse(QWidget* field, QWidget* dialog, const QString& message)
{
    TInteraction::current().messageBox(dialog, message, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
    field->setFocus();
    // Other kinds of widget only get the focus.
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
}

QString TNumberField::decimalText(double value, int significantDigits)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', significantDigits);
}

std::optional<double> TNumberField::parseDecimal(const QString& text)
{
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // Infinity and NaN are refused even when the conversion reports success.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}
