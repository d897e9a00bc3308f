/*
 * Marks polling bit by bit. clear drops marks and validity but leaves the old values in place.
 */
#include "plcvar/server/ModbusVariablesBooleanPollBits.h"

void ModbusVariablesBooleanPollBits::clear() {
    clearAllValid();
    marks.clearAll();
}

bool ModbusVariablesBooleanPollBits::isMarked(int bit) const {
    return marks.test(static_cast<std::uint16_t>(bit));
}

bool ModbusVariablesBooleanPollBits::isMarkedByte(int byte) const {
    const std::size_t first = static_cast<std::size_t>(byte & (byteCount - 1)) * 8;
    // With no later mark this is 65536, which for byte 8191 equals first + 8 and so yields false.
    const std::size_t next = marks.findNext(first);
    return next < first + 8;
}

void ModbusVariablesBooleanPollBits::mark(int bit) { marks.set(static_cast<std::uint16_t>(bit)); }
