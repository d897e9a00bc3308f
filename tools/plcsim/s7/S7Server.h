#pragma once
// The PLC side of S7 communication over ISO-on-TCP on the simulated memory: the COTP
// connection (confirmed for the rack and slot served, refused with a disconnect otherwise),
// setup communication, and read and write variable jobs with any number of items for
// datablocks, inputs, outputs, marks, counters and timers, with the item return codes a CPU
// gives (0x0A for a datablock that does not exist, 0x05 for an address beyond an area, 0x06
// and 0x07 for wrong data types and lengths). A frame that breaks the protocol closes the
// connection, as a CPU drops such a partner.
#include "PlcSimProtocol.h"
#include "memory/PlcMemory.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class S7Server : public PlcSimProtocol {
public:
    using Bytes = std::vector<std::uint8_t>;
    struct Options {
        int plc = 0;
        int pduSize = 480;
        // Called TSAPs accepted (connection type × 256 + rack × 32 + slot); empty accepts all.
        std::set<int> tsaps;
    };
    // Item return codes.
    static constexpr std::uint8_t itemSuccess = 0xFF;
    static constexpr std::uint8_t itemAddressOutOfRange = 0x05;
    static constexpr std::uint8_t itemTypeNotSupported = 0x06;
    static constexpr std::uint8_t itemTypeInconsistent = 0x07;
    static constexpr std::uint8_t itemObjectMissing = 0x0A;

    // One connection's progress through connection, setup and jobs.
    struct Connection {
        int stage = 0;  // 0 waits for the connection request, 1 for setup, 2 runs jobs
        int pduSize = 0;
        bool close = false;
    };

    S7Server(PlcMemory& memory, Options options);

    Bytes receive(const std::uint8_t* data, std::size_t size) override;
    std::unique_ptr<PlcSimProtocol> newSession() override;
    bool closeRequested() const override { return connection.close; }

    // Takes every complete TPKT frame from the front of pending and appends the answers.
    void takeFrames(Connection& state, Bytes& pending, Bytes& out);

private:
    Bytes answerFrame(Connection& state, const Bytes& frame);
    Bytes connectionConfirm(Connection& state, const Bytes& frame);
    Bytes job(Connection& state, const Bytes& frame);
    Bytes readVariables(const Bytes& frame, std::size_t items, int pduSize);
    Bytes writeVariables(const Bytes& frame, std::size_t items);

    PlcMemory& memory;
    const Options options;
    Connection connection;
    Bytes pending;
};
