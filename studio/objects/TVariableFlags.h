#pragma once
// Packing of a variable reference into a kind's flags word: the area in bits 20 to 23, the low
// byte of the datablock number in bits 24 to 31 and, when the number is above 255, its high
// byte in the common record's kind byte with a kind-specific flag bit telling so.
#include <cstdint>
#include <string>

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

// An address of -1 (a new object's) or 65535 names no variable.
inline bool hasAddress(std::int32_t address)
{
    return address >= 0 && address != 65535;
}

// The answer to "uses channel": areas the server does not poll from the PLC (System 6, Local 7,
// Const 9, Objects 10) use none.
inline int usesChannel(int area, std::int32_t address, int ownChannel, int asked)
{
    if (area == 6 || area == 7 || area == 9 || area == 10 || !hasAddress(address))
        return 0;
    return asked == ownChannel ? 1 : 0;
}

inline int usesAreaOnChannel(int area, std::int32_t address, int ownChannel, int askedChannel,
                             int askedArea)
{
    return askedChannel == ownChannel && askedArea == area && hasAddress(address) ? 1 : 0;
}

// The variable line of a page dump.
inline std::string describe(int area, int datablock, std::int32_t address, bool is32Bit)
{
    return std::to_string(area) + " " + std::to_string(datablock) + " " + std::to_string(address) +
           (is32Bit ? " 32-bit" : "");
}

}  // namespace TVariableFlags
