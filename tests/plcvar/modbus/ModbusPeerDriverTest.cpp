// The Modbus drivers through the server library against libmodbus and pymodbus servers:
// values of every area, both bit plan modes, writes as the server saw them, exception texts,
// the 256-entry cut-off and a server that dies and comes back.
#include "ModbusPeerProcess.h"
#include "PlcServerChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {
constexpr int holding = PLC_AREA_DEFAULT;
constexpr int analog = PLC_AREA_ANALOG_INPUT;
constexpr int inputs = PLC_AREA_INPUT;
constexpr int coils = PLC_AREA_OUTPUT;

// The peers' pattern.
int holdingAt(int a, int offset = 0) { return (3 * a + 1 + offset) & 0xFFFF; }
// The top bit is set, so register 7 holds 32775. A driver that treated it as a signed 16 bit
// number would return a negative value.
int inputRegisterAt(int a) { return (0x8000 + a) & 0xFFFF; }
// Coils repeat every three and inputs every two addresses, so mixing up the areas shows: at
// address 0 the coil is on and the input is off.
bool coilAt(int a) { return a % 3 == 0; }
bool inputAt(int a) { return a % 2 == 1; }

PlcServerChannel::Options options(const ModbusPeerProcess& peer, int protocol) {
    PlcServerChannel::Options o;
    o.protocol = protocol;
    o.port = peer.port();
    return o;
}

// Registers the same set of variables in every area and waits until all are valid.
void pollEveryArea(PlcServerChannel& channel) {
    for (int r = 0; r < 10; ++r)
        channel->pollAddIntegerVariable(holding, 0, r, 0);
    // Takes up registers 100 and 101.
    channel->pollAddDoubleIntegerVariable(holding, 0, 100, 0);
    channel->pollAddBooleanVariable(holding, 0, 4 * 16 + 2, 0);  // bit 2 of register 4
    channel->pollAddIntegerVariable(analog, 0, 7, 0);
    // The bits are spread over bytes 0, 1 and 5, so the plan has to deal with neighbours as well
    // as gaps.
    for (int b : {0, 1, 2, 5, 13, 40})
        channel->pollAddBooleanVariable(inputs, 0, b, 0);
    for (int b : {0, 1, 3, 13, 41})
        channel->pollAddBooleanVariable(coils, 0, b, 0);
    channel->pollStart();
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        return channel.validInt16(holding, 0, 9) && channel.validInt32(holding, 0, 100) &&
               channel.validInt16(analog, 0, 7) && channel.validBoolean(inputs, 0, 40) &&
               channel.validBoolean(coils, 0, 41) && channel.validBoolean(holding, 0, 4 * 16 + 2);
    }));
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(channel.readRegister(holding, 0, r), holdingAt(r)) << r;
    // The first register is the high word: 301 and 304 give 301 * 65536 + 304 = 19726640. The
    // shift is done unsigned because a high word of 0x8000 or more would not fit an int.
    EXPECT_EQ(channel.readDouble(holding, 0, 100),
              static_cast<int>(static_cast<std::uint32_t>(holdingAt(100)) << 16 | holdingAt(101)));
    // Register 4 holds 13, binary 1101, so bit 2 is set.
    EXPECT_EQ(channel.readBoolean(holding, 0, 4 * 16 + 2), ((holdingAt(4) >> 2) & 1) != 0);
    EXPECT_EQ(channel.readRegister(analog, 0, 7), inputRegisterAt(7));
    for (int b : {0, 1, 2, 5, 13, 40})
        EXPECT_EQ(channel.readBoolean(inputs, 0, b), inputAt(b)) << "input " << b;
    for (int b : {0, 1, 3, 13, 41})
        EXPECT_EQ(channel.readBoolean(coils, 0, b), coilAt(b)) << "coil " << b;
}
}  // namespace

TEST(ModbusPeerDriver, PollsEveryAreaInBothBitModes) {
    for (const bool fullBytes : {true, false}) {
        // A new server and a new channel for each mode, so that no value made valid in one mode
        // can be mistaken for a result of the other.
        ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer());
        ASSERT_NE(peer.port(), 0);
        PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS1));
        ASSERT_TRUE(channel.ready());
        // Set before pollEveryArea(), which starts the polling, so that no poll runs in the other
        // mode.
        channel->setAlwaysReadFullBytes(fullBytes);
        SCOPED_TRACE(fullBytes ? "full bytes" : "bits");
        pollEveryArea(channel);
        // Full-byte mode reads whole bytes: input 14 comes with input 13 although not marked.
        EXPECT_EQ(channel.validBoolean(inputs, 0, 14), fullBytes);
    }
}

TEST(ModbusPeerDriver, PymodbusServerWithMbapAndRtuFraming) {
    struct Case {
        const char* framer;
        int protocol;
    };
    for (const Case& c : {Case{"socket", PLC_PROTOCOL_MODBUS_TCP_CLASS1},
                          Case{"rtu", PLC_PROTOCOL_MODBUS_RTU_CLASS1}}) {
        SCOPED_TRACE(c.framer);
        ModbusPeerProcess peer(ModbusPeerProcess::pymodbusServer({"--framer", c.framer, "--units", "1,2"}));
        ASSERT_NE(peer.port(), 0);
        PlcServerChannel channel(options(peer, c.protocol));
        ASSERT_TRUE(channel.ready());
        // Has to be registered before pollEveryArea(), because that is where pollStart() is
        // called.
        channel->pollAddIntegerVariable(holding, 0, 20, 2);  // unit 2 shifts its registers by 100
        pollEveryArea(channel);
        // Waited for separately, as pollEveryArea() knows nothing of unit 2. The expected value is
        // 161; an answer taken from unit 1 would be 61.
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(holding, 0, 20, 2); }));
        EXPECT_EQ(channel.readRegister(holding, 0, 20, 2), holdingAt(20, 100));

        ASSERT_TRUE(channel.writeInt16(holding, 0, 30, 4321));
        EXPECT_TRUE(peer.waitForWrite("hr 30 4321"));
        // Two different halves, so the server's record also shows the word order: the high word 1
        // goes to register 40 and the low word 2 to register 41.
        ASSERT_TRUE(channel.writeInt32(holding, 0, 40, 0x00010002, 2));
        EXPECT_TRUE(peer.waitForWrite("hr 40 1 2"));
        ASSERT_TRUE(channel.writeBoolean(coils, 0, 8, true));
        EXPECT_TRUE(peer.waitForWrite("co 8 1"));
    }
}

TEST(ModbusPeerDriver, WritesAsTheServerSeesThem) {
    ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer());
    ASSERT_NE(peer.port(), 0);
    PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS1));
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(holding, 0, 0, 0);
    channel->pollAddBooleanVariable(coils, 0, 7, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(holding, 0, 0); }));

    // Copying the bytes is the defined way to get at the bits of a float. 1.5 is 0x3FC00000, so
    // the server should see the words 16320 and 0.
    std::uint32_t floatBits = 0;
    const float oneAndHalf = 1.5f;
    std::memcpy(&floatBits, &oneAndHalf, sizeof floatBits);
    // The seen text is the server's record of a write: function code, unit, address, then the
    // values. Writes that name no unit are expected to arrive for unit 1.
    struct Case {
        const char* name;
        bool (*write)(const PlcServerChannel&);
        std::string seen;
    };
    const Case cases[] = {
        {"16 bit", [](const PlcServerChannel& c) { return c.writeInt16(holding, 0, 10, 1234); }, "16 1 10 1234"},
        {"32 bit", [](const PlcServerChannel& c) { return c.writeInt32(holding, 0, 20, 1); }, "16 1 20 0 1"},
        {"float", [](const PlcServerChannel& c) { return c.writeFloat(holding, 0, 30, 1.5f); },
         "16 1 30 " + std::to_string(floatBits >> 16) + " " + std::to_string(floatBits & 0xFFFF)},
        // The server holds 121 there: only bit 0 may change, whatever the cache says.
        {"bit 0 of a register never polled", [](const PlcServerChannel& c) { return c.writeBoolean(holding, 0, 40 * 16, false); },
         "16 1 40 120"},
        {"coil", [](const PlcServerChannel& c) { return c.writeBoolean(coils, 0, 7, false); }, "5 1 7 0"},
        {"other unit", [](const PlcServerChannel& c) { return c.writeInt16(holding, 0, 11, 5, 9); }, "16 9 11 5"},
    };
    // Each write is checked twice: the driver must report success, and the server must have
    // recorded exactly this request.
    for (const Case& c : cases) {
        EXPECT_TRUE(c.write(channel)) << c.name;
        EXPECT_TRUE(peer.waitForWrite(c.seen)) << c.name << ": " << c.seen;
    }
    EXPECT_FALSE(channel.readBoolean(coils, 0, 7));  // the written state, before the next poll
    // Register 40 is not polled, so this 120 can only have entered the cache through the bit
    // write.
    EXPECT_EQ(channel.readRegister(holding, 0, 40), 120);

    // Switched on only now, because the cases above expect function 16 even for a single register.
    channel->setEnableFC06State(1);
    EXPECT_TRUE(channel.writeInt16(holding, 0, 50, 77));
    EXPECT_TRUE(peer.waitForWrite("6 1 50 77"));

    // Input registers and discrete inputs cannot be written.
    EXPECT_FALSE(channel.writeInt16(analog, 0, 1, 1));
    // The text names the type, the area and the protocol. It is the driver's own refusal, not an
    // exception code sent by the server.
    EXPECT_EQ(channel.lastWriteError(), "A 16 bit integer variable can not be written to the variable "
                                        "area Analog inputs (AI) using the Modbus/TCP Class 1 protocol.");
}

TEST(ModbusPeerDriver, WordSwapAndFunctionCode6OnClassZero) {
    ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer());
    ASSERT_NE(peer.port(), 0);
    PlcServerChannel::Options o = options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0);
    // Swaps the two registers of a 32 bit value, for reading and for writing alike.
    o.useWordSwap = true;
    PlcServerChannel channel(o);
    ASSERT_TRUE(channel.ready());
    channel->pollAddDoubleIntegerVariable(holding, 0, 60, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt32(holding, 0, 60); }));
    // The second register is now the high word: 181 and 184 give 184 * 65536 + 181 = 12058805.
    EXPECT_EQ(channel.readDouble(holding, 0, 60),
              static_cast<int>(static_cast<std::uint32_t>(holdingAt(61)) << 16 | holdingAt(60)));

    EXPECT_TRUE(channel.writeInt32(holding, 0, 20, 1));
    // The low word goes first, so the value 1 arrives as 1 0; without the swap it is 0 1.
    EXPECT_TRUE(peer.waitForWrite("16 1 20 1 0"));
    channel->setEnableFC06State(1);  // class 0 refuses it
    // The call still succeeds, but the record below must show function 16 and not 6.
    EXPECT_TRUE(channel.writeInt16(holding, 0, 50, 77));
    EXPECT_TRUE(peer.waitForWrite("16 1 50 77"));
    EXPECT_EQ(channel.writeInt16(PLC_AREA_INPUT, 0, 1, 1), false);
    EXPECT_EQ(channel.lastWriteError(), "A 16 bit integer variable can not be written to the variable "
                                        "area Inputs using the Modbus/TCP Class 0 protocol.");
}

TEST(ModbusPeerDriver, ExceptionAnswersGiveTheirTexts) {
    struct Case {
        std::vector<std::string> arguments;
        int address;
        int code;
        std::string text;
    };
    // The 16:1 form makes the server refuse function 16 with code 1. Reads are not affected, so
    // the poll below can succeed before the write fails. Codes 1 and 3 come with a description in
    // the driver's text, code 2 with the number alone.
    const Case cases[] = {
        {{}, 20000, 2, "Modbus exception code 2"},  // past the server's tables
        {{"--exception", "16:1"}, 10, 1, "Modbus exception code 1. Illegal Function."},
        {{"--exception", "16:3"}, 10, 3, "Modbus exception code 3. Illegal Data Value."},
    };
    for (const Case& c : cases) {
        ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer(c.arguments));
        ASSERT_NE(peer.port(), 0);
        PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
        ASSERT_TRUE(channel.ready());
        channel->pollAddIntegerVariable(holding, 0, 0, 0);
        channel->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(holding, 0, 0); }));
        EXPECT_FALSE(channel.writeInt16(holding, 0, c.address, 1));
        EXPECT_EQ(channel.lastWriteError(), c.text);
        // The numeric code must also be readable as a register of the driver and agree with the
        // text.
        EXPECT_EQ(channel.readRegister(holding, 0, 0xFC28), c.code);
    }
}

TEST(ModbusPeerDriver, OnlyTheFirst256BlocksArePolled) {
    ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer());
    ASSERT_NE(peer.port(), 0);
    PlcServerChannel channel(options(peer, PLC_PROTOCOL_MODBUS_TCP_CLASS0));
    ASSERT_TRUE(channel.ready());
    // With blocks of one register, and only even addresses registered below, nothing can be
    // merged, so the 260 variables need 260 blocks.
    channel->setModbusMaxBlockSize(1);
    for (int i = 0; i < 260; ++i)
        channel->pollAddIntegerVariable(holding, 0, 2 * i, 0);
    channel->pollStart();
    // Address 510 belongs to the 256th variable, the last one that still gets polled.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(holding, 0, 2 * 255); }, 10000));
    EXPECT_EQ(channel.readRegister(holding, 0, 0xFC15), 257);
    // A whole cycle later the 257th block has still not been asked for.
    const int polls = channel.readRegister(holding, 0, 0xFC10);
    // The counter has to rise by 256, one poll for each block of a full cycle. Checking earlier
    // would prove nothing, as the 257th block might simply not have had its turn.
    ASSERT_TRUE(PlcServerChannel::waitUntil(
        [&] { return channel.readRegister(holding, 0, 0xFC10) >= polls + 256; }, 10000));
    EXPECT_FALSE(channel.validInt16(holding, 0, 2 * 256));
}

TEST(ModbusPeerDriver, ValuesComeBackAfterTheServerRestarts) {
    // Held by pointer so that the server can be ended and replaced while the channel lives on.
    auto peer = std::make_unique<ModbusPeerProcess>(ModbusPeerProcess::libmodbusServer());
    // Kept aside because the port is needed again after the peer object is gone.
    const int port = peer->port();
    ASSERT_NE(port, 0);
    PlcServerChannel channel(options(*peer, PLC_PROTOCOL_MODBUS_TCP_CLASS1));
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(holding, 0, 5, 0);
    channel->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readRegister(holding, 0, 5) == holdingAt(5); }));

    peer.reset();
    // The loss must be seen before the new server starts; otherwise a quick restart could hide
    // that the value was never marked invalid.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !channel.validInt16(holding, 0, 5); }));
    // The channel keeps the port it was opened with, so the new server must use the same one. The
    // offset of 7 changes register 5 from 16 to 23, so an old cached value cannot pass for a fresh
    // one.
    peer = std::make_unique<ModbusPeerProcess>(
        ModbusPeerProcess::libmodbusServer({"--port", std::to_string(port), "--offset", "7"}));
    ASSERT_EQ(peer->port(), port);
    // Both conditions are needed: the value proves that the new server was read, and the flag that
    // the driver counts it as valid again.
    ASSERT_TRUE(PlcServerChannel::waitUntil(
        [&] { return channel.validInt16(holding, 0, 5) && channel.readRegister(holding, 0, 5) == holdingAt(5, 7); },
        10000));
}
