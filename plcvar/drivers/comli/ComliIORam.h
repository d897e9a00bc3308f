#pragma once
// Image of a COMLI slave's 16384 I/O bits as 2048 bytes, with a valid bit per I/O bit and a poll
// mark per byte. Written by the communication thread, read and marked by client threads.
#include <array>
#include <atomic>
#include <cstdint>

class ComliIORam {
public:
    static constexpr int BYTES = 2048;

    ComliIORam() = default;
    ComliIORam(const ComliIORam&) = delete;
    ComliIORam& operator=(const ComliIORam&) = delete;

    static bool inRange(int byteAddress) { return byteAddress >= 0 && byteAddress < BYTES; }

    std::uint8_t byte(int address) const;
    bool bit(int bitAddress) const;
    bool bitValid(int bitAddress) const;
    bool byteValid(int address) const;
    void clearBitValid(int bitAddress);
    void setByte(int address, std::uint8_t value);
    // Stores a polled byte and makes its eight bits valid.
    void store(int address, std::uint8_t value);
    void invalidate(int first, int last);
    void mark(int address);
    bool marked(int address) const;

private:
    std::array<std::atomic<std::uint8_t>, BYTES> data{};
    std::array<std::atomic<std::uint8_t>, BYTES> validBits{};
    std::array<std::atomic<std::uint8_t>, BYTES> marks{};
};
