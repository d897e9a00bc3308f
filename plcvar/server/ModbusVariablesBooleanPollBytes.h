#pragma once
// Coils or inputs polled by whole bytes: one poll mark per byte of eight bits, and answers are
// taken only as whole bytes.
#include "plcvar/server/ModbusVariablesBooleanBase.h"

class ModbusVariablesBooleanPollBytes : public ModbusVariablesBooleanBase {
public:
    void clear() override;
    // Tests the byte that holds the bit.
    bool isMarked(int bit) const override;
    bool isMarkedByte(int byte) const override;
    // Marks the byte that holds the bit.
    void mark(int bit) override;
    bool marksWholeBytes() const override { return true; }
    // Only a store of all eight bits is taken (as storeByte); fewer bits are dropped.
    void storeBits(int start, std::uint8_t byte, int count) override;
    // Sets the whole byte that holds start, all eight bits valid.
    void storeByte(int start, std::uint8_t byte) override;

private:
    ModbusVariablesBitSet<byteCount> marks;
};
