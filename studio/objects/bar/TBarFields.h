/*
 * Value type holding a bar's settings, whose defaults apply to a new bar; format 6 scales by the
 * float limits, the other formats by the integer ones.
 */
#pragma once
// The stored fields of a Bar indicator.
#include <cstdint>

struct TBarFields {
    int area = 0;
    int datablock = 0;
    std::int32_t address = -1;  // none
    bool is32Bit = false;
    std::int32_t minimum = 0;
    std::int32_t maximum = 65535;
    float floatMinimum = 0.0f;
    float floatMaximum = 100.0f;
    std::int32_t format = 0;  // 0 unsigned, 1 signed, 6 float
    std::uint32_t background = 0x3F3F3F;
    std::uint32_t barColour = 0xFF4040;
    bool vertical = false;
    bool reverse = false;
    bool transparent = false;
    bool range4to20 = false;

    // Compares member by member, so a NaN limit makes even identical copies unequal.
    bool operator==(const TBarFields&) const = default;
};
