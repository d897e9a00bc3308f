#pragma once
// Packing of a variable reference into a kind's flags word: the area in bits 20 to 23, the low
// byte of the datablock number in bits 24 to 31 and, when the number is above 255, its high
// byte in the common record's kind byte with a kind-specific flag bit telling so.
#include <cstdint>

namespace TVariableFlags {

inline std::uint32_t pack(int area, int datablock, std::uint32_t highFlag)
{
    return (std::uint32_t(area & 0xF) << 20) | (std::uint32_t(datablock & 0xFF) << 24) |
           (datablock > 255 ? highFlag : 0);
}

inline int area(std::uint32_t flags)
{
    return int(flags >> 20) & 0xF;
}

inline int datablock(std::uint32_t flags, std::uint32_t highFlag, std::uint8_t kindByte)
{
    return int(flags >> 24) + ((flags & highFlag) ? 256 * kindByte : 0);
}

inline std::uint8_t kindByte(int datablock)
{
    return std::uint8_t((datablock >> 8) & 0xFF);
}

}  // namespace TVariableFlags
