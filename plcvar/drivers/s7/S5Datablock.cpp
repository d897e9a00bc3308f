/*
 * Joins the poll to its readers through one cell per byte: clients mark bytes, markedRuns turns
 * the marks into spans to read, and store files the answer and raises the valid flags. Validity is
 * published with release and read with acquire, so call valid before byte. Marks are set but never
 * cleared here, so the poll set of an image only grows.
 */
#include "plcvar/drivers/s7/S5Datablock.h"

namespace {
constexpr auto relaxed = std::memory_order_relaxed;
}

std::uint8_t S5Datablock::byte(int address) const
{
    return inRange(address) ? data[static_cast<std::size_t>(address)].load(relaxed) : 0;
}

bool S5Datablock::valid(int address) const
{
    return inRange(address) && validFlags[static_cast<std::size_t>(address)].load(std::memory_order_acquire) != 0;
}

void S5Datablock::mark(int address)
{
    if (inRange(address))
        marks[static_cast<std::size_t>(address)].store(1, relaxed);
}

void S5Datablock::clearValid(int address)
{
    if (inRange(address))
        validFlags[static_cast<std::size_t>(address)].store(0, relaxed);
}

void S5Datablock::store(int address, const std::uint8_t* bytes, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!inRange(address + i))
            return;
        const auto at = static_cast<std::size_t>(address + i);
        data[at].store(bytes[i], relaxed);
        // Data first, then validity: a reader that sees the flag sees the byte.
        validFlags[at].store(1, std::memory_order_release);
    }
}

bool S5Datablock::marked(int element, int elementSize) const
{
    // No range check here: the caller keeps element below SIZE / elementSize.
    for (int i = 0; i < elementSize; ++i)
        if (marks[static_cast<std::size_t>(element * elementSize + i)].load(relaxed))
            return true;
    return false;
}

std::vector<S5Datablock::Run> S5Datablock::markedRuns(int window, int elementSize) const
{
    std::vector<Run> runs;
    const int elements = SIZE / elementSize;
    for (int k = 0; k < elements; ++k) {
        if (!marked(k, elementSize))
            continue;
        int last = k;
        // The reach is counted from k, not from the last mark found. With window 4 and marks at 0,
        // 3 and 6, the first run is 0 to 3 and 6 starts its own.
        for (int n = k + 1; n <= k + window && n < elements; ++n)
            if (marked(n, elementSize))
                last = n;
        runs.push_back({k, last - k + 1});
        k = last;
    }
    return runs;
}

void S5Datablock::clearAllValid()
{
    for (auto& flag : validFlags)
        flag.store(0, std::memory_order_relaxed);
}
