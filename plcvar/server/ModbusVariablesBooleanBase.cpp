/*
 * Stores one device's bit values with their validity; storeByte and storeBits both end in setBit,
 * while poll marks belong to the derived classes.
 */
#include "plcvar/server/ModbusVariablesBooleanBase.h"

// The cast keeps the index inside the set by wrapping: 65536 would become bit 0.
void ModbusVariablesBooleanBase::clearValid(int bit) { valid.reset(static_cast<std::uint16_t>(bit)); }

bool ModbusVariablesBooleanBase::isValid(int bit) const {
    return valid.test(static_cast<std::uint16_t>(bit));
}

void ModbusVariablesBooleanBase::clearAllValid() { valid.clearAll(); }

bool ModbusVariablesBooleanBase::value(int bit) const {
    return values.test(static_cast<std::uint16_t>(bit));
}

void ModbusVariablesBooleanBase::setBit(int bit, bool state) {
    const std::uint16_t at = static_cast<std::uint16_t>(bit);
    // Value before validity, so that a reader that sees the flag sees the value.
    values.assign(at, state);
    valid.set(at);
}

void ModbusVariablesBooleanBase::storeBits(int start, std::uint8_t byte, int count) {
    // Stops at the last bit instead of wrapping: start 65532 with count 8 stores four bits.
    for (int j = 0; j < count && j < 8 && start + j < bitCount; ++j)
        setBit(start + j, (byte >> j) & 1u);
}

void ModbusVariablesBooleanBase::storeByte(int start, std::uint8_t byte) { storeBits(start, byte, 8); }
