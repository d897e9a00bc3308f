#pragma once
// Colour words as the page file stores them (0x00bbggrr) and as dialogs show them
// ("%06X" in red, green, blue order). Conversion to Qt happens only here.
#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

class TColor {
public:
    static QColor toQColor(std::uint32_t word);
    static std::uint32_t fromQColor(const QColor& color);
    static std::uint32_t fromRgb(int red, int green, int blue);

    // Six hexadecimal digits, red first.
    static QString toHexText(std::uint32_t word);
    // Leading hexadecimal digits (case-insensitive) up to the first other character, read as
    // RRGGBB. Empty when the text does not start with a digit or the value is not below
    // 0x1000000.
    static std::optional<std::uint32_t> fromHexText(const QString& text);
};
