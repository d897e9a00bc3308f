#pragma once
// Image of a COMLI slave's 3072 registers with a valid bit and a poll mark per register.
// Register addresses above 0xEFFF (the driver's own registers) count as valid.
#include <array>
#include <atomic>
#include <cstdint>

class ComliRegRam {
public:
    static constexpr int REGISTERS = 3072;

    ComliRegRam() = default;
    ComliRegRam(const ComliRegRam&) = delete;
    ComliRegRam& operator=(const ComliRegRam&) = delete;

    static bool inRange(int reg) { return reg >= 0 && reg < REGISTERS; }

    std::uint16_t value(int reg) const;
    bool valid(int reg) const;
    void setValue(int reg, std::uint16_t value);
    // Stores a polled register and makes it valid.
    void store(int reg, std::uint16_t value);
    void invalidate(int first, int last);
    void mark(int reg);
    bool marked(int reg) const;

private:
    std::array<std::atomic<std::uint16_t>, REGISTERS> data{};
    std::array<std::atomic<std::uint8_t>, REGISTERS> validFlags{};
    std::array<std::atomic<std::uint8_t>, REGISTERS> marks{};
};
