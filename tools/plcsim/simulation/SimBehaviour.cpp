/*
 * Computes a simulated value from the elapsed seconds and the fields alone, keeping nothing
 * between calls, and translates kinds to and from the words of the behaviours file through one
 * table.
 */
#include "simulation/SimBehaviour.h"

#include <cmath>
#include <numbers>

namespace {

const struct {
    SimBehaviour::Kind kind;
    const char* name;
} kinds[] = {
    {SimBehaviour::Kind::Constant, "constant"}, {SimBehaviour::Kind::Ramp, "ramp"},
    {SimBehaviour::Kind::Sine, "sine"},         {SimBehaviour::Kind::Toggle, "toggle"},
    {SimBehaviour::Kind::Echo, "echo"},         {SimBehaviour::Kind::Copy, "copy"},
};

}  // namespace

double SimBehaviour::valueAt(double seconds) const
{
    // The fraction of the cycle count decides the value: period 10 and phase 0.25 at 12 seconds
    // give 1.45 cycles and part 0.45, so a toggle is still at its minimum. The period must not be
    // 0.
    const double cycles = seconds / period + phase;
    const double part = cycles - std::floor(cycles);
    switch (kind) {
    case Kind::Ramp:
        return minimum + (maximum - minimum) * part;
    case Kind::Sine:
        return (minimum + maximum) / 2 + (maximum - minimum) / 2 * std::sin(2 * std::numbers::pi * part);
    case Kind::Toggle:
        return part < 0.5 ? minimum : maximum;
    default:
        return value;
    }
}

const char* SimBehaviour::kindName(Kind kind)
{
    for (const auto& k : kinds)
        if (k.kind == kind)
            return k.name;
    return "";
}

bool SimBehaviour::kindFromName(const std::string& name, Kind& kind)
{
    for (const auto& k : kinds)
        if (name == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}
