#include "platform/ExecutableMemory.h"

#include <gtest/gtest.h>

#include <cstring>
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
        if (at >= from && at < to)
            return perms.substr(0, 3);
    }
    return {};
}

TEST(ExecutableMemory, blockIsReadExecuteNeverWritable)
{
    const unsigned char code[] = {0xC3, 0x90};
    ExecutableMemory block;
    ASSERT_TRUE(block.load(code, sizeof code));
    EXPECT_EQ(protectionOf(block.address()), "r-x");
    const auto* bytes = static_cast<const unsigned char*>(block.address());
    EXPECT_EQ(std::memcmp(bytes, code, sizeof code), 0);
    EXPECT_EQ(bytes[ExecutableMemory::blockSize - 1], 0);
}

TEST(ExecutableMemory, oversizedCodeIsRefusedAndReleaseUnmaps)
{
    ExecutableMemory block;
    std::string big(ExecutableMemory::blockSize + 1, '\x90');
    EXPECT_FALSE(block.load(big.data(), big.size()));
    EXPECT_TRUE(block.empty());
    ASSERT_TRUE(block.load(big.data(), ExecutableMemory::blockSize));
    const void* address = block.address();
    ExecutableMemory moved = std::move(block);
    EXPECT_TRUE(block.empty());
    EXPECT_EQ(moved.address(), address);
    moved.release();
    EXPECT_EQ(protectionOf(address), "");
}

} // namespace
