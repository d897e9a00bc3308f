/*
 * Keeps poll marks per byte, so marking bit 13 marks byte 1 and with it bits 8 to 15, and passes
 * every accepted store to the base class as one full, aligned byte.
 */
#include "plcvar/server/ModbusVariablesBooleanPollBytes.h"

void ModbusVariablesBooleanPollBytes::clear() {
    clearAllValid();
    marks.clearAll();
}

bool ModbusVariablesBooleanPollBytes::isMarked(int bit) const {
    return marks.test(static_cast<std::uint16_t>(bit) >> 3);
}

bool ModbusVariablesBooleanPollBytes::isMarkedByte(int byte) const {
    return marks.test(static_cast<std::size_t>(byte & (byteCount - 1)));
}

void ModbusVariablesBooleanPollBytes::mark(int bit) { marks.set(static_cast<std::uint16_t>(bit) >> 3); }

void ModbusVariablesBooleanPollBytes::storeBits(int start, std::uint8_t byte, int count) {
    if (count == 8)
        storeByte(start, byte);
}

void ModbusVariablesBooleanPollBytes::storeByte(int start, std::uint8_t byte) {
    // Clearing the low three bits aligns the store: start 13 writes bits 8 to 15.
    ModbusVariablesBooleanBase::storeBits(static_cast<std::uint16_t>(start) & ~7, byte, 8);
}
