#pragma once
// One request of the S7 driver: record 0 is the write request, 1 to 32 the poll plan. The
// fields are filled before pending is set and read by the communication thread after it; the
// diagnostics registers read them from other threads, hence atomics.
#include "plcvar/server/CommunicationAreaBase.h"

#include <atomic>
#include <cstdint>

class CommunicationAreaS5FW : public CommunicationAreaBase {
public:
    enum Kind : std::uint8_t { READ = 0, WRITE = 1 };

    std::atomic<std::uint8_t> kind{READ};
    // Byte address, or element number for counters and timers.
    std::atomic<int> start{0};
    // Bytes, or elements for counters and timers.
    std::atomic<int> count{0};
    // 'D', 'I', 'M', 'Q', 'C' or 'T'.
    std::atomic<char> areaLetter{'D'};
    std::atomic<int> datablock{0};
    std::atomic<std::uint8_t> enabled{0};
    // The value of a write, most significant byte first; only the communication thread reads it.
    std::uint8_t value[4] = {};
    // A bit write: the byte at start is read inside the write and written with one bit changed.
    bool bitWrite = false;
    std::uint8_t bitMask = 0;
    bool bitState = false;
    // The life bit's own write: its failures leave no text for a client's write to find.
    bool lifeBit = false;
};
