#pragma once
// A Modbus slave on the simulated PLC memory, as a Modbus device answers: class 0 (read holding
// registers, write multiple registers) or class 1 (also coils, discrete inputs, input registers,
// single writes), framed for TCP (the MBAP header) or as RTU frames (unit, request, CRC) over a
// stream. Requests outside what is served get exception 2, unsupported functions exception 1,
// bad quantities exception 3; a unit nobody serves gets exception 0x0B over TCP and silence as
// RTU, as a gateway and a serial slave give them.
#include "PlcSimProtocol.h"
#include "memory/PlcMemory.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class ModbusServer : public PlcSimProtocol {
public:
    using Bytes = std::vector<std::uint8_t>;
    enum class Framing { Tcp, Rtu };
    struct Options {
        int plc = 0;
        Framing framing = Framing::Tcp;
        bool class1 = true;
        // Holding registers below 512 hold 32 bits each (two words on the wire).
        bool longRegisters = false;
        // The units answered; with lenient memory every unit is.
        std::set<int> units;
    };
    static constexpr int longRegisterLimit = 512;

    ModbusServer(PlcMemory& memory, Options options);

    // One master, for tests that feed bytes directly.
    Bytes receive(const std::uint8_t* data, std::size_t size) override;
    std::unique_ptr<PlcSimProtocol> newSession() override;
    bool closeRequested() const override { return broken; }

    // The answer PDU to a request PDU addressed to a unit; empty when the unit is not served.
    Bytes answerPdu(int unit, const std::uint8_t* pdu, std::size_t size);
    // The RTU check sum (CRC-16/MODBUS) of the bytes, and one byte's step of it.
    static std::uint16_t crc(const std::uint8_t* data, std::size_t size);
    static std::uint16_t crcStep(std::uint16_t crc, std::uint8_t byte);
    // Takes every complete frame from the front of pending and appends the answers to out; sets
    // broken when the stream cannot be a Modbus stream any more.
    void takeFrames(Bytes& pending, Bytes& out, bool& broken);

private:
    Bytes readBits(PlcMemory::Access& memory, const PlcMemory::SpaceKey& key, int first, int count,
                   std::uint8_t function);
    Bytes readRegisters(PlcMemory::Access& memory, int unit, std::uint8_t function, int first, int count);
    Bytes writeRegisters(PlcMemory::Access& memory, int unit, std::uint8_t function, int first,
                         const std::uint8_t* values, int count);
    bool serves(int unit) const;

    PlcMemory& memory;
    const Options options;
    Bytes pending;
    bool broken = false;
};
