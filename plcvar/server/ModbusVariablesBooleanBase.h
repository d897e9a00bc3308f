#pragma once
// One device's coils or discrete inputs: a valid flag and a value for each of the 65536 bits.
// The two derived kinds differ in how polling is marked: per bit or per byte of eight bits.
#include "plcvar/server/ModbusVariablesBase.h"
#include "plcvar/server/ModbusVariablesBitSet.h"

#include <cstdint>

class ModbusVariablesBooleanBase : public ModbusVariablesBase {
public:
    static constexpr int bitCount = 65536;
    static constexpr int byteCount = bitCount / 8;

    // Bits are 0 to 65535 and bytes 0 to 8191 in every operation; the manager checks the range.
    virtual void clearValid(int bit);
    virtual bool isMarked(int bit) const = 0;
    // Whether byte (bits 8 × byte to 8 × byte + 7) is to be polled.
    virtual bool isMarkedByte(int byte) const = 0;
    virtual bool isValid(int bit) const;
    virtual void mark(int bit) = 0;
    virtual void clearAllValid();
    virtual bool value(int bit) const;
    // Sets the value and marks it valid.
    virtual void setBit(int bit, bool state);
    // Bit j of byte goes to start + j for j below count (at most 8), each marked valid.
    virtual void storeBits(int start, std::uint8_t byte, int count);
    virtual void storeByte(int start, std::uint8_t byte);
    // Whether marks cover whole bytes, so that polls must read and store whole bytes.
    virtual bool marksWholeBytes() const = 0;
    // Zeroes every value bit.
    void clearValues() { values.clearAll(); }

private:
    ModbusVariablesBitSet<bitCount> valid;
    ModbusVariablesBitSet<bitCount> values;
};
