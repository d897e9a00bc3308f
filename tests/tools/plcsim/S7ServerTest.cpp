// plcsim's S7 side: the project's S7 driver reads and writes every area a page uses; frames are
// answered (or the partner dropped) as a CPU does.
#include "PlcServerChannel.h"
#include "TestSimulation.h"
#include "plcvar/drivers/s7/S7Frame.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "s7/S7Server.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using Type = SimVariable::Type;
using Bytes = S7Server::Bytes;
using Spec = TestSimulation::Spec;

PlcServerChannel::Options s7Options(int port, int slot = 2)
{
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP;
    options.port = port;
    options.defaultDatablock = 1;
    options.slot = slot;
    return options;
}

TEST(S7Server, TheDriverReadsAndWritesEveryArea)
{
    TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP)},
                       {
                           {{PLC_AREA_DEFAULT, 0, 10, Type::Int16}, TestSimulation::echo(0x1234)},
                           {{PLC_AREA_DATABLOCK, 5, 100, Type::Int32}, TestSimulation::echo(0x12345678)},
                           {{PLC_AREA_INPUT, 0, 7, Type::Byte}, TestSimulation::echo(0xAB)},
                           {{PLC_AREA_OUTPUT, 0, 3 * 8 + 1, Type::Bit}, TestSimulation::echo(1)},
                           {{PLC_AREA_MEMORY, 0, 20, Type::Int16}, TestSimulation::echo(500)},
                           {{PLC_AREA_MEMORY, 0, 30, Type::Float}, TestSimulation::echo(2.5)},
                           {{PLC_AREA_COUNTERS, 0, 3, Type::Int16}, TestSimulation::echo(42)},
                           {{PLC_AREA_TIMERS, 0, 4, Type::Int16}, TestSimulation::echo(43)},
                           {{PLC_AREA_DATABLOCK, 1, 40, Type::String, 10}, TestSimulation::echo(std::string("hello"))},
                       });
    PlcServerChannel channel(s7Options(sim.port(0)));
    ASSERT_TRUE(channel.ready());
    IDatabaseServer* s = channel.operator->();
    s->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, 10, 0);
    s->pollAddDoubleIntegerVariable(PLC_AREA_DATABLOCK, 5, 100, 0);
    s->pollAddByteVariable(PLC_AREA_INPUT, 0, 7);
    s->pollAddBooleanVariable(PLC_AREA_OUTPUT, 0, 25, 0);
    s->pollAddIntegerVariable(PLC_AREA_MEMORY, 0, 20, 0);
    s->pollAddDoubleIntegerVariable(PLC_AREA_MEMORY, 0, 30, 0);
    s->pollAddIntegerVariable(PLC_AREA_COUNTERS, 0, 3, 0);
    s->pollAddIntegerVariable(PLC_AREA_TIMERS, 0, 4, 0);
    s->pollAddStringVariable(PLC_AREA_DATABLOCK, 1, 40, 10, 0);
    s->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        return channel.validInt16(PLC_AREA_DEFAULT, 0, 10) && channel.validInt32(PLC_AREA_DATABLOCK, 5, 100) &&
               channel.validByte(PLC_AREA_INPUT, 0, 7) && channel.validBoolean(PLC_AREA_OUTPUT, 0, 25) &&
               channel.validInt16(PLC_AREA_MEMORY, 0, 20) && channel.validInt32(PLC_AREA_MEMORY, 0, 30) &&
               channel.validInt16(PLC_AREA_COUNTERS, 0, 3) && channel.validInt16(PLC_AREA_TIMERS, 0, 4) &&
               channel.readString(PLC_AREA_DATABLOCK, 1, 40, 10) == "hello";
    }, 3000));
    EXPECT_EQ(channel.readRegister(PLC_AREA_DEFAULT, 0, 10), 0x1234);
    EXPECT_EQ(channel.readDouble(PLC_AREA_DATABLOCK, 5, 100), 0x12345678);
    EXPECT_EQ(channel.readByte(PLC_AREA_INPUT, 0, 7), 0xAB);
    EXPECT_TRUE(channel.readBoolean(PLC_AREA_OUTPUT, 0, 25));
    EXPECT_EQ(channel.readRegister(PLC_AREA_MEMORY, 0, 20), 500);
    EXPECT_EQ(channel.readRegister(PLC_AREA_COUNTERS, 0, 3), 42);
    EXPECT_EQ(channel.readRegister(PLC_AREA_TIMERS, 0, 4), 43);

    EXPECT_TRUE(channel.writeInt16(PLC_AREA_DEFAULT, 0, 10, 0xFFFB)) << channel.lastWriteError();
    EXPECT_TRUE(channel.writeInt32(PLC_AREA_DATABLOCK, 5, 100, 7)) << channel.lastWriteError();
    EXPECT_TRUE(channel.writeByte(PLC_AREA_INPUT, 0, 7, 0x55)) << channel.lastWriteError();
    EXPECT_TRUE(channel.writeBoolean(PLC_AREA_OUTPUT, 0, 25, false)) << channel.lastWriteError();
    EXPECT_TRUE(channel.writeFloat(PLC_AREA_MEMORY, 0, 30, -1.25f)) << channel.lastWriteError();
    EXPECT_TRUE(channel.writeInt16(PLC_AREA_COUNTERS, 0, 3, 9)) << channel.lastWriteError();
    const std::pair<const char*, const char*> expected[] = {
        {"get DB1.DBW10", "VALUE 65531"}, {"get DB5.DBD100", "VALUE 7"}, {"get IB7", "VALUE 85"},
        {"get Q3.1", "VALUE 0"},          {"get MD30", "VALUE -1.25"},    {"get C3", "VALUE 9"},
    };
    for (const auto& [command, answer] : expected)
        EXPECT_EQ(sim.ask(command), answer) << command;
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readDouble(PLC_AREA_DATABLOCK, 5, 100) == 7; }));
}

TEST(S7Server, AConnectionToAnotherSlotIsRefusedUnlessLenient)
{
    for (const bool lenient : {false, true}) {
        SCOPED_TRACE(lenient);
        TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP)},
                           {{{PLC_AREA_DEFAULT, 0, 0, Type::Int16}, TestSimulation::echo(5)}}, lenient);
        PlcServerChannel channel(s7Options(sim.port(0), 3));
        ASSERT_TRUE(channel.ready());
        channel->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, 0, 0);
        channel->pollStart();
        const bool valid = PlcServerChannel::waitUntil([&] { return channel.validInt16(PLC_AREA_DEFAULT, 0, 0); }, 1500);
        EXPECT_EQ(valid, lenient);
    }
}

// Frames sent straight to the server, as a partner on the wire would send them.
class S7Frames : public testing::Test {
protected:
    S7Frames()
    {
        PlcMemory::Access access = memory.access();
        const PlcMemory::SpaceKey db1{0, PlcMemory::SpaceKind::Datablock, 1};
        access.serve(db1, 0, 11);
        for (int i = 0; i < 12; ++i)
            access.set(db1, i, std::uint32_t(0xA0 + i));
        access.serve({0, PlcMemory::SpaceKind::Marks, 0}, 0, 21);
        access.set({0, PlcMemory::SpaceKind::Marks, 0}, 20, 0x12);
        options.tsaps = {S7Frame::calledTsap(2, 0, 2)};
    }
    Bytes send(S7Server& server, const Bytes& frame) { return server.receive(frame.data(), frame.size()); }
    // A server through connection and setup.
    std::unique_ptr<S7Server> connected(int pduSize = 480)
    {
        auto server = std::make_unique<S7Server>(memory, options);
        send(*server, S7Frame::connectionRequest(2, 0, 2));
        send(*server, S7Frame::setupCommunication(pduSize));
        return server;
    }
    PlcMemory memory;
    S7Server::Options options;
};

TEST_F(S7Frames, ConnectionAndSetupAreAnsweredAsTheDriverExpects)
{
    S7Server server(memory, options);
    const Bytes confirm = send(server, S7Frame::connectionRequest(2, 0, 2));
    ASSERT_EQ(confirm.size(), std::size_t(S7Frame::CONNECTION_CONFIRM_LENGTH));
    EXPECT_EQ(confirm[5], S7Frame::COTP_CONNECTION_CONFIRM);
    EXPECT_EQ(confirm[7], 0x01);  // the caller's reference as the destination
    for (const int asked : {960, 240}) {
        S7Server fresh(memory, options);
        send(fresh, S7Frame::connectionRequest(2, 0, 2));
        const Bytes setup = send(fresh, S7Frame::setupCommunication(asked));
        ASSERT_EQ(setup.size(), std::size_t(S7Frame::SETUP_ANSWER_LENGTH));
        EXPECT_EQ(setup[S7Frame::ERROR_CLASS_OFFSET], 0);
        EXPECT_EQ(setup[25] << 8 | setup[26], std::min(asked, 480));
    }
    S7Server refused(memory, options);
    const Bytes disconnect = send(refused, S7Frame::connectionRequest(2, 0, 3));
    ASSERT_GE(disconnect.size(), 6u);
    EXPECT_EQ(disconnect[5], 0x80);
    EXPECT_TRUE(refused.closeRequested());
}

TEST_F(S7Frames, ItemsGetTheReturnCodesOfACpu)
{
    const auto itemCode = [&](const Bytes& request) {
        const Bytes answer = send(*connected(), request);
        return answer.size() > std::size_t(S7Frame::ITEM_RETURN_CODE_OFFSET)
                   ? int(answer[S7Frame::ITEM_RETURN_CODE_OFFSET]) : -1;
    };
    const std::uint8_t data[2] = {1, 2};
    Bytes wrongLength = S7Frame::writeRequest('D', 1, 0, data, 2);
    wrongLength[wrongLength.size() - 3] = 8;  // says one byte, carries two
    const struct {
        const char* what;
        Bytes request;
        int code;
    } cases[] = {
        {"a served range", S7Frame::readRequest('D', 1, 0, 12), S7Server::itemSuccess},
        {"a datablock the page does not use", S7Frame::readRequest('D', 9, 0, 1), S7Server::itemObjectMissing},
        {"past the end of a datablock", S7Frame::readRequest('D', 1, 10, 4), S7Server::itemAddressOutOfRange},
        {"marks from 0", S7Frame::readRequest('M', 0, 0, 22), S7Server::itemSuccess},
        {"a write within", S7Frame::writeRequest('D', 1, 4, data, 2), S7Server::itemSuccess},
        {"a write whose length does not match", wrongLength, S7Server::itemTypeInconsistent},
    };
    for (const auto& c : cases)
        EXPECT_EQ(itemCode(c.request), c.code) << c.what;
    EXPECT_EQ(memory.access().get({0, PlcMemory::SpaceKind::Datablock, 1}, 5), 2u);

    const Bytes read = send(*connected(), S7Frame::readRequest('D', 1, 2, 4));
    ASSERT_EQ(read.size(), std::size_t(S7Frame::READ_DATA_OFFSET) + 4);
    EXPECT_EQ(Bytes(read.end() - 4, read.end()), (Bytes{0xA2, 0xA3, 0x01, 0x02}));  // the write above
    // An answer larger than the negotiated PDU is refused as a whole.
    const Bytes tooLarge = send(*connected(240), S7Frame::readRequest('M', 0, 0, 22 + 0));
    EXPECT_EQ(tooLarge[S7Frame::ERROR_CLASS_OFFSET], 0);
    memory.access().serve({0, PlcMemory::SpaceKind::Marks, 0}, 0, 299);
    const Bytes refused = send(*connected(240), S7Frame::readRequest('M', 0, 0, 300));
    EXPECT_EQ(refused[S7Frame::ERROR_CLASS_OFFSET], 0x85);
}

TEST_F(S7Frames, SeveralItemsAndSingleBitsInOneJob)
{
    // Read variable with two items: DB1 bytes 0 to 2 (an odd length, so padded) and bit M20.4.
    Bytes request = S7Frame::readRequest('D', 1, 0, 3);
    request[18] = 2;                                           // two items
    const Bytes bit = {0x12, 0x0A, 0x10, 0x01, 0x00, 0x01, 0x00, 0x00, 0x83, 0x00, 0x00, 20 * 8 + 4};
    request.insert(request.end(), bit.begin(), bit.end());
    request[3] = std::uint8_t(request.size());
    request[14] = 2 + 2 * 12;                                  // parameter length
    const Bytes answer = send(*connected(), request);
    const Bytes expected = {0xFF, 0x04, 0x00, 0x18, 0xA0, 0xA1, 0xA2, 0x00,   // 24 bits, padded
                            0xFF, 0x03, 0x00, 0x01, 0x01};                   // one bit: set (0x12)
    ASSERT_EQ(answer.size(), 21 + expected.size());
    EXPECT_EQ(Bytes(answer.begin() + 21, answer.end()), expected);
}

TEST_F(S7Frames, APartnerThatBreaksTheProtocolIsDropped)
{
    Bytes badVersion = S7Frame::connectionRequest(2, 0, 2);
    badVersion[0] = 0x02;
    const Bytes readBeforeConnection = S7Frame::readRequest('D', 1, 0, 1);
    Bytes shortLength = S7Frame::connectionRequest(2, 0, 2);
    shortLength[3] = 5;
    for (const Bytes& frame : {badVersion, readBeforeConnection, shortLength}) {
        S7Server server(memory, options);
        EXPECT_TRUE(send(server, frame).empty());
        EXPECT_TRUE(server.closeRequested());
    }
    // A job before setup communication is answered with an error, not a drop.
    S7Server early(memory, options);
    send(early, S7Frame::connectionRequest(2, 0, 2));
    const Bytes answer = send(early, S7Frame::readRequest('D', 1, 0, 1));
    ASSERT_GT(answer.size(), std::size_t(S7Frame::ERROR_CLASS_OFFSET));
    EXPECT_NE(answer[S7Frame::ERROR_CLASS_OFFSET], 0);
    EXPECT_FALSE(early.closeRequested());
}

}  // namespace
