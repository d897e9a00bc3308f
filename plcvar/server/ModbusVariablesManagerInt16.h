#pragma once
// The register images of devices 0 to 255 (holding registers, or input registers). A device's
// image is created at its first mark or first stored value; the client thread (marks, writes)
// and the communication thread (answers) may race to create it, so the pointers are atomic.
#include "plcvar/server/ModbusVariablesInt16.h"

#include <array>
#include <atomic>
#include <cstdint>

class ModbusVariablesManagerInt16 {
public:
    static constexpr int deviceCount = 256;

    ModbusVariablesManagerInt16() = default;
    ModbusVariablesManagerInt16(const ModbusVariablesManagerInt16&) = delete;
    ModbusVariablesManagerInt16& operator=(const ModbusVariablesManagerInt16&) = delete;
    ~ModbusVariablesManagerInt16();

    // Addresses outside 0 to 65535 and devices outside 0 to 255 are ignored (reads give 0/false).
    void mark(int address, int device);
    void store(int address, int device, std::uint32_t value);
    std::uint32_t read(int address, int device) const;
    bool isValid(int address, int device) const;
    bool isMarked(int address, int device) const;
    // Registers n and n + 1, high word first (low word first with swap); 0 past the last register.
    std::uint32_t read32(int address, int device, bool swap) const;
    // Clears the register holding bit address bitAddress (register = bitAddress >> 4).
    void clearValidBit(int bitAddress, int device);
    void clearDeviceValidity(int device);
    // Registers first to last of the device no longer count as valid.
    void clearValidRange(int first, int last, int device);
    // Forgets every in-use flag, mark, validity and value; the images stay allocated.
    void clearAll();

    bool inUse(int device) const;
    // Null when the device has no image.
    const ModbusVariablesInt16* image(int device) const;

private:
    static bool validDevice(int device) { return device >= 0 && device < deviceCount; }
    static bool validAddress(int address) {
        return address >= 0 && address < ModbusVariablesInt16::registerCount;
    }
    ModbusVariablesInt16* obtain(int device);

    std::array<std::atomic<ModbusVariablesInt16*>, deviceCount> images = {};
    std::array<std::atomic<std::uint8_t>, deviceCount> inUseFlags = {};
};
