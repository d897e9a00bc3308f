/*
 * Plain values handed round as one block between the chart, its snapshot and its dialog; the
 * defaulted == compares them member by member.
 */
#pragma once
// The stored fields of a Line chart.
#include <cstdint>

struct TLineChartFields {
    // The lowest 32-bit value marks a missing reference line, so 0 and -1 remain usable as
    // reference values.
    static constexpr std::int32_t none = std::int32_t(0x80000000);
    static constexpr int maxSamples = 1024;

    int area = 0;
    int datablock = 0;
    int address = -1;
    bool doubleRegister = false;  // kept; charts read 16-bit registers
    int minimum = 0;
    int maximum = 65535;
    int format = 0;  // 0 unsigned, 1 signed
    int yDivision = 10000;
    int samples = 64;
    int xDivision = 8;
    bool statistics = false;
    int localBase = -1;
    std::uint32_t lineColour = 0x0000FF;
    int lineWidth = 2;
    std::int32_t referenceColour = -1;  // -1 = none
    std::int32_t referenceValue = none;
    bool mirror = false;

    bool isSigned() const { return format == 1; }
    bool operator==(const TLineChartFields&) const = default;
};
