#pragma once
// A font description as the page file stores it (16-bit layout, 50 bytes). The integers are
// held as 32-bit values: truncated to 16 bits on writing and sign-extended on reading.
#include <cstdint>
#include <string>

struct TLogFont {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;  // at most 31 characters

    bool operator==(const TLogFont&) const = default;
};
