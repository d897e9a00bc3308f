#pragma once
// Coils or inputs polled bit by bit: one poll mark per bit.
#include "plcvar/server/ModbusVariablesBooleanBase.h"

class ModbusVariablesBooleanPollBits : public ModbusVariablesBooleanBase {
public:
    void clear() override;
    bool isMarked(int bit) const override;
    // True when any of the byte's eight bits is marked.
    bool isMarkedByte(int byte) const override;
    void mark(int bit) override;
    bool marksWholeBytes() const override { return false; }

private:
    ModbusVariablesBitSet<bitCount> marks;
};
