#include "platform/ExecutableMemory.h"

#include <cstring>
#include <sys/mman.h>
#include <utility>

ExecutableMemory::~ExecutableMemory()
{
    release();
}

ExecutableMemory::ExecutableMemory(ExecutableMemory&& other) noexcept
    : m_block(std::exchange(other.m_block, nullptr))
{
}

ExecutableMemory& ExecutableMemory::operator=(ExecutableMemory&& other) noexcept
{
    if (this != &other) {
        release();
        m_block = std::exchange(other.m_block, nullptr);
    }
    return *this;
}

bool ExecutableMemory::load(const void* code, std::size_t size)
{
    release();
    if (size > blockSize || (size > 0 && code == nullptr))
        return false;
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

void ExecutableMemory::release()
{
    if (m_block != nullptr) {
        munmap(m_block, blockSize);
        m_block = nullptr;
    }
}
