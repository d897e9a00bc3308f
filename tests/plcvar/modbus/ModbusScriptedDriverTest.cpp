// The Modbus drivers against a peer whose every answer the test writes: request bytes, plans on
// the wire, malformed and stale answers, split answers and time-outs.
#include "ModbusScriptedPeer.h"
#include "PlcServerChannel.h"

#include "plcvar/drivers/modbus/PlcProtocolDriverModbusRTUClass1.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace {
using Bytes = ModbusScriptedPeer::Bytes;
using Framing = ModbusScriptedPeer::Framing;
constexpr int regs = PLC_AREA_DEFAULT;

// Answers every read with register value = its address, every write with its echo.
std::vector<Bytes> echoAddresses(const Bytes& request, Framing framing) {
    const std::size_t pduAt = framing == Framing::mbap ? 7 : 1;
    const int function = request[pduAt];
    Bytes pdu;
    if (function == 3 || function == 4) {
        const int first = ModbusScriptedPeer::requestedAddress(request, framing);
        const int count = ModbusScriptedPeer::requestedQuantity(request, framing);
        std::vector<int> values;
        // A read of three registers from 200 gives 200, 201 and 202, so a test can tell from a
        // value which register it came from.
        for (int i = 0; i < count; ++i)
            values.push_back(first + i);
        pdu = ModbusScriptedPeer::registersPdu(function, values);
    } else {
        // A write is answered with function, address and quantity or value, which are the first
        // five bytes of its PDU.
        pdu.assign(request.begin() + static_cast<long>(pduAt), request.begin() + static_cast<long>(pduAt) + 5);
    }
    if (framing == Framing::mbap)
        return {ModbusScriptedPeer::mbapAnswer(request, pdu)};
    return {ModbusScriptedPeer::rtuAnswer(request[0], pdu)};
}

PlcServerChannel::Options tcpOptions(const ModbusScriptedPeer& peer, int protocol) {
    PlcServerChannel::Options options;
    options.protocol = protocol;
    options.port = peer.port();
    return options;
}

// (first address, quantity) of each read request.
std::vector<std::pair<int, int>> readBlocks(const ModbusScriptedPeer& peer, Framing framing) {
    // Decodes all the requests as reads, so it suits tests that have sent no writes yet.
    std::vector<std::pair<int, int>> blocks;
    for (const Bytes& request : peer.requests())
        blocks.emplace_back(ModbusScriptedPeer::requestedAddress(request, framing),
                            ModbusScriptedPeer::requestedQuantity(request, framing));
    return blocks;
}
}  // namespace

TEST(ModbusScriptedDriver, PlansOnTheWireFollowBlockSizeAndOptimizer) {
    struct Case {
        const char* name;
        int blockSize;
        int optimizer;
        // The registers to poll, and below them the reads expected for one cycle, in order.
        std::vector<int> marks;
        std::vector<std::pair<int, int>> blocks;
    };
    // Registers 0 to 9 span exactly ten and fit one block; 0 and 10 span eleven and need two
    // reads. With the optimizer off, 0 to 2 form one run and 4 stands alone, although a block of
    // 55 would have bridged the gap at 3.
    const Case cases[] = {
        {"B = 10 bridges 0 to 9", 10, 1, {0, 5, 9}, {{0, 10}}},
        {"B = 10 splits 0 and 10", 10, 1, {0, 10}, {{0, 1}, {10, 1}}},
        {"optimizer off reads runs", 55, 0, {0, 1, 2, 4}, {{0, 3}, {4, 1}}},
    };
    for (const Case& c : cases) {
        ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& r) { return echoAddresses(r, Framing::mbap); });
        PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
        ASSERT_TRUE(channel.ready()) << c.name;
        channel->setModbusMaxBlockSize(c.blockSize);
        // One more than the 125 registers that a Modbus read may ask for. Had it been taken,
        // registers 0 and 10 in the second case would fit one block.
        channel->setModbusMaxBlockSize(126);  // refused: the size stays
        channel->setModbusOptimizerState(c.optimizer);
        for (int r : c.marks)
            channel->pollAddIntegerVariable(regs, 0, r, 0);
        channel->pollStart();
        // One request more than a cycle: it shows that the answers of the first cycle have been
        // dealt with, so the values checked below must be there.
        ASSERT_TRUE(peer.waitForRequests(c.blocks.size() + 1)) << c.name;
        const auto seen = readBlocks(peer, Framing::mbap);
        // Polling goes on during the test, so requests of later cycles are cut off before
        // comparing.
        const std::vector<std::pair<int, int>> firstCycle(seen.begin(), seen.begin() + static_cast<long>(c.blocks.size()));
        EXPECT_EQ(firstCycle, c.blocks) << c.name;
        for (int r : c.marks) {
            EXPECT_TRUE(channel.validInt16(regs, 0, r)) << c.name << " register " << r;
            EXPECT_EQ(channel.readRegister(regs, 0, r), r) << c.name;
        }
    }
}

TEST(ModbusScriptedDriver, PlanIsPolledInTurnsAndItsCycleTimeIsOneTurn) {
    // Three blocks at 30 ms: requests go 0, 200, 400, 0, ...; one turn takes three intervals.
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& r) { return echoAddresses(r, Framing::mbap); });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    // The registers lie 200 apart, more than the 125 that one read can cover, so they stay three
    // separate plan entries.
    for (int r : {0, 200, 400})
        channel->pollAddIntegerVariable(regs, 0, r, 0);
    channel->setPollInterval(30);
    channel->pollStart();
    // Ten requests are three whole turns of three and the first request of the fourth.
    ASSERT_TRUE(peer.waitForRequests(10));
    const auto blocks = readBlocks(peer, Framing::mbap);
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_EQ(blocks[i].first, 200 * static_cast<int>(i % 3)) << "request " << i;
    // The tenth request started the fourth turn, so the figure is that of a whole turn.
    EXPECT_GE(channel.readRegister(regs, 0, 0xFC13), 3 * 30 - 2) << "cycle time of one turn";
    // Three entries in the plan give 4.
    EXPECT_EQ(channel.readRegister(regs, 0, 0xFC15), 4) << "plan size: entries + 1";
    // The index moves while polling runs, so it is checked against its range of 1 to 3 rather than
    // one value.
    const int index = channel.readRegister(regs, 0, 0xFC16);
    EXPECT_GE(index, 1);
    EXPECT_LE(index, 3);
}

TEST(ModbusScriptedDriver, RequestBytesCarryMbapAndIncreasingTransactionIds) {
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& r) { return echoAddresses(r, Framing::mbap); });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS1));
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(regs, 0, 0x1234, 7);
    channel->pollStart();
    ASSERT_TRUE(peer.waitForRequests(2));
    const auto requests = peer.requests();
    // Transaction 1, protocol 0, length 6 (the bytes from the unit on), unit 7, function 3,
    // register 0x1234, quantity 1. Numbers of two bytes go high byte first.
    const Bytes expected = {0, 1, 0, 0, 0, 6, 7, 3, 0x12, 0x34, 0, 1};
    EXPECT_EQ(requests[0], expected);
    EXPECT_EQ((requests[1][0] << 8 | requests[1][1]), 2);

    // Function code 6 on class 1: one twelve-byte request.
    channel->setEnableFC06State(1);
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 0x1234, 7); }));
    // The value has its top bit set, so reading it back as 0xBEEF below also shows that it does
    // not turn negative.
    ASSERT_TRUE(channel.writeInt16(regs, 0, 0x0102, 0xBEEF, 7));
    bool found = false;
    // Polls are mixed in with the write, so it is searched for by length and function. The
    // comparison starts at byte 4 because the transaction id depends on how many polls went
    // before.
    for (const Bytes& r : peer.requests())
        if (r.size() == 12 && r[7] == 6) {
            EXPECT_EQ(Bytes(r.begin() + 4, r.end()), (Bytes{0, 6, 7, 6, 0x01, 0x02, 0xBE, 0xEF}));
            found = true;
        }
    EXPECT_TRUE(found);
    EXPECT_EQ(channel.readRegister(regs, 0, 0x0102, 7), 0xBEEF);  // a write delivers its value
}

TEST(ModbusScriptedDriver, StaleAndSplitAnswersAreSortedOut) {
    // Each answer is preceded by a stale one (old transaction id, wrong values) and the real one
    // arrives in three pieces.
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& request) {
        Bytes stale = echoAddresses(request, Framing::mbap)[0];
        // Spoils the low byte of the transaction id; a 1 becomes 0x54.
        stale[1] ^= 0x55;
        // Byte 9 is the high byte of the first register, so 300 (0x012C) becomes 0x7F2C, or 32556.
        // A stale answer taken by mistake would show in the value.
        stale[9] = 0x7F;
        Bytes good = echoAddresses(request, Framing::mbap)[0];
        // The cuts fall inside the protocol field and right after the byte count, so neither the
        // header nor the data arrives whole with what comes before it.
        return std::vector<Bytes>{stale, Bytes(good.begin(), good.begin() + 3),
                                  Bytes(good.begin() + 3, good.begin() + 9),
                                  Bytes(good.begin() + 9, good.end())};
    });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(regs, 0, 300, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 300); }));
    // Three requests mean that the driver got past stale answers more than once, not just at the
    // start.
    ASSERT_TRUE(peer.waitForRequests(3));
    EXPECT_EQ(channel.readRegister(regs, 0, 300), 300);
    EXPECT_EQ(peer.connections(), 1);  // no time-out, no reset
}

TEST(ModbusScriptedDriver, WrongByteCountTimesOutAndResetsTheLink) {
    // Registers 0 to 4: the first answer carries four registers (8 bytes) for the five asked.
    std::atomic<int> answered{0};
    ModbusScriptedPeer peer(Framing::mbap, [&](const Bytes& request) {
        // The counter goes up with each request, so the first answer alone is short. The script
        // ignores the address and quantity asked for, which works because the one planned read
        // covers five registers.
        Bytes pdu = ModbusScriptedPeer::registersPdu(3, answered++ == 0 ? std::vector<int>{9, 9, 9, 9}
                                                                        : std::vector<int>{10, 11, 12, 13, 14});
        return std::vector<Bytes>{ModbusScriptedPeer::mbapAnswer(request, pdu)};
    });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    // Marks registers 0 and 4; the optimizer bridges the gap, so one read asks for 0 to 4.
    for (int r = 0; r < 5; r += 4)
        channel->pollAddIntegerVariable(regs, 0, r, 0);
    // Taken before polling starts, so the time measured includes the whole answer time-out.
    const auto start = std::chrono::steady_clock::now();
    channel->pollStart();
    // The limit leaves room for the 3000 ms time-out, the reconnection and a second poll.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 4); }, 8000));
    const auto waited = std::chrono::steady_clock::now() - start;
    // A little under the 3000 ms time-out. A shorter wait would mean that the short answer had
    // been accepted or had ended the poll early.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    // 10 and 14 come from the second answer; a 9 would show that the short one had reached the
    // cache.
    EXPECT_EQ(channel.readRegister(regs, 0, 0), 10);
    EXPECT_EQ(channel.readRegister(regs, 0, 4), 14);
    EXPECT_EQ(peer.connections(), 2);
    EXPECT_GE(channel.readRegister(regs, 0, 0xFF05), 1);  // the link counted the disconnection
}

TEST(ModbusScriptedDriver, AnUnansweredWriteFailsAfterTheTimeout) {
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& request) {
        // Function 16 gets no answer while reads go on being answered, so the failure belongs to
        // the write and not to a dead peer.
        return request[7] == 16 ? std::vector<Bytes>{} : echoAddresses(request, Framing::mbap);
    });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(regs, 0, 2, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 2); }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(channel.writeInt16(regs, 0, 2, 99));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
    // 2 is what the peer answers for register 2; 99 here would mean that a write without an answer
    // had been taken as done.
    EXPECT_EQ(channel.readRegister(regs, 0, 2), 2);  // the cache keeps the polled value
    // The link was reset and polling goes on.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.connections() == 2; }));
}

TEST(ModbusScriptedDriver, RtuFramesAreByteExact) {
    ModbusScriptedPeer peer(Framing::rtu, [](const Bytes& r) { return echoAddresses(r, Framing::rtu); });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_RTU_CLASS1));
    ASSERT_TRUE(channel.ready());
    // Ten neighbouring registers make one read, hence the quantity 0x000A in the frame below.
    for (int r = 0; r < 10; ++r)
        channel->pollAddIntegerVariable(regs, 0, r, 0);
    channel->pollStart();
    ASSERT_TRUE(peer.waitForRequests(1));
    // The variables were added with device 0, yet the frame goes to unit 1. The CRC follows with
    // its low byte first, 0xC5 and then 0xCD.
    EXPECT_EQ(peer.requests()[0], (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}));
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 9); }));
    EXPECT_EQ(channel.readRegister(regs, 0, 9), 9);

    // Function code 6 is accepted as a setting but single registers still go with function 16.
    channel->setEnableFC06State(1);
    ASSERT_TRUE(channel.writeInt16(regs, 0, 3, 0x0A0B));
    // Unit 1, function 16, register 3, one register, two data bytes, then the value 0x0A0B.
    const Bytes body = {0x01, 0x10, 0x00, 0x03, 0x00, 0x01, 0x02, 0x0A, 0x0B};
    Bytes expected = body;
    // The CRC covers the nine bytes before it and comes from the driver's own function. The fixed
    // bytes of the read request above are what check that function independently.
    const std::uint16_t crc = PlcProtocolDriverModbusRTUClass1::crc16(body.data(), 9);
    expected.push_back(crc & 0xFF);
    expected.push_back(crc >> 8);
    bool found = false;
    // Polls surround the write, so the whole list is searched for a frame that matches in all its
    // bytes.
    for (const Bytes& r : peer.requests())
        found = found || r == expected;
    EXPECT_TRUE(found);
}

TEST(ModbusScriptedDriver, RtuBadCrcTimesOutTheDeviceAndKeepsTheLinkWhenAsked) {
    // Unit 2 answers with a broken CRC, unit 1 properly.
    ModbusScriptedPeer peer(Framing::rtu, [](const Bytes& request) {
        std::vector<Bytes> answer = echoAddresses(request, Framing::rtu);
        // In an RTU frame byte 0 is the unit. Flipping the last CRC byte leaves the rest of the
        // answer right.
        if (request[0] == 2)
            answer[0].back() ^= 0xFF;
        return answer;
    });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_RTU_CLASS1));
    ASSERT_TRUE(channel.ready());
    // Keeps the connection after a time-out, so that one bad unit does not interrupt the others on
    // the line.
    channel->setDisconnectOnRxTimeout(0);
    channel->pollAddIntegerVariable(regs, 0, 5, 1);
    channel->pollAddIntegerVariable(regs, 0, 6, 2);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 5, 1); }));
    // Counted once unit 1 has answered. Two more requests within 6000 ms mean that polling got
    // past the time-out on unit 2.
    const std::size_t before = peer.requests().size();
    // After the 3000 ms time-out polling goes on over the same connection.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.requests().size() >= before + 2; }, 6000));
    EXPECT_EQ(peer.connections(), 1);
    EXPECT_FALSE(channel.validInt16(regs, 0, 6, 2));
    EXPECT_TRUE(channel.validInt16(regs, 0, 5, 1));
    // Bit n stands for unit n, so unit 1 gives 0b10; with unit 2 answering as well it would be
    // 0b110.
    EXPECT_EQ(channel.readRegister(regs, 0, 0xFC40), 0b10);  // enabled and answered: unit 1 only
    EXPECT_EQ(channel.readRegister(regs, 0, 0xFC00), 1);
    // No write has been made yet: the text comes from the poll of unit 2 that timed out.
    EXPECT_EQ(channel.lastWriteError(), "Modbus response timeout");

    // A write to that unit fails too; its answer came, spoiled, so it may have been carried out.
    EXPECT_FALSE(channel.writeInt16(regs, 0, 6, 1, 2));
    EXPECT_EQ(channel.lastWriteError(), "The write to register 6 of unit 2 failed: the answers could "
                                        "not be read, so it may have been carried out.");
    EXPECT_EQ(peer.connections(), 1);
}

TEST(ModbusScriptedDriver, RtuDisabledDevicesAreNeverPolledNorValid) {
    ModbusScriptedPeer peer(Framing::rtu, [](const Bytes& r) { return echoAddresses(r, Framing::rtu); });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_RTU_CLASS1));
    ASSERT_TRUE(channel.ready());
    EXPECT_EQ(channel.readRegister(regs, 0, 0xFC00), 0);  // no device has answered yet
    channel->pollAddIntegerVariable(regs, 0, 5, 1);
    // Unit 17 belongs to the next group of sixteen, so switching off devices 0 to 15 must leave it
    // alone.
    channel->pollAddIntegerVariable(regs, 0, 5, 17);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil(
        [&] { return channel.validInt16(regs, 0, 5, 1) && channel.validInt16(regs, 0, 5, 17); }));
    // The register has one bit per device, with 0xFC30 for devices 0 to 15 and 0xFC31 for 16 to
    // 31. The write is meant for the driver itself.
    ASSERT_TRUE(channel.writeInt16(regs, 0, 0xFC30, 0));  // devices 0 to 15 off
    EXPECT_EQ(channel.readRegister(regs, 0, 0xFC30), 0);
    // All bits are set without the test having written them, so devices start out enabled.
    EXPECT_EQ(channel.readRegister(regs, 0, 0xFC31), 0xFFFF);
    EXPECT_FALSE(channel.validInt16(regs, 0, 5, 1));
    EXPECT_TRUE(channel.validInt16(regs, 0, 5, 17));
    const std::size_t before = peer.requests().size();
    ASSERT_TRUE(peer.waitForRequests(before + 5));
    const auto requests = peer.requests();
    // The request right after the count is left out, since it may have been on its way to unit 1
    // when the devices were switched off.
    for (std::size_t i = before + 1; i < requests.size(); ++i)
        EXPECT_EQ(requests[i][0], 17) << "request " << i;

    // With every planned device off there is nothing to poll, and the channel sleeps.
    ASSERT_TRUE(channel.writeInt16(regs, 0, 0xFC31, 0));
    const PlcServerChannel::Costs asleep = channel.costsOver(500);
    // Fewer than 50 wake-ups in 500 ms is less than one in 10 ms, which a loop that keeps looking
    // for work would exceed.
    EXPECT_LT(asleep.wakeUps, 50);
    EXPECT_LT(asleep.cpuShare, 0.1);
}

TEST(ModbusScriptedDriver, ThirtyTwoBitRegistersStringsAndDesignations) {
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& r) { return echoAddresses(r, Framing::mbap); });
    PlcServerChannel::Options options = tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS1);
    options.use32bitReg = true;
    PlcServerChannel channel(options);
    ASSERT_TRUE(channel.ready());
    channel->pollAddDoubleIntegerVariable(regs, 0, 10, 0);  // one 32-bit register below 512
    channel->pollAddStringVariable(regs, 0, 0x4142, 4, 0);  // registers hold "AB", "AC", "AD"
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        // Register 0x4144 is the last of the three string registers, so its validity shows that
        // the whole string has been polled.
        return channel.validInt32(regs, 0, 10) && channel.validInt16(regs, 0, 0x4144);
    }));
    // Two words asked for the one register; the second word is the high half.
    EXPECT_EQ(readBlocks(peer, Framing::mbap)[0], (std::pair<int, int>{10, 2}));
    // Word 10 is the low half and word 11 the high half: 11 times 65536 plus 10 is 720906.
    EXPECT_EQ(channel.readDouble(regs, 0, 10), (11 << 16) | 10);
    char text[256] = {};
    // Four characters take two registers, high byte first: 0x4142 gives "AB" and 0x4143 gives
    // "AC".
    channel->readString(regs, 0, 0x4142, 4, 0, 0, text);
    EXPECT_STREQ(text, "ABAC");

    struct Case {
        int area;
        int size;
        int address;
        int device;
        const char* text;
    };
    // Device 0 is shown as Device1, and a 32-bit register gets the prefix DR. The input address
    // 0x25 is 37, or 2 times 16 plus 5, hence register 2 bit 5. An area the driver has no name for
    // gives a question mark.
    for (const Case& c : {Case{regs, 16, 100, 0, "Device1.R100"},
                          Case{regs, 32, 100, 4, "Device4.DR100"},
                          Case{PLC_AREA_ANALOG_INPUT, 1, 0x25, 3, "Device3.Input R2:5"},
                          Case{PLC_AREA_OUTPUT, 16, 1, 0, "?"}}) {
        char designation[64] = {};
        channel->getVariableDesignation(c.area, 0, c.size, c.address, c.device, designation,
                                        sizeof designation);
        EXPECT_STREQ(designation, c.text);
    }
}

TEST(ModbusScriptedDriver, UnitChangeAndReadExceptions) {
    // Register 7 answers with exception 2; the others with their address.
    ModbusScriptedPeer peer(Framing::mbap, [](const Bytes& request) {
        // The check looks at the first address of the request, so register 7 is refused when a
        // read starts there.
        if (ModbusScriptedPeer::requestedAddress(request, Framing::mbap) == 7)
            return std::vector<Bytes>{ModbusScriptedPeer::mbapAnswer(request, {0x83, 2})};
        return echoAddresses(request, Framing::mbap);
    });
    PlcServerChannel channel(tcpOptions(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    // Keeps registers 1 and 7 in separate reads. Joined into one block from 1 to 7, the read would
    // start at 1 and the exception would not be sent.
    channel->setModbusOptimizerState(0);
    channel->pollAddIntegerVariable(regs, 0, 7, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readRegister(regs, 0, 0xFC18) == 2; }));
    // The function byte as it came in: 3 with the exception bit 0x80 set.
    EXPECT_EQ(channel.readRegister(regs, 0, 0xFC19), 0x83);
    EXPECT_FALSE(channel.validInt16(regs, 0, 7));
    EXPECT_EQ(peer.connections(), 1);  // an exception ends the poll, no time-out

    // Register 1 joins a plan whose other entry keeps failing, and must become valid all the same.
    channel->pollAddIntegerVariable(regs, 0, 1, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 1); }));

    // 0xFC06 takes the new unit and 0xFC05 shows the unit in use. The change may come a moment
    // later, so it is waited for.
    ASSERT_TRUE(channel.writeInt16(regs, 0, 0xFC06, 5));
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readRegister(regs, 0, 0xFC05) == 5; }));
    const std::size_t before = peer.requests().size();
    // Two further requests, so that the last one was surely sent after the change.
    ASSERT_TRUE(peer.waitForRequests(before + 2));
    // Byte 6 of the MBAP header is the unit. The variable was added with device 0, so it follows
    // the unit set here.
    EXPECT_EQ(peer.requests().back()[6], 5);
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(regs, 0, 1); }));
    EXPECT_FALSE(channel.writeInt16(regs, 0, 0xFC06, 256));  // units are 1 to 255
    EXPECT_EQ(peer.connections(), 1);
}
