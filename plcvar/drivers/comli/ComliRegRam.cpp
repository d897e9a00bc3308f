/*
 * Holds register values, valid flags and poll marks in parallel atomic arrays shared without a
 * lock. Addresses outside the image read as 0 and are ignored on writing.
 */
#include "plcvar/drivers/comli/ComliRegRam.h"

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
std::size_t at(int reg) { return static_cast<std::size_t>(reg); }
} // namespace

std::uint16_t ComliRegRam::value(int reg) const
{
    return inRange(reg) ? data[at(reg)].load(relaxed) : 0;
}

bool ComliRegRam::valid(int reg) const
{
    // Tested before the range, because these addresses have no entry in the arrays.
    if (reg > 0xEFFF)
        return true;
    return inRange(reg) && validFlags[at(reg)].load(std::memory_order_acquire) != 0;
}

void ComliRegRam::setValue(int reg, std::uint16_t v)
{
    if (inRange(reg))
        data[at(reg)].store(v, relaxed);
}

void ComliRegRam::store(int reg, std::uint16_t v)
{
    if (!inRange(reg))
        return;
    data[at(reg)].store(v, relaxed);
    // The release follows the value, so a reader that sees the flag through valid() also sees the
    // register.
    validFlags[at(reg)].store(1, std::memory_order_release);
}

void ComliRegRam::invalidate(int first, int last)
{
    for (int r = first; r <= last; ++r)
        if (inRange(r))
            validFlags[at(r)].store(0, relaxed);
}

void ComliRegRam::mark(int reg)
{
    if (inRange(reg))
        marks[at(reg)].store(1, relaxed);
}

bool ComliRegRam::marked(int reg) const
{
    return inRange(reg) && marks[at(reg)].load(relaxed) != 0;
}
