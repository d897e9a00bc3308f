#pragma once
// Memory for machine code: written while it is read-write, then switched to read-execute. It is
// never writable and executable at the same time.
//
// A block either has a mapping of its own or lives in a pool that many blocks share (the
// scripts of one page), so that thousands of small scripts do not cost a mapping each.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Mappings of 64 KiB (larger for a larger block) holding blocks first-fit. Copying a block in
// makes its mapping read-write for that moment, so the other blocks of the mapping must not be
// running then: one thread uses a pool.
class ExecutablePool {
public:
    static constexpr std::size_t mappingSize = 65536;
    static constexpr std::size_t alignment = 16;

    ExecutablePool() = default;
    ~ExecutablePool();
    ExecutablePool(const ExecutablePool&) = delete;
    ExecutablePool& operator=(const ExecutablePool&) = delete;

    // A copy of code, executable; nullptr when the system refuses memory.
    void* place(const void* code, std::size_t size);
    // Gives back a block of place(); a mapping left empty is unmapped.
    void free(void* block);
    std::size_t mappingCount() const { return m_mappings.size(); }

private:
    struct Mapping {
        std::uint8_t* base;
        std::size_t size;
        std::map<std::size_t, std::size_t> holes;   // offset -> length, free space
        std::map<std::size_t, std::size_t> blocks;  // offset -> length, in use
    };
    bool addMapping(std::size_t size);
    void* placeIn(Mapping& mapping, std::size_t offset, std::size_t length, const void* code,
                  std::size_t size);

    std::vector<Mapping> m_mappings;
};

class ExecutableMemory {
public:
    static constexpr std::size_t blockSize = 65536;

    ExecutableMemory() = default;
    ~ExecutableMemory();
    ExecutableMemory(ExecutableMemory&& other) noexcept;
    ExecutableMemory& operator=(ExecutableMemory&& other) noexcept;
    ExecutableMemory(const ExecutableMemory&) = delete;
    ExecutableMemory& operator=(const ExecutableMemory&) = delete;

    // Replaces the block by a fresh one holding a copy of code (the rest zero), executable.
    // False, and no block, when size exceeds blockSize or the system refuses the mapping.
    bool load(const void* code, std::size_t size);
    // The same, placed in a pool, which the block keeps alive.
    bool load(std::shared_ptr<ExecutablePool> pool, const void* code, std::size_t size);
    void release();

    const void* address() const { return m_block; }
    bool empty() const { return m_block == nullptr; }

private:
    void* m_block = nullptr;
    std::shared_ptr<ExecutablePool> m_pool;
};
