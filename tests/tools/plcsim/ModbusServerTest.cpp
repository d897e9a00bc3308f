// plcsim's Modbus side: the project's drivers read and write what a page uses over TCP class 0
// and 1 and RTU framing; libmodbus as a third-party master gets the answers and exceptions a
// Modbus device gives; the framings cope with what a line delivers.
#include "PlcServerChannel.h"
#include "TestSimulation.h"
#include "modbus/ModbusServer.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <modbus.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

using Type = SimVariable::Type;
using Bytes = ModbusServer::Bytes;
using Spec = TestSimulation::Spec;
constexpr int REG = PLC_AREA_REGISTER;

// Looks through all output so far for a line containing the text, so a match may stem from an
// earlier step of the same test.
bool printed(const TestSimulation& sim, const std::string& text)
{
    const std::vector<std::string> lines = sim.lines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// One way to run the driver test; the word order is given to the simulation and to the driver
// alike.
struct Framing {
    int protocol;
    bool wordSwap;
};

class ModbusDriver : public testing::TestWithParam<Framing> {};

// Goes round the full circle: values set by the simulation are polled by the driver, values
// written by the driver are asked back from the simulation, and at the end the driver's own poll
// must show a written value.
TEST_P(ModbusDriver, ReadsAndWritesWhatThePageUses)
{
    const Framing f = GetParam();
    // True for RTU too: only class 0 lacks coils, discrete inputs and input registers.
    const bool class1 = f.protocol != PLC_PROTOCOL_MODBUS_TCP_CLASS0;
    SimChannel c = TestSimulation::channel(0, f.protocol);
    c.wordSwap = f.wordSwap;
    // A bit in a register is addressed as register * 16 + bit, so 30 * 16 + 3 = 483 is bit 3 of
    // register 30; the simulation names it R30:3.
    std::vector<Spec> specs = {
        {{REG, 0, 10, Type::Int16}, TestSimulation::echo(1234)},
        {{REG, 0, 20, Type::Int32}, TestSimulation::echo(0x12345678)},
        {{REG, 0, 30 * 16 + 3, Type::Bit}, TestSimulation::echo(1)},
        {{REG, 0, 40, Type::Float}, TestSimulation::echo(1.5)},
    };
    if (class1) {
        specs.push_back({{PLC_AREA_OUTPUT, 0, 5, Type::Bit}, TestSimulation::echo(1)});
        specs.push_back({{PLC_AREA_INPUT, 0, 6, Type::Bit}, TestSimulation::echo(1)});
        specs.push_back({{PLC_AREA_ANALOG_INPUT, 0, 7, Type::Int16}, TestSimulation::echo(321)});
    }
    TestSimulation sim({c}, specs);
    PlcServerChannel::Options options;
    options.protocol = f.protocol;
    options.port = sim.port(0);
    // Both sides must agree on the word order; otherwise 0x12345678 would arrive as 0x56781234.
    options.useWordSwap = f.wordSwap;
    PlcServerChannel channel(options);
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(REG, 0, 10, 0);
    channel->pollAddDoubleIntegerVariable(REG, 0, 20, 0);
    channel->pollAddBooleanVariable(REG, 0, 30 * 16 + 3, 0);
    // The float is polled as a 32-bit integer; its bits are copied into a float below.
    channel->pollAddDoubleIntegerVariable(REG, 0, 40, 0);
    if (class1) {
        channel->pollAddBooleanVariable(PLC_AREA_OUTPUT, 0, 5, 0);
        channel->pollAddBooleanVariable(PLC_AREA_INPUT, 0, 6, 0);
        channel->pollAddIntegerVariable(PLC_AREA_ANALOG_INPUT, 0, 7, 0);
    }
    channel->pollStart();
    // Polling goes on in the background, so the values are compared only once each of them has
    // become valid.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        return channel.validInt16(REG, 0, 10) && channel.validInt32(REG, 0, 20) && channel.validBoolean(REG, 0, 483) &&
               channel.validInt32(REG, 0, 40) &&
               (!class1 || (channel.validBoolean(PLC_AREA_OUTPUT, 0, 5) && channel.validBoolean(PLC_AREA_INPUT, 0, 6) &&
                            channel.validInt16(PLC_AREA_ANALOG_INPUT, 0, 7)));
    }, 3000));
    EXPECT_EQ(channel.readRegister(REG, 0, 10), 1234);
    EXPECT_EQ(channel.readDouble(REG, 0, 20), 0x12345678);
    EXPECT_TRUE(channel.readBoolean(REG, 0, 483));
    // A copy of the bits, not a conversion: 0x3FC00000 becomes 1.5. Both 1.5 and the -2.25 written
    // later are exact in binary, so comparing for equality is sound.
    const int bits = channel.readDouble(REG, 0, 40);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    EXPECT_EQ(value, 1.5f);
    if (class1) {
        EXPECT_TRUE(channel.readBoolean(PLC_AREA_OUTPUT, 0, 5));
        EXPECT_TRUE(channel.readBoolean(PLC_AREA_INPUT, 0, 6));
        EXPECT_EQ(channel.readRegister(PLC_AREA_ANALOG_INPUT, 0, 7), 321);
    }

    EXPECT_TRUE(channel.writeInt16(REG, 0, 10, 4321)) << channel.lastWriteError();
    // 70000 is 0x00011170, so both words have to arrive, and in the right order.
    EXPECT_TRUE(channel.writeInt32(REG, 0, 20, 70000)) << channel.lastWriteError();
    EXPECT_TRUE(channel.writeFloat(REG, 0, 40, -2.25f)) << channel.lastWriteError();
    EXPECT_TRUE(channel.writeBoolean(REG, 0, 483, false)) << channel.lastWriteError();
    EXPECT_EQ(sim.ask("get Device1.R10"), "VALUE 4321");
    EXPECT_EQ(sim.ask("get Device1.DR20"), "VALUE 70000");
    EXPECT_EQ(sim.ask("get Device1.DR40"), "VALUE -2.25");
    EXPECT_EQ(sim.ask("get Device1.R30:3"), "VALUE 0");
    if (class1) {
        EXPECT_TRUE(channel.writeBoolean(PLC_AREA_OUTPUT, 0, 5, false)) << channel.lastWriteError();
        EXPECT_EQ(sim.ask("get Device1.Q5"), "VALUE 0");
    }
    // The simulation's report of a write may reach its output a little later than the answer to
    // the driver, hence the wait.
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return printed(sim, "channel 0 Device1.R10 = 4321"); }));
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return printed(sim, "channel 0 Device1.DR40 = -2.25"); }));
    // The write alone is not enough here: the value the driver holds for reading must turn to
    // 70000 as well.
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readDouble(REG, 0, 20) == 70000; }));
}

// Swapped word order is run once, with class 1; the other two framings use the normal order.
INSTANTIATE_TEST_SUITE_P(Framings, ModbusDriver,
                         testing::Values(Framing{PLC_PROTOCOL_MODBUS_TCP_CLASS0, false},
                                         Framing{PLC_PROTOCOL_MODBUS_TCP_CLASS1, true},
                                         Framing{PLC_PROTOCOL_MODBUS_RTU_CLASS1, false}));

TEST(ModbusServer, AnAddressThePageDoesNotUseGetsExceptionTwoUnlessLenient)
{
    for (const bool lenient : {false, true}) {
        SCOPED_TRACE(lenient);
        // Each round has a simulation of its own whose page uses register 10 only, while the
        // driver polls register 11.
        TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_MODBUS_TCP_CLASS1)},
                           {{{REG, 0, 10, Type::Int16}, TestSimulation::echo(7)}}, lenient);
        PlcServerChannel::Options options;
        options.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
        options.port = sim.port(0);
        PlcServerChannel channel(options);
        ASSERT_TRUE(channel.ready());
        channel->pollAddIntegerVariable(REG, 0, 11, 0);
        channel->pollStart();
        if (lenient) {
            EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.validInt16(REG, 0, 11); }, 3000));
        } else {
            // The driver keeps the exception code of the last read in its register 0xFC18.
            EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel.readRegister(REG, 0, 0xFC18) == 2; }, 3000));
            // Checked only after the exception has been seen. Right after the start of polling the
            // variable would be invalid anyway and the check would prove nothing.
            EXPECT_FALSE(channel.validInt16(REG, 0, 11));
        }
    }
}

// libmodbus as the master: every function a class 1 device offers, and its exceptions.
TEST(ModbusServer, LibmodbusGetsTheAnswersAndExceptionsOfADevice)
{
    // Registers 0 to 3 hold 10 to 13. The page uses coils 0 and 9, input 2 and input register 1;
    // the gaps between them matter for the reads and refusals below.
    std::vector<Spec> specs;
    for (int r = 0; r < 4; ++r)
        specs.push_back({{REG, 0, r, Type::Int16}, TestSimulation::echo(10 + r)});
    specs.push_back({{PLC_AREA_OUTPUT, 0, 0, Type::Bit}, TestSimulation::echo(1)});
    specs.push_back({{PLC_AREA_OUTPUT, 0, 9, Type::Bit}});
    specs.push_back({{PLC_AREA_INPUT, 0, 2, Type::Bit}, TestSimulation::echo(1)});
    specs.push_back({{PLC_AREA_ANALOG_INPUT, 0, 1, Type::Int16}, TestSimulation::echo(777)});
    TestSimulation sim({TestSimulation::channel(0, PLC_PROTOCOL_MODBUS_TCP_CLASS1)}, specs);
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", sim.port(0));
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    modbus_set_slave(ctx, 1);

    std::uint16_t regs[4] = {};
    ASSERT_EQ(modbus_read_registers(ctx, 0, 4, regs), 4) << modbus_strerror(errno);
    EXPECT_EQ(regs[3], 13);
    // Register 1 is written alone and registers 2 and 3 as a block, so the read-back must give 10,
    // 99, 5, 6 with register 0 untouched.
    EXPECT_EQ(modbus_write_register(ctx, 1, 99), 1);
    const std::uint16_t pair[] = {5, 6};
    EXPECT_EQ(modbus_write_registers(ctx, 2, 2, pair), 2);
    ASSERT_EQ(modbus_read_registers(ctx, 0, 4, regs), 4);
    EXPECT_EQ(std::vector<std::uint16_t>(regs, regs + 4), (std::vector<std::uint16_t>{10, 99, 5, 6}));

    std::uint8_t bits[16] = {};
    // Coils 0 and 9 are used, so the whole bytes 0 to 15 are served.
    ASSERT_EQ(modbus_read_bits(ctx, 0, 16, bits), 16) << modbus_strerror(errno);
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(modbus_write_bit(ctx, 9, 1), 1);
    // Coils 1 and 2 are not used by the page but lie in a served byte, so this write is accepted.
    // Coil 9 must keep its 1, which shows that the write stops after three coils.
    const std::uint8_t coils[] = {0, 1, 0};
    EXPECT_EQ(modbus_write_bits(ctx, 0, 3, coils), 3);
    ASSERT_EQ(modbus_read_bits(ctx, 0, 10, bits), 10);
    EXPECT_EQ(bits[0], 0);
    EXPECT_EQ(bits[1], 1);
    EXPECT_EQ(bits[9], 1);
    EXPECT_EQ(sim.ask("get Device1.Q9"), "VALUE 1");
    // Only input 2 is used, yet eight can be read, because its whole byte is served.
    ASSERT_EQ(modbus_read_input_bits(ctx, 0, 8, bits), 8);
    EXPECT_EQ(bits[2], 1);
    // The read starts at address 1, so the value lands in regs[0]; address 0 is unused and is
    // refused below.
    ASSERT_EQ(modbus_read_input_registers(ctx, 1, 1, regs), 1);
    EXPECT_EQ(regs[0], 777);

    // Each request is well formed and fails only for its address or its unit. The block of 3 from
    // register 2 runs to register 4, one past the last used, and is refused as a whole.
    const struct {
        const char* what;
        std::function<int()> request;
        int error;
    } refusals[] = {
        {"a register the page does not use", [&] { return modbus_read_registers(ctx, 100, 1, regs); }, EMBXILADD},
        {"a block running past what is used", [&] { return modbus_read_registers(ctx, 2, 3, regs); }, EMBXILADD},
        {"an input register the page does not use", [&] { return modbus_read_input_registers(ctx, 0, 1, regs); }, EMBXILADD},
        {"a write to an unused register", [&] { return modbus_write_register(ctx, 50, 1); }, EMBXILADD},
        {"a unit the page does not use", [&] {
             modbus_set_slave(ctx, 9);
             const int got = modbus_read_registers(ctx, 0, 1, regs);
             // Back to unit 1, or the requests that follow would go to the unit nobody answers
             // for.
             modbus_set_slave(ctx, 1);
             return got;
         }, EMBXGTAR},
    };
    for (const auto& r : refusals) {
        // Cleared first, so that the code left by the refusal before cannot pass for this one.
        errno = 0;
        EXPECT_EQ(r.request(), -1) << r.what;
        EXPECT_EQ(errno, r.error) << r.what << ": " << modbus_strerror(errno);
    }
    // Requests libmodbus would not send itself: a function of no class, a quantity of 0.
    const struct {
        const char* what;
        // Unit, function and data; libmodbus puts the TCP header in front.
        std::vector<std::uint8_t> request;
        std::uint8_t code;
    } raw[] = {{"diagnostics", {1, 0x08, 0, 0, 0, 0}, 1}, {"a quantity of 0", {1, 0x03, 0, 0, 0, 0}, 3}};
    for (const auto& r : raw) {
        ASSERT_GT(modbus_send_raw_request(ctx, r.request.data(), int(r.request.size())), 0);
        std::uint8_t answer[MODBUS_TCP_MAX_ADU_LENGTH];
        // An exception is 9 bytes long: a 7-byte header that ends with the unit, the function with
        // its top bit set, and the code. Function 0x08 therefore comes back as 0x88 with code 1,
        // illegal function.
        ASSERT_EQ(modbus_receive_confirmation(ctx, answer), 9) << r.what;
        EXPECT_EQ(answer[7], r.request[1] | 0x80) << r.what;
        EXPECT_EQ(answer[8], r.code) << r.what;
    }
    modbus_close(ctx);
    modbus_free(ctx);

    // A class 0 device has holding registers only.
    TestSimulation class0({TestSimulation::channel(0, PLC_PROTOCOL_MODBUS_TCP_CLASS0)}, {{{REG, 0, 0, Type::Int16}}});
    ctx = modbus_new_tcp("127.0.0.1", class0.port(0));
    ASSERT_EQ(modbus_connect(ctx), 0);
    modbus_set_slave(ctx, 1);
    EXPECT_EQ(modbus_read_bits(ctx, 0, 1, bits), -1);
    EXPECT_EQ(errno, EMBXILFUN);
    // Register 0 is in use, so the refusal can only be about the function. The read of the same
    // register right after it succeeds, which shows that the connection and the address are good.
    EXPECT_EQ(modbus_write_register(ctx, 0, 3), -1);  // function 6 is class 1
    EXPECT_EQ(errno, EMBXILFUN);
    EXPECT_EQ(modbus_read_registers(ctx, 0, 1, regs), 1);
    modbus_close(ctx);
    modbus_free(ctx);
}

// Appends the check sum low byte first, as Modbus RTU sends it: for the read request below it is
// 0xCDC5, sent as C5 CD.
Bytes withCrc(Bytes frame)
{
    const std::uint16_t crc = ModbusServer::crc(frame.data(), frame.size());
    frame.push_back(std::uint8_t(crc));
    frame.push_back(std::uint8_t(crc >> 8));
    return frame;
}

// RTU frames over a stream are told apart by length and check sum only, as the driver sends them.
TEST(ModbusServer, RtuFramesAreFoundByLengthAndCheckSum)
{
    PlcMemory memory;
    {
        PlcMemory::Access access = memory.access();
        const PlcMemory::SpaceKey holding{0, PlcMemory::SpaceKind::HoldingRegisters, 1};
        // Both ends of the range are included: registers 0 to 9 are served and 10 is the first one
        // refused.
        access.serve(holding, 0, 9);
        for (int r = 0; r < 10; ++r)
            access.set(holding, r, std::uint32_t(0x100 + r));
    }
    ModbusServer::Options options;
    options.framing = ModbusServer::Framing::Rtu;
    options.units = {1};
    const Bytes read = {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD};  // registers 0 to 9 of unit 1
    // A new server for each call, so that bytes left over from one case cannot reach the next. The
    // memory is shared, though, and a write made in one case stays for those after it.
    const auto answerTo = [&](const Bytes& bytes) {
        ModbusServer server(memory, options);
        return server.receive(bytes.data(), bytes.size());
    };
    const Bytes answer = answerTo(read);
    // Unit, function and byte count make 3, ten registers 20 and the check sum 2. The first
    // register, 0x0100, comes high byte first.
    ASSERT_EQ(answer.size(), 25u);
    EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 5), (Bytes{0x01, 0x03, 20, 0x01, 0x00}));
    EXPECT_EQ(answer, withCrc(Bytes(answer.begin(), answer.end() - 2)));

    Bytes damaged = read;
    // Flips one bit of the check sum and leaves the rest intact, so the frame can be told from the
    // good one by its check sum only.
    damaged[7] ^= 1;
    Bytes noiseThenRead = {0xFF, 0x00};
    noiseThenRead.insert(noiseThenRead.end(), read.begin(), read.end());
    Bytes damagedThenRead = damaged;
    damagedThenRead.insert(damagedThenRead.end(), read.begin(), read.end());
    // Frames built with withCrc() have a correct check sum, so silence or an exception there is
    // due to the unit, the register or the function. The broadcast must stay last: it changes
    // register 3, which is part of the answer the earlier cases are compared with.
    const struct {
        const char* what;
        Bytes bytes;
        Bytes answer;
    } cases[] = {
        {"a damaged frame is not answered", damaged, {}},
        {"noise before a frame is skipped", noiseThenRead, answer},
        {"the frame after a damaged one is answered", damagedThenRead, answer},
        {"another unit on the line stays silent", withCrc({0x02, 0x03, 0x00, 0x00, 0x00, 0x01}), {}},
        {"a register beyond what is used", withCrc({0x01, 0x03, 0x00, 0x0A, 0x00, 0x01}), withCrc({0x01, 0x83, 0x02})},
        {"a function of unknown length", withCrc({0x01, 0x2B, 0x0E, 0x01, 0x00}), withCrc({0x01, 0xAB, 0x01})},
        {"a broadcast is carried out silently", withCrc({0x00, 0x06, 0x00, 0x03, 0x12, 0x34}), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answerTo(c.bytes), c.answer) << c.what;
    // A broadcast gets no answer, so only the memory can show that the write was carried out.
    EXPECT_EQ(memory.access().get({0, PlcMemory::SpaceKind::HoldingRegisters, 1}, 3), 0x1234u);
}

// One server takes all the pieces here, since it has to keep an unfinished frame between calls.
// The frame that ends the connection comes last.
TEST(ModbusServer, TcpFramesMayArriveInPiecesAndABrokenHeaderEndsTheConnection)
{
    PlcMemory memory;
    memory.access().serve({0, PlcMemory::SpaceKind::HoldingRegisters, 1}, 0, 0);
    ModbusServer::Options options;
    options.units = {1};
    ModbusServer server(memory, options);
    // The length field 6 counts what follows it: unit, function, address and quantity. The answer
    // repeats the transaction number 7 and has length 5: unit, function, byte count and one
    // register, still 0 because nothing has set it.
    const Bytes request = {0x00, 0x07, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
    EXPECT_TRUE(server.receive(request.data(), 5).empty());
    EXPECT_EQ(server.receive(request.data() + 5, request.size() - 5),
              (Bytes{0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x01, 0x03, 0x02, 0x00, 0x00}));
    // A protocol number other than 0 is not Modbus. The frame is dropped without an answer, but
    // its length is still good, so the stream stays in step and the connection open.
    Bytes otherProtocol = request;
    otherProtocol[3] = 0x01;
    EXPECT_TRUE(server.receive(otherProtocol.data(), otherProtocol.size()).empty());
    EXPECT_FALSE(server.closeRequested());
    // The length is 0x012C = 300, more than the 254 bytes a Modbus/TCP frame may have after that
    // field. The header alone is enough for the server to ask for the connection to be closed.
    const Bytes tooLong = {0x00, 0x01, 0x00, 0x00, 0x01, 0x2C, 0x01};
    EXPECT_TRUE(server.receive(tooLong.data(), tooLong.size()).empty());
    EXPECT_TRUE(server.closeRequested());
}

}  // namespace
