/*
 * Converts between a variable's value and the memory cells that hold it. Numbers take two steps:
 * read and write deal with type, sign and range, while raw and setRaw deal with the layout,
 * passing a 32-bit pattern between them. The two layout functions must mirror each other, or a
 * written value would read back changed. Text bypasses them and has its own pair, readText and
 * writeText. The variable keeps no value itself; each call works on the memory access handed in.
 */
#include "simulation/SimVariable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

using Kind = PlcMemory::SpaceKind;

bool isByteSpace(Kind kind) { return PlcMemory::cellMask(kind) == 0xFF; }

}  // namespace

double SimVariable::lowest() const
{
    switch (type) {
    case Type::Bit: return 0;
    case Type::Byte: return isSigned ? -128 : 0;
    case Type::Int16: return isSigned ? -32768 : 0;
    case Type::Int32: return isSigned ? -2147483648.0 : 0;
    // Slightly inside the range of a float, so a value clamped to it does not become infinite when
    // narrowed.
    case Type::Float: return -3.4e38;
    default: return 0;
    }
}

double SimVariable::highest() const
{
    switch (type) {
    case Type::Bit: return 1;
    case Type::Byte: return isSigned ? 127 : 255;
    case Type::Int16: return isSigned ? 32767 : 65535;
    case Type::Int32: return isSigned ? 2147483647.0 : 4294967295.0;
    case Type::Float: return 3.4e38;
    default: return 0;
    }
}

bool SimVariable::overlaps(const PlcMemory::SpaceKey& other, int first, int count) const
{
    // Both ranges exclude their end: cells 10 and 11 meet a range from 11 but not one from 12. The
    // key must match too, so equal cell numbers in another space do not count.
    return other == key && first < cell + cells && cell < first + count;
}

void SimVariable::serve(PlcMemory::Access& memory) const
{
    int first = cell, last = cell + cells - 1;
    // Coil 13 therefore serves 8 to 15.
    if (key.kind == Kind::Coils || key.kind == Kind::DiscreteInputs) {
        // The server reads bits in whole bytes.
        first &= ~7;
        last |= 7;
    } else if (isByteSpace(key.kind) || key.kind == Kind::Counters || key.kind == Kind::Timers) {
        // An S7 area begins at 0, as a datablock does.
        first = 0;
    }
    memory.serve(key, first, last);
}

std::uint32_t SimVariable::raw(PlcMemory::Access& memory) const
{
    switch (layout) {
    case Layout::Cell: {
        const std::uint32_t v = memory.get(key, cell);
        return bit >= 0 ? (v >> bit) & 1 : v;
    }
    case Layout::WordPair: {
        const std::uint32_t first = memory.get(key, cell), second = memory.get(key, cell + 1);
        // The register holding the high half is shifted up: 0x1234 then 0x5678 gives 0x12345678,
        // or 0x56781234 when swapped.
        return swapped ? second << 16 | first : first << 16 | second;
    }
    case Layout::BigEndian: {
        // The cell count sets the width, so the same loop serves 16-bit and 32-bit values.
        std::uint32_t v = 0;
        for (int i = 0; i < cells; ++i)
            v = v << 8 | memory.get(key, cell + i);
        return v;
    }
    case Layout::LowFirstBytes:
        return memory.get(key, cell) | memory.get(key, cell + 1) << 8;
    default:
        return 0;
    }
}

void SimVariable::setRaw(PlcMemory::Access& memory, std::uint32_t v) const
{
    switch (layout) {
    case Layout::Cell:
        if (bit >= 0) {
            // The cell is read first so that its other bits, which may belong to other variables,
            // survive the write.
            const std::uint32_t old = memory.get(key, cell);
            memory.set(key, cell, v ? old | (1u << bit) : old & ~(1u << bit));
        } else {
            memory.set(key, cell, v);
        }
        break;
    case Layout::WordPair:
        memory.set(key, cell, swapped ? v & 0xFFFF : v >> 16);
        memory.set(key, cell + 1, swapped ? v >> 16 : v & 0xFFFF);
        break;
    case Layout::BigEndian:
        // The first cell gets the highest byte: with two cells the shifts are 8 and 0, with four
        // they run from 24 down to 0.
        for (int i = 0; i < cells; ++i)
            memory.set(key, cell + i, (v >> (8 * (cells - 1 - i))) & 0xFF);
        break;
    case Layout::LowFirstBytes:
        memory.set(key, cell, v & 0xFF);
        memory.set(key, cell + 1, (v >> 8) & 0xFF);
        break;
    default:
        break;
    }
}

double SimVariable::read(PlcMemory::Access& memory) const
{
    const std::uint32_t v = raw(memory);
    switch (type) {
    case Type::Bit: return v & 1;
    case Type::Byte: return isSigned ? std::int8_t(v) : double(v & 0xFF);
    // The narrowing cast brings the sign back: 0xFFFE reads as -2 when signed and 65534 when not.
    case Type::Int16: return isSigned ? std::int16_t(v) : double(v & 0xFFFF);
    case Type::Int32: return isSigned ? double(std::int32_t(v)) : double(v);
    case Type::Float: {
        float f = 0;
        // The pattern is copied bit for bit; a cast would convert the integer's value instead.
        std::memcpy(&f, &v, sizeof f);
        return f;
    }
    default: return 0;
    }
}

void SimVariable::write(PlcMemory::Access& memory, double value) const
{
    // clamp lets NaN through and llround has no defined result for it, so it becomes 0 first.
    if (std::isnan(value))
        value = 0;
    value = std::clamp(value, lowest(), highest());
    if (type == Type::Float) {
        const float f = float(value);
        std::uint32_t v = 0;
        std::memcpy(&v, &f, sizeof v);
        setRaw(memory, v);
        return;
    }
    // Halves round away from zero. The long long holds both -2147483648 and 4294967295, and the
    // cast keeps the low 32 bits, so -2 becomes 0xFFFFFFFE and a big-endian word stores 0xFF,
    // 0xFE.
    const long long n = std::llround(value);
    setRaw(memory, std::uint32_t(n));
}

std::string SimVariable::readText(PlcMemory::Access& memory) const
{
    std::string text;
    if (layout == Layout::RegisterString) {
        // Characters lie two to a register, high byte first, and end at a zero byte, at length or
        // with the last register.
        for (int i = 0; i < cells && int(text.size()) < length; ++i) {
            const std::uint32_t word = memory.get(key, cell + i);
            for (const std::uint32_t c : {word >> 8, word & 0xFF}) {
                if (c == 0 || int(text.size()) >= length)
                    return text;
                text.push_back(char(c));
            }
        }
    } else if (layout == Layout::S7String) {
        // The length byte comes from memory and may exceed the variable's own, so it is limited
        // before it counts the characters to read.
        const int current = std::min<int>(int(memory.get(key, cell + 1)), length);
        for (int i = 0; i < current; ++i)
            text.push_back(char(memory.get(key, cell + 2 + i)));
    }
    return text;
}

void SimVariable::writeText(PlcMemory::Access& memory, const std::string& value) const
{
    const std::string text = value.substr(0, std::size_t(length));
    if (layout == Layout::RegisterString) {
        for (int i = 0; i < cells; ++i) {
            // Past the end of the text this yields 0, which ends the string and clears old
            // characters: "ABC" is stored as 0x4142, 0x4300, then zeros.
            const auto at = [&](std::size_t n) { return n < text.size() ? std::uint8_t(text[n]) : 0u; };
            memory.set(key, cell + i, at(2 * std::size_t(i)) << 8 | at(2 * std::size_t(i) + 1));
        }
    } else if (layout == Layout::S7String) {
        // The header takes the maximum length first and the current one second; readText relies on
        // the second.
        memory.set(key, cell, std::uint32_t(length));
        memory.set(key, cell + 1, std::uint32_t(text.size()));
        for (int i = 0; i < length; ++i)
            memory.set(key, cell + 2 + i, i < int(text.size()) ? std::uint8_t(text[std::size_t(i)]) : 0);
    }
}

std::string SimVariable::show(PlcMemory::Access& memory) const
{
    if (isText())
        return "\"" + readText(memory) + "\"";
    char text[64];
    // A float shows up to six significant digits; the other types print without decimals or
    // exponent, up to 4294967295.
    if (type == Type::Float)
        std::snprintf(text, sizeof text, "%g", read(memory));
    else
        std::snprintf(text, sizeof text, "%.0f", read(memory));
    return text;
}
