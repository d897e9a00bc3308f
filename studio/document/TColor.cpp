/*
 * Packs and unpacks colour words by shifting bytes, red in the lowest, and reads or prints them as
 * text with red first.
 */
#include "studio/document/TColor.h"

QColor TColor::toQColor(std::uint32_t word)
{
    return QColor(int(word & 0xFF), int((word >> 8) & 0xFF), int((word >> 16) & 0xFF));
}

std::uint32_t TColor::fromQColor(const QColor& color)
{
    return fromRgb(color.red(), color.green(), color.blue());
}

std::uint32_t TColor::fromRgb(int red, int green, int blue)
{
    // The masks keep a component from spilling into its neighbour; 256 becomes 0.
    return std::uint32_t(red & 0xFF) | (std::uint32_t(green & 0xFF) << 8) |
           (std::uint32_t(blue & 0xFF) << 16);
}

QString TColor::toHexText(std::uint32_t word)
{
    // Swaps red and blue and leaves green in place: 0x00332211 prints as "112233".
    const std::uint32_t rgb = ((word & 0xFF) << 16) | (word & 0xFF00) | ((word >> 16) & 0xFF);
    return QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper();
}

std::optional<std::uint32_t> TColor::fromHexText(const QString& text)
{
    std::uint64_t value = 0;
    int digits = 0;
    for (const QChar c : text) {
        const int digit = QStringLiteral("0123456789abcdef").indexOf(c.toLower());
        if (digit < 0)
            break;
        value = value * 16 + std::uint64_t(digit);
        ++digits;
        // Testing after each digit also keeps value from overflowing on long input; leading zeros
        // do no harm.
        if (value >= 0x1000000)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    return fromRgb(int(value >> 16), int((value >> 8) & 0xFF), int(value & 0xFF));
}
