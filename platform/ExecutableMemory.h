#pragma once
// A block of memory for machine code: written while it is read-write, then switched to
// read-execute. It is never writable and executable at the same time.
#include <cstddef>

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
    void release();

    const void* address() const { return m_block; }
    bool empty() const { return m_block == nullptr; }

private:
    void* m_block = nullptr;
};
