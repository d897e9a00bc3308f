#pragma once
// The stored fields every text kind shares (Text, Date, Time, Numeric variable), kept together
// so clones and snapshots copy them in one step.
#include "studio/document/TLogFont.h"

#include <cstdint>
#include <string>

struct TTextFields {
    // Alignment values of the text-alignment flags (top-aligned).
    static constexpr std::uint16_t alignLeft = 0;
    static constexpr std::uint16_t alignRight = 2;
    static constexpr std::uint16_t alignCenter = 6;
    static constexpr std::uint32_t defaultLinkColour = 0xFF0000;  // blue as 0x00bbggrr
    static constexpr std::size_t maxText = 256;
    static constexpr std::size_t maxLinkTarget = 255;

    std::string text = "Text";
    std::uint16_t alignment = alignLeft;
    bool fit = true;
    TLogFont font;
    std::uint32_t textColour = 0;
    bool transparent = true;
    bool link = false;
    std::string linkTarget;
    std::uint32_t linkColour = defaultLinkColour;

    bool operator==(const TTextFields&) const = default;
};
