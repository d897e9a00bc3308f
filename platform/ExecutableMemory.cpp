/*
 * Hands out blocks of executable memory, either cut from the shared mappings of an ExecutablePool
 * or mapped singly by ExecutableMemory. The pool keeps holes and used blocks by offset: place
 * takes the first hole that fits, and free merges the space back or drops the whole mapping.
 * ExecutableMemory owns one block at a time and gives it back the way it was obtained.
 */
#include "platform/ExecutableMemory.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace {

std::size_t roundUp(std::size_t n, std::size_t unit)
{
    // Rounds up to a multiple of unit, which must not be 0: 17 with unit 16 gives 32, and 16 stays
    // 16.
    return (n + unit - 1) / unit * unit;
}

} // namespace

// Unmaps blocks still in use as well. An ExecutableMemory holds a shared reference to its pool, so
// its block does not outlive the mapping.
ExecutablePool::~ExecutablePool()
{
    for (const Mapping& m : m_mappings)
        munmap(m.base, m.size);
}

bool ExecutablePool::addMapping(std::size_t size)
{
    void* base = mmap(nullptr, size, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return false;
    Mapping m{static_cast<std::uint8_t*>(base), size, {}, {}};
    m.holes.emplace(0, size);
    m_mappings.push_back(std::move(m));
    return true;
}

// offset must be the start of a hole of at least length bytes. The maps change only after both
// protection switches have worked, so a failure leaves the bookkeeping as it was.
void* ExecutablePool::placeIn(Mapping& m, std::size_t offset, std::size_t length, const void* code,
                              std::size_t size)
{
    // Only the pages the block covers are made writable (and not executable) for the copy.
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::uint8_t* first = m.base + offset / page * page;
    // A block may straddle pages: with 4096-byte pages, offset 4080 and length 32 give a span of
    // 8192 from the mapping's base.
    const std::size_t span = roundUp(offset + length, page) - offset / page * page;
    if (mprotect(first, span, PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    if (size > 0)
        std::memcpy(m.base + offset, code, size);
    // Clears the padding, and with it whatever an earlier block left there.
    std::memset(m.base + offset + size, 0, length - size);
    if (mprotect(first, span, PROT_READ | PROT_EXEC) != 0) {
        // Never left writable: without execute rights the pages are useless, not dangerous.
        mprotect(first, span, PROT_NONE);
        return nullptr;
    }
    const auto hole = m.holes.find(offset);
    // The block takes the front of the hole: 32 bytes from a hole 0 -> 65536 leave a hole 32 ->
    // 65504.
    const std::size_t rest = hole->second - length;
    m.holes.erase(hole);
    if (rest > 0)
        m.holes.emplace(offset + length, rest);
    m.blocks.emplace(offset, length);
    return m.base + offset;
}

void* ExecutablePool::place(const void* code, std::size_t size)
{
    if (size > 0 && code == nullptr)
        return nullptr;
    // Empty code still gets 16 bytes, so it has an address of its own and null can mean failure.
    const std::size_t length = roundUp(std::max<std::size_t>(size, 1), alignment);
    // placeIn erases the hole being visited, so the search has to return with its result and
    // cannot go on to the next hole.
    for (Mapping& m : m_mappings)
        for (const auto& [offset, room] : m.holes)
            if (room >= length)
                return placeIn(m, offset, length, code, size);
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    // A block of 100000 bytes gets a mapping of 102400 with 4096-byte pages.
    if (!addMapping(roundUp(std::max(length, mappingSize), page)))
        return nullptr;
    Mapping& m = m_mappings.back();
    void* block = placeIn(m, 0, length, code, size);
    if (!block) {
        // free drops a mapping when its last block goes. This one never had a block, so it is
        // dropped here.
        munmap(m.base, m.size);
        m_mappings.pop_back();
    }
    return block;
}

void ExecutablePool::free(void* block)
{
    const auto* p = static_cast<std::uint8_t*>(block);
    for (auto m = m_mappings.begin(); m != m_mappings.end(); ++m) {
        if (p < m->base || p >= m->base + m->size)
            continue;
        // Only the exact start of a block in use matches. Other pointers, null included, change
        // nothing.
        const auto used = m->blocks.find(static_cast<std::size_t>(p - m->base));
        if (used == m->blocks.end())
            return;
        std::size_t offset = used->first;
        std::size_t length = used->second;
        m->blocks.erase(used);
        if (m->blocks.empty()) {
            munmap(m->base, m->size);
            m_mappings.erase(m);
            return;
        }
        // Joined with the holes on either side, so space does not crumble.
        auto next = m->holes.lower_bound(offset);
        // With holes 0 -> 32 and 64 -> 16, freeing 32 -> 32 first takes in the following hole
        // (length 48), then the one before it, leaving one hole 0 -> 80.
        if (next != m->holes.end() && next->first == offset + length) {
            length += next->second;
            next = m->holes.erase(next);
        }
        if (next != m->holes.begin()) {
            const auto before = std::prev(next);
            if (before->first + before->second == offset) {
                offset = before->first;
                length += before->second;
                m->holes.erase(before);
            }
        }
        m->holes.emplace(offset, length);
        return;
    }
}

ExecutableMemory::~ExecutableMemory()
{
    release();
}

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr)), m_pool(std::move(other.m_pool))
{
}

ExecutableMemory& ExecutableMemory::operator=(ExecutableMemory&& other) noexcept
{
    // Without this check a self-assignment would release the very block it is meant to keep.
    if (this != &other) {
        release();
        m_block = std::exchange(other.m_block, nullptr);
        m_pool = std::move(other.m_pool);
    }
    return *this;
}

bool ExecutableMemory::load(const void* code, std::size_t size)
{
    // The old block goes first, even if loading then fails, so code must not point into it.
    release();
    if (size > blockSize || (size > 0 && code == nullptr))
        return false;
    // The whole blockSize is mapped whatever the code's size. release relies on that for munmap,
    // and fresh anonymous pages supply the zeros after the code.
    void* block = mmap(nullptr, blockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return false;
    if (size > 0)
        std::memcpy(block, code, size);
    if (mprotect(block, blockSize, PROT_READ | PROT_EXEC) != 0) {
        munmap(block, blockSize);
        return false;
    }
    m_block = block;
    return true;
}

bool ExecutableMemory::load(std::shared_ptr<ExecutablePool> pool, const void* code, std::size_t size)
{
    release();
    if (!pool || size > blockSize)
        return false;
    m_block = pool->place(code, size);
    // m_pool is set only for a pooled block, since release decides by it how to give the block
    // back.
    if (m_block)
        m_pool = std::move(pool);
    return m_block != nullptr;
}

void ExecutableMemory::release()
{
    if (m_block == nullptr)
        return;
    if (m_pool)
        m_pool->free(m_block);
    else
        munmap(m_block, blockSize);
    m_block = nullptr;
    // Let go after the block is freed, as this may be the last reference and destroy the pool.
    m_pool.reset();
}
