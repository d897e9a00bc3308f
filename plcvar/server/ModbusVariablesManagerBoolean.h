#pragma once
// The coil or discrete-input images of devices 0 to 255. A device's image is created at its first
// mark, polled per byte or per bit as the full-bytes flag says at that moment.
#include "plcvar/server/ModbusVariablesBooleanBase.h"

#include <array>
#include <atomic>
#include <cstdint>

class ModbusVariablesManagerBoolean {
public:
    static constexpr int deviceCount = 256;

    ModbusVariablesManagerBoolean() = default;
    ModbusVariablesManagerBoolean(const ModbusVariablesManagerBoolean&) = delete;
    ModbusVariablesManagerBoolean& operator=(const ModbusVariablesManagerBoolean&) = delete;
    ~ModbusVariablesManagerBoolean();

    // Bits outside 0 to 65535 and devices outside 0 to 255 are ignored (reads give false).
    void mark(int bit, int device, bool fullBytes);
    bool value(int bit, int device) const;
    // Sets value and validity; a device without an image (never marked) keeps nothing.
    void setValue(int bit, int device, bool state);
    bool isValid(int bit, int device) const;
    bool isMarked(int bit, int device) const;
    bool isMarkedByte(int byte, int device) const;
    void clearValid(int bit, int device);
    void storeBits(int start, int device, std::uint8_t byte, int count);
    void storeByte(int start, int device, std::uint8_t byte);
    void clearDeviceValidity(int device);
    void clearValidRange(int first, int last, int device);
    // Forgets every in-use flag, mark, validity and value; the images stay allocated.
    void clearAll();

    bool inUse(int device) const;
    // Null when the device has no image.
    const ModbusVariablesBooleanBase* image(int device) const;

private:
    static bool validDevice(int device) { return device >= 0 && device < deviceCount; }
    static bool validBit(int bit) { return bit >= 0 && bit < ModbusVariablesBooleanBase::bitCount; }
    ModbusVariablesBooleanBase* existing(int device) const;

    std::array<std::atomic<ModbusVariablesBooleanBase*>, deviceCount> images = {};
    std::array<std::atomic<std::uint8_t>, deviceCount> inUseFlags = {};
};
