#pragma once
// Byte image of one S7 memory area (a datablock, I, M, Q, counters or timers): data, a valid
// flag and a poll mark per byte. The communication thread stores polled bytes while client
// threads read and mark them, so every cell is a relaxed atomic.
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class S5Datablock {
public:
    static constexpr int SIZE = 4096;

    struct Run {
        int start;
        int count;
    };

    S5Datablock() = default;
    S5Datablock(const S5Datablock&) = delete;
    S5Datablock& operator=(const S5Datablock&) = delete;

    static bool inRange(int address) { return address >= 0 && address < SIZE; }

    std::uint8_t byte(int address) const;
    bool valid(int address) const;
    void mark(int address);
    void clearValid(int address);
    void clearAllValid();
    // Stores polled bytes and marks them valid; bytes past the image are dropped.
    void store(int address, const std::uint8_t* data, int count);

    // The poll runs over elements of elementSize bytes (2 for counters and timers, an element
    // being marked when either byte is): each run starts at a marked element and reaches the
    // last marked element within the next window elements, so it holds at most window + 1.
    std::vector<Run> markedRuns(int window, int elementSize) const;

private:
    bool marked(int element, int elementSize) const;

    std::array<std::atomic<std::uint8_t>, SIZE> data{};
    std::array<std::atomic<std::uint8_t>, SIZE> validFlags{};
    std::array<std::atomic<std::uint8_t>, SIZE> marks{};
};
