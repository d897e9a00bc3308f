/*
 * Keeps polled bytes, valid bits and poll marks in three parallel atomic arrays, so threads share
 * them without a lock. Polled data goes in through store(), readers ask bitValid() or byteValid()
 * before they use a value, and addresses outside the image read as 0 or invalid and are ignored on
 * writing.
 */
#include "plcvar/drivers/comli/ComliIORam.h"

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
std::size_t at(int address) { return static_cast<std::size_t>(address); }
} // namespace

std::uint8_t ComliIORam::byte(int address) const
{
    return inRange(address) ? data[at(address)].load(relaxed) : 0;
}

bool ComliIORam::bit(int bitAddress) const
{
    return (byte(bitAddress >> 3) >> (bitAddress & 7)) & 1;
}

bool ComliIORam::bitValid(int bitAddress) const
{
    const int address = bitAddress >> 3;
    return bitAddress >= 0 && inRange(address)
           && ((validBits[at(address)].load(std::memory_order_acquire) >> (bitAddress & 7)) & 1);
}

bool ComliIORam::byteValid(int address) const
{
    return inRange(address) && validBits[at(address)].load(std::memory_order_acquire) == 0xFF;
}

void ComliIORam::clearBitValid(int bitAddress)
{
    // Bit 83 is bit 3 of byte 10: its valid bits go from 0xFF to 0xF7, so byteValid(10) turns
    // false while the other seven bits stay valid.
    if (bitAddress >= 0 && inRange(bitAddress >> 3))
        validBits[at(bitAddress >> 3)].fetch_and(
            static_cast<std::uint8_t>(~(1u << (bitAddress & 7))));
}

void ComliIORam::setByte(int address, std::uint8_t value)
{
    if (inRange(address))
        data[at(address)].store(value, relaxed);
}

void ComliIORam::store(int address, std::uint8_t value)
{
    if (!inRange(address))
        return;
    data[at(address)].store(value, relaxed);
    // Released after the data, so a reader that acquires the valid bits also sees the byte.
    validBits[at(address)].store(0xFF, std::memory_order_release);
}

void ComliIORam::invalidate(int first, int last)
{
    for (int a = first; a <= last; ++a)
        if (inRange(a))
            validBits[at(a)].store(0, relaxed);
}

void ComliIORam::mark(int address)
{
    if (inRange(address))
        marks[at(address)].store(1, relaxed);
}

bool ComliIORam::marked(int address) const
{
    return inRange(address) && marks[at(address)].load(relaxed) != 0;
}
