#pragma once
// One request of the COMLI driver: record 0 is the write request, 1 to 32 the poll plan, 33
// reserved. Fields are filled before pending is set; diagnostics read some from other threads.
#include "plcvar/server/CommunicationAreaBase.h"

#include <atomic>
#include <cstdint>

class CommunicationAreaComli : public CommunicationAreaBase {
public:
    // A register bit write reads the register first ('2'), then transfers it changed ('0').
    enum Kind : std::uint8_t { IO_BYTES = 0, REGISTERS = 1, SINGLE_BIT = 3, REGISTER_BIT = 4 };

    std::atomic<char> messageType{'2'};
    std::atomic<int> slaveAddress{1};
    std::atomic<std::uint8_t> kind{IO_BYTES};
    // Byte, register or bit addresses, inclusive.
    std::atomic<int> firstAddress{0};
    std::atomic<int> lastAddress{0};
    // Where the next piece of a long transfer starts.
    int nextAddress = 0;
    std::uint8_t errorMark = 0;
    std::atomic<std::uint8_t> enabled{0};
    std::uint32_t elapsed = 0;
    std::uint32_t period = 10;
    // The state a single-bit transfer or a register bit write sends, and the register's bit.
    std::uint8_t bitState = 0;
    std::uint16_t bitMask = 0;
};
