#pragma once
// How an object tunes floating-point, fixed decimal and hexadecimal output. Stored as 64 bytes:
// the four fields, then twelve reserved words.
#include <cstdint>

class TPanelStream;

struct TNumberFormat {
    static constexpr std::int32_t notSet = -1;
    // Float kinds.
    static constexpr std::int32_t general = 0;
    static constexpr std::int32_t exponent = 1;
    static constexpr std::int32_t fixed = 2;
    static constexpr std::int32_t number = 3;
    static constexpr std::int32_t currency = 4;
    // Hex flags.
    static constexpr std::uint32_t hexPrefix = 1;
    static constexpr std::uint32_t hexLeadingZeros = 2;

    std::int32_t floatKind = notSet;
    std::int32_t width = notSet;  // kept and stored only
    std::int32_t precision = notSet;
    std::uint32_t hexFlags = hexLeadingZeros;

    // What an object read from a file without the record gets.
    static TNumberFormat forMissingRecord();

    static TNumberFormat read(TPanelStream& s);
    void write(TPanelStream& s) const;

    bool operator==(const TNumberFormat&) const = default;
};
