/*
 * Stores the cells of the simulated PLCs and decides which of them a master may use. The served
 * span of a space, grown by serve, settles exists and covers, while get and set look only at the
 * space's size. Code that answers a master therefore has to ask covers first.
 */
#include "memory/PlcMemory.h"

#include <algorithm>

int PlcMemory::sizeOf(SpaceKind kind)
{
    switch (kind) {
    case SpaceKind::LongRegisters: return 512;
    case SpaceKind::ComliIO: return 2048;
    case SpaceKind::ComliRegisters: return 3072;
    default: return 65536;
    }
}

std::uint32_t PlcMemory::cellMask(SpaceKind kind)
{
    switch (kind) {
    case SpaceKind::Coils:
    case SpaceKind::DiscreteInputs: return 1;
    case SpaceKind::ComliIO:
    case SpaceKind::Datablock:
    case SpaceKind::Inputs:
    case SpaceKind::Outputs:
    case SpaceKind::Marks: return 0xFF;
    case SpaceKind::LongRegisters: return 0xFFFFFFFF;
    default: return 0xFFFF;
    }
}

void PlcMemory::Access::serve(const SpaceKey& key, int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, sizeOf(key.kind) - 1);
    if (last < first)
        return;
    Space& space = memory.spaces[key];
    // A new space has the empty span 0 to -1. Merging into it would pull the start to 0: serving
    // 100 to 109 would serve 0 to 109.
    if (space.last < space.first) {
        space.first = first;
        space.last = last;
    } else {
        space.first = std::min(space.first, first);
        space.last = std::max(space.last, last);
    }
}

bool PlcMemory::Access::exists(const SpaceKey& key) const
{
    if (memory.lenient)
        return true;
    const auto found = memory.spaces.find(key);
    return found != memory.spaces.end() && found->second.first <= found->second.last;
}

bool PlcMemory::Access::covers(const SpaceKey& key, int first, int count) const
{
    if (count < 1 || first < 0)
        return false;
    // Computed in 64 bits, so that a large first and count cannot overflow.
    const long long last = static_cast<long long>(first) + count - 1;
    if (memory.lenient)
        return last < sizeOf(key.kind);
    const auto found = memory.spaces.find(key);
    return found != memory.spaces.end() && first >= found->second.first && last <= found->second.last;
}

std::uint32_t PlcMemory::Access::get(const SpaceKey& key, int index)
{
    // Uses find, not [], so reading an unknown space gives 0 without creating it.
    const auto found = memory.spaces.find(key);
    if (index < 0 || index >= sizeOf(key.kind) || found == memory.spaces.end())
        return 0;
    const std::size_t chunk = std::size_t(index / chunkCells);
    const auto& chunks = found->second.chunks;
    return chunk < chunks.size() && chunks[chunk] ? chunks[chunk][std::size_t(index % chunkCells)] : 0;
}

void PlcMemory::Access::set(const SpaceKey& key, int index, std::uint32_t value)
{
    if (index < 0 || index >= sizeOf(key.kind))
        return;
    auto& chunks = memory.spaces[key].chunks;
    // Cell 3000 lies in chunk 2 at offset 952. Chunks 0 and 1 may stay null and read as 0.
    const std::size_t chunk = std::size_t(index / chunkCells);
    if (chunks.size() <= chunk)
        chunks.resize(chunk + 1);
    if (!chunks[chunk])
        chunks[chunk] = std::make_unique<std::uint32_t[]>(chunkCells);
    chunks[chunk][std::size_t(index % chunkCells)] = value & cellMask(key.kind);
}

void PlcMemory::Access::written(const SpaceKey& key, int first, int count)
{
    // The observer gets this Access because the lock is held and not recursive; opening another
    // one there would deadlock.
    if (memory.writeObserver)
        memory.writeObserver(*this, {key, first, count, std::chrono::system_clock::now()});
}
