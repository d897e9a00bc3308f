/*
 * Checks that machine code can be placed in memory that is executable but not writable, both as a
 * block of its own and through a shared ExecutablePool. Protection is read back from the kernel's
 * list of mappings, and an empty answer there means the address is unmapped. The pool tests also
 * run the placed code, so they are built for x86 processors only. Each block returns its own
 * number, which reveals one that was overwritten or misplaced.
 */
#include "platform/ExecutableMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The protection flags of the mapping that holds address, from /proc/self/maps.
std::string protectionOf(const void* address)
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    while (std::getline(maps, line)) {
        std::istringstream in(line);
        std::uintptr_t from = 0;
        std::uintptr_t to = 0;
        char dash = 0;
        std::string perms;
        in >> std::hex >> from >> dash >> to >> perms;
        // The end of a range is exclusive. The fourth flag, private or shared, is cut off, so
        // callers compare with three characters such as "r-x".
        if (at >= from && at < to)
            return perms.substr(0, 3);
    }
    return {};
}

TEST(ExecutableMemory, blockIsReadExecuteNeverWritable)
{
    // These bytes are only compared and not run, so the test holds on any processor.
    const unsigned char code[] = {0xC3, 0x90};
    ExecutableMemory block;
    ASSERT_TRUE(block.load(code, sizeof code));
    EXPECT_EQ(protectionOf(block.address()), "r-x");
    const auto* bytes = static_cast<const unsigned char*>(block.address());
    EXPECT_EQ(std::memcmp(bytes, code, sizeof code), 0);
    // A short load still provides a whole block, with zeros after the code.
    EXPECT_EQ(bytes[ExecutableMemory::blockSize - 1], 0);
}

TEST(ExecutableMemory, oversizedCodeIsRefusedAndReleaseUnmaps)
{
    ExecutableMemory block;
    std::string big(ExecutableMemory::blockSize + 1, '\x90');
    EXPECT_FALSE(block.load(big.data(), big.size()));
    EXPECT_TRUE(block.empty());
    // Exactly blockSize bytes still fit, and the refused load before has left the block usable.
    ASSERT_TRUE(block.load(big.data(), ExecutableMemory::blockSize));
    const void* address = block.address();
    // Moving hands over the mapping without copying it: the address stays the same, so pointers to
    // the code remain good.
    ExecutableMemory moved = std::move(block);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(moved.address(), address);
    moved.release();
    EXPECT_EQ(protectionOf(address), "");
}

#if defined(__x86_64__) || defined(__i386__)
// mov eax, value; ret
std::array<unsigned char, 6> returning(std::uint32_t value)
{
    // The immediate is little-endian: 300 gives B8 2C 01 00 00 C3.
    return {0xB8, static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
            static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24), 0xC3};
}

int call(const void* code)
{
    // An int result comes back in EAX on both 32-bit and 64-bit x86, so the same six bytes serve
    // both builds.
    return reinterpret_cast<int (*)()>(const_cast<void*>(code))();
}

// Thousands of scripts share a few mappings; placing one never leaves another unrunnable or
// any page writable, and freed room is used again.
TEST(ExecutablePool, blocksShareMappingsAndStayRunnable)
{
    auto pool = std::make_shared<ExecutablePool>();
    std::vector<ExecutableMemory> blocks(3000);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto code = returning(static_cast<std::uint32_t>(i));
        ASSERT_TRUE(blocks[i].load(pool, code.data(), code.size()));
    }
    EXPECT_LE(pool->mappingCount(), 2u);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_EQ(protectionOf(blocks[i].address()), "r-x") << i;
        ASSERT_EQ(call(blocks[i].address()), static_cast<int>(i));
    }
    // Freeing every second block leaves holes between blocks still in use, so no mapping becomes
    // empty as a whole.
    for (std::size_t i = 0; i < blocks.size(); i += 2)
        blocks[i].release();
    const std::size_t mappings = pool->mappingCount();
    for (std::size_t i = 0; i < blocks.size(); i += 2) {
        // The offset tells new code from old: block 4 must now return 100004, while block 5, never
        // released, still returns 5.
        const auto code = returning(static_cast<std::uint32_t>(i + 100000));
        ASSERT_TRUE(blocks[i].load(pool, code.data(), code.size()));
    }
    EXPECT_EQ(pool->mappingCount(), mappings) << "freed room is used again";
    for (std::size_t i = 0; i < blocks.size(); ++i)
        ASSERT_EQ(call(blocks[i].address()), static_cast<int>(i % 2 ? i : i + 100000));

    // Blocks keep their pool: the owner letting go of it unmaps nothing still in use.
    const void* last = blocks.back().address();
    pool.reset();
    EXPECT_EQ(call(last), static_cast<int>(blocks.size() - 1));
    blocks.clear();
    EXPECT_EQ(protectionOf(last), "") << "the last block gone, the mapping goes";
}

TEST(ExecutablePool, largeBlocksGetTheirOwnMappingAndOversizedAreRefused)
{
    auto pool = std::make_shared<ExecutablePool>();
    std::string big(ExecutableMemory::blockSize, '\x90');
    const auto tail = returning(42);
    // The return sequence sits at the very end behind NOPs, so getting 42 proves that the block
    // was copied and is executable up to its last byte.
    std::copy(tail.begin(), tail.end(), big.end() - static_cast<std::ptrdiff_t>(tail.size()));
    ExecutableMemory a, b;
    ASSERT_TRUE(a.load(pool, big.data(), big.size()));
    ASSERT_TRUE(b.load(pool, tail.data(), tail.size()));
    EXPECT_EQ(call(a.address()), 42);
    EXPECT_EQ(call(b.address()), 42);
    big.push_back('\x90');
    // The block still holds code from the first load; a refused load drops that too.
    EXPECT_FALSE(a.load(pool, big.data(), big.size()));
    EXPECT_TRUE(a.empty());
}
#endif

} // namespace
