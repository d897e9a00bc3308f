// Whatever a master sends, a simulated PLC answers as a PLC does or drops the connection; it
// never reads or writes outside its frames or its memory (the sanitizer builds check that).
#include "comli/ComliSlave.h"
#include "modbus/ModbusServer.h"
#include "s7/S7Server.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Random bytes, and random bytes after a well-formed start, fed in pieces of random size.
void feed(PlcSimProtocol& protocol, std::mt19937& random, const Bytes& start)
{
    Bytes stream = start;
    std::uniform_int_distribution<int> byte(0, 255), length(0, 600);
    for (int i = length(random); i > 0; --i)
        stream.push_back(std::uint8_t(byte(random)));
    for (std::size_t at = 0; at < stream.size() && !protocol.closeRequested();) {
        const std::size_t piece = std::min<std::size_t>(stream.size() - at, std::size_t(1 + byte(random) % 64));
        protocol.receive(stream.data() + at, piece);
        at += piece;
    }
}

TEST(MalformedRequests, RandomBytesNeverBreakAServer)
{
    PlcMemory memory(true);
    ModbusServer tcp(memory, {});
    ModbusServer::Options rtuOptions;
    rtuOptions.framing = ModbusServer::Framing::Rtu;
    ModbusServer rtu(memory, rtuOptions);
    S7Server s7(memory, {});
    ComliSlave comli(memory, 0, 0);
    const struct {
        const char* name;
        PlcSimProtocol& server;
        Bytes start;  // the beginning of a frame, so that the parsers get past their first test
    } servers[] = {
        {"Modbus/TCP", tcp, {0, 1, 0, 0, 0, 6, 1}},
        {"Modbus RTU", rtu, {1, 16, 0, 0, 0, 2, 4}},
        {"S7", s7, {3, 0, 0, 31, 2, 0xF0, 0x80, 0x32, 1}},
        {"COMLI", comli, {2, '0', '1', '1', '0'}},
    };
    std::mt19937 random(25);
    for (const auto& s : servers) {
        SCOPED_TRACE(s.name);
        for (int round = 0; round < 300; ++round) {
            std::unique_ptr<PlcSimProtocol> session = s.server.newSession();
            feed(*session, random, round % 2 ? s.start : Bytes{});
        }
    }
}

}  // namespace
