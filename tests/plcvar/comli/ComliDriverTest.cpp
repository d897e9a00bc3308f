// The COMLI driver against the project's COMLI slave simulator on 127.0.0.1: through the server
// library as plcpoll drives it, and directly on a link of its own where the running flag matters.
#include "PlcServerChannel.h"
#include "PlcSimTcpServer.h"
#include "comli/ComliSlave.h"
#include "plcvar/drivers/comli/ComliFrame.h"
#include "plcvar/drivers/comli/PlcProtocolDriverCOMLI.h"
#include "plcvar/links/PlcConnectionWiFi_NonBlocking.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int REG = PLC_AREA_REGISTER;
constexpr int MEM = PLC_AREA_MEMORY;
constexpr int SYSTEM = PLC_AREA_SYSTEM;

// A simulator listening on a port of the system's choosing (0), which server.port() reports. The
// server refers to slave, so slave is declared first and destroyed last.
struct Slave {
    explicit Slave(int address = 0) : slave(address)
    {
        EXPECT_TRUE(server.start("127.0.0.1", 0)) << server.errorText();
    }
    ComliSlave slave;
    PlcSimTcpServer server{slave};
};

// The simulator with its answers changed on the way out, for answers no sound slave gives.
struct TamperedSlave : PlcSimProtocol {
    using Tamper = std::function<void(std::string& answer)>;
    explicit TamperedSlave(Tamper t) : tamper(std::move(t))
    {
        EXPECT_TRUE(server.start("127.0.0.1", 0)) << server.errorText();
    }
    // Runs the real slave and hands its answer to tamper before it goes out, so the slave's own
    // state, such as a stored register, is what an untouched exchange would leave.
    std::vector<std::uint8_t> receive(const std::uint8_t* data, std::size_t size) override
    {
        const std::vector<std::uint8_t> out = slave.receive(data, size);
        // No answer stays no answer: tamper and back() below need at least one byte.
        if (out.empty())
            return out;
        std::string answer(out.begin(), out.end());
        tamper(answer);
        // The check sum is renewed so that the driver reacts to the changed field and not to a bad
        // sum.
        answer.back() = ComliFrame::checksum(answer);
        return {answer.begin(), answer.end()};
    }
    void connectionStarted() override { slave.connectionStarted(); }
    ComliSlave slave;
    Tamper tamper;
    // Declared last, so it is destroyed before the slave and the tamper function its calls use.
    PlcSimTcpServer server{*this};
};

// Failure to become ready is only recorded: the function returns a value, which rules out ASSERT,
// so the caller gets the channel in either case.
std::unique_ptr<PlcServerChannel> openChannel(int port, const std::string& lifeBit = {},
                                              int slaveID = 1)
{
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_COMLI;
    options.port = port;
    options.lifeBitAddress = lifeBit;
    options.slaveID = slaveID;
    auto channel = std::make_unique<PlcServerChannel>(options);
    EXPECT_TRUE(channel->ready());
    return channel;
}

std::unique_ptr<PlcServerChannel> openChannel(const Slave& s, const std::string& lifeBit = {},
                                              int slaveID = 1)
{
    return openChannel(s.server.port(), lifeBit, slaveID);
}

// The driver on a link of its own, serviced and processed every 10 ms on one thread as the
// communication thread does, with the running flag in the test's hand.
class DriverLoop {
public:
    explicit DriverLoop(int port) : link("127.0.0.1", port), driver(1)
    {
        // Started in the body, when link, driver and both flags are constructed, since the thread
        // uses them all. Clearing running does not end the loop: the link is still serviced and
        // process() still called, which lets a transaction under way finish.
        worker = std::thread([this] {
            while (!stopRequest.load()) {
                link.service();
                driver.process(&link, running.load());
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~DriverLoop()
    {
        driver.requestShutdown();
        stopRequest.store(true);
        // The join has to come before the members go, because the thread works on link and driver
        // until it sees stopRequest.
        worker.join();
    }
    PlcConnectionWiFi_NonBlocking link;
    PlcProtocolDriverCOMLI driver;
    std::atomic<bool> running{true};

private:
    std::atomic<bool> stopRequest{false};
    std::thread worker;
};

// Cuts the 11 leading characters (STX, two for the slave, stamp, type, four for the address, two
// for the count) and the two trailing ones, ETX and check sum. The frame must be complete: the
// empty string lastOfType() returns when nothing matches makes substr throw.
std::string dataOf(const std::string& frame) { return frame.substr(11, frame.size() - 13); }

// The latest request of a message type; polls keep going around writes.
std::string lastOfType(const ComliSlave& slave, char type)
{
    // One local list, so that both iterators belong to it while the slave goes on receiving.
    // Character 4 of a frame is its message type.
    const std::vector<std::string> frames = slave.requests();
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if ((*it)[4] == type)
            return *it;
    return {};
}

} // namespace

TEST(ComliDriver, PollsRegistersAndIOBitsWithStampsPerSlave)
{
    Slave s;
    for (int r = 0; r < 4; ++r)
        s.slave.setRegister(r, static_cast<std::uint16_t>(0x1111 * (r + 1)));
    // 0x4000 travels as the bytes 0x02 0x00: an STX inside the data must not restart the frame.
    s.slave.setRegister(3, 0x4000);
    s.slave.setIOByte(1, 0x04); // I/O bit 10 (octal 12)
    auto channel = openChannel(s);
    for (int r = 0; r < 4; ++r)
        (*channel)->pollAddIntegerVariable(REG, 0, r, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 3); }));
    // Three requests are needed because the stamps of frames 0 to 2 are compared below.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return s.slave.requestCount() >= 3; }));
    const std::vector<std::string> frames = s.slave.requests();
    // Slave 01, stamp 0, type 2, address 4000, 08 bytes: the four registers travel in one request.
    // The literal is split because a hex escape takes in all hex digits that follow, so \x02 would
    // swallow the 01.
    const std::string first = "\x02" "0102400008\x03";
    // The check sum is the XOR of everything after the STX, ETX included. Here the ten digits give
    // 0x0F, and with 0x03 the sum is 0x0C.
    char sum = 0;
    for (std::size_t i = 1; i < first.size(); ++i)
        sum = static_cast<char>(sum ^ first[i]);
    EXPECT_EQ(frames[0], first + sum);
    // Stamp 0 is used for the first request; after it 1 and 2 take turns.
    EXPECT_EQ(frames[1][3], '1');
    EXPECT_EQ(frames[2][3], '2');
    EXPECT_EQ(channel->readRegister(REG, 0, 2), 0x3333);
    EXPECT_EQ(channel->readRegister(REG, 0, 3), 0x4000);
    // The lower register is the high word: 0x1111 from register 0, 0x2222 from register 1.
    EXPECT_EQ(channel->readDouble(PLC_AREA_DEFAULT, 0, 0), 0x11112222);
    // A register bit is addressed as register * 16 + bit, so 0x11 is 17 = 1 * 16 + 1. The 0x14
    // below is bit 4 of the same register, which is clear in 0x2222.
    EXPECT_TRUE(channel->readBoolean(REG, 0, 0x11)); // bit 1 of register 1 (0x2222)
    EXPECT_FALSE(channel->readBoolean(REG, 0, 0x14));

    // Registered later, polled after the next poll start; I/O bytes come first in the plan.
    (*channel)->pollAddBooleanVariable(MEM, 0, 10, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validBoolean(MEM, 0, 10); }));
    EXPECT_TRUE(channel->readBoolean(MEM, 0, 10));
    EXPECT_FALSE(channel->readBoolean(MEM, 0, 11));
    // The plan now has two windows, one for I/O bytes and one for registers.
    EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC15), 2);
    char name[64] = {};
    (*channel)->getVariableDesignation(MEM, 0, 1, 10, 0, name, sizeof name);
    EXPECT_STREQ(name, "M12");
}

TEST(ComliDriver, WritesRegistersIOBytesAndSingleBits)
{
    Slave s;
    auto channel = openChannel(s);
    (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 0); }));

    ASSERT_TRUE(channel->writeInt16(REG, 0, 5, 0x0001));
    std::string last = lastOfType(s.slave, '0');
    // Register r has the address 0x4000 + r * 16, so register 5 is 4050; 02 is the number of data
    // bytes.
    EXPECT_EQ(last.substr(5, 6), "405002");
    // The high byte goes first and each byte has its bits reversed: 0x00 stays, 0x01 becomes 0x80.
    EXPECT_EQ(dataOf(last), std::string("\x00\x80", 2));
    EXPECT_EQ(s.slave.registerValue(5), 1);

    ASSERT_TRUE(channel->writeInt32(PLC_AREA_DEFAULT, 0, 10, 0x12345678));
    EXPECT_EQ(s.slave.registerValue(10), 0x1234);
    EXPECT_EQ(s.slave.registerValue(11), 0x5678);
    ASSERT_TRUE(channel->writeFloat(REG, 0, 20, 1.5f)); // 0x3FC00000
    EXPECT_EQ(s.slave.registerValue(20), 0x3FC0);
    EXPECT_EQ(s.slave.registerValue(21), 0x0000);
    // A Memory word is written where its read takes it: byte (address >> 3) high, then low.
    (*channel)->pollAddIntegerVariable(MEM, 0, 030, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(channel->writeInt16(MEM, 0, 030, 0xABCD));
    // 030 is octal for 24, and 24 >> 3 is byte 3. Byte 6, checked below, is where the word would
    // land if that 3 were counted in words.
    EXPECT_EQ(s.slave.ioByte(3), 0xAB);
    EXPECT_EQ(s.slave.ioByte(4), 0xCD);
    EXPECT_EQ(s.slave.ioByte(6), 0);
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->readRegister(MEM, 0, 030) == 0xABCD; }));

    ASSERT_TRUE(channel->writeBoolean(MEM, 0, 015, true));
    last = lastOfType(s.slave, '3');
    // A single bit goes out as type 3 with its own bit number, 015 octal = 13 = 0x0D, a count of
    // 01 and the character 1 or 0 as data.
    EXPECT_EQ(last.substr(5, 6), "000D01");
    EXPECT_EQ(dataOf(last), "1");
    EXPECT_TRUE(s.slave.ioBit(015));
    ASSERT_TRUE(channel->writeBoolean(MEM, 0, 015, false));
    EXPECT_FALSE(s.slave.ioBit(015));

    struct Case {
        std::function<bool()> write;
        const char* message;
    };
    // Each pair of value type and area has no write in this protocol. The channel is up and
    // polling, so the refusal comes from the combination and not from the link.
    const Case refused[] = {
        {[&] { return channel->writeInt16(PLC_AREA_INPUT, 0, 1, 1); },
         "A 16 bit integer variable can not be written to the variable area Inputs using the "
         "COMLI protocol."},
        {[&] { return channel->writeInt32(MEM, 0, 1, 1); },
         "A 32 bit integer variable can not be written to the variable area Memories using the "
         "COMLI protocol."},
        {[&] { return channel->writeFloat(PLC_AREA_OUTPUT, 0, 1, 1.0f); },
         "A floating point variable can not be written to the variable area Outputs using the "
         "COMLI protocol."},
        {[&] { return channel->writeByte(REG, 0, 1, 1); },
         "A byte variable can not be written to the variable area Registers using the COMLI "
         "protocol."},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(c.write());
        EXPECT_EQ(channel->lastWriteError(), c.message);
    }
}

TEST(ComliDriver, AcknowledgeEndingInAnSTXIsTaken)
{
    // Slave 7's acknowledge of a stamp "1" request has the check sum 0x02.
    Slave s(7);
    // The sum is '0' ^ '7' ^ '1' (stamp) ^ '1' (type) ^ 0x06 (ACK) ^ 0x03 (ETX) = 0x02, the same
    // value as an STX, which must not be taken for the start of a new frame.
    auto channel = openChannel(s, {}, 7);
    (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 0); }));
    // Without polls in between, three writes carry stamps 1 and 2 alternately.
    (*channel)->pollStop();
    // With two stamps taking turns, three writes in a row include stamp 1 whichever comes first.
    // The 2500 ms limit lies below the 3 s time-out, so an acknowledge that was missed and asked
    // for again fails the test even though the write succeeds.
    for (int value = 1; value <= 3; ++value) {
        const auto started = Clock::now();
        ASSERT_TRUE(channel->writeInt16(REG, 0, 9, value)) << channel->lastWriteError();
        EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2500)) << "write " << value;
        EXPECT_EQ(s.slave.registerValue(9), value);
    }
    // A withdrawn plan leaves the channel asleep.
    const PlcServerChannel::Costs asleep = channel->costsOver(500);
    // A single loop waking every 10 ms would already make about 50 switches in these 500 ms.
    EXPECT_LT(asleep.wakeUps, 50);
    EXPECT_LT(asleep.cpuShare, 0.1);
}

TEST(ComliDriver, SpoiledAnswerIsCountedAndTheRequestRepeatedAfter3s)
{
    Slave s;
    auto channel = openChannel(s);
    (*channel)->pollAddIntegerVariable(REG, 0, 7, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 7); }));
    struct Case {
        ComliSlave::Fault fault;
        int counter;
    };
    // Counts across both cases, since 0xFC14 adds up all repetitions on the channel (1, then 2),
    // while each kind of fault has a counter of its own that reaches 1.
    int retries = 0;
    for (const Case c : {Case{ComliSlave::Fault::WrongChecksum, 0xFC50},
                         Case{ComliSlave::Fault::WrongStamp, 0xFC51}}) {
        const std::size_t before = s.slave.requestCount();
        s.slave.setFault(c.fault, 1);
        ASSERT_TRUE(PlcServerChannel::waitUntil(
            [&] { return channel->readRegister(SYSTEM, 0, c.counter) == 1; }));
        ++retries;
        ASSERT_TRUE(PlcServerChannel::waitUntil(
            [&] { return channel->readRegister(SYSTEM, 0, 0xFC14) == retries; }, 5000));
        // The counter rises before the repetition goes out: wait for the repetition itself.
        // It is the only request equal to the one before it (stamps alternate).
        std::vector<std::string> frames;
        std::vector<Clock::time_point> times;
        std::size_t repeated = 0;
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
            // The two lists are fetched one after the other and the slave may receive a request in
            // between, so the loop below is bounded by both sizes.
            times = s.slave.requestTimes();
            frames = s.slave.requests();
            // Starting at before + 1 keeps the pair of frames compared within those received since
            // the count was taken.
            for (std::size_t i = before + 1; i < frames.size() && i < times.size(); ++i)
                if (frames[i] == frames[i - 1])
                    repeated = i;
            return repeated != 0;
        })) << c.counter;
        const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
            times[repeated] - times[repeated - 1]);
        // The gap is measured between arrivals at the slave, so the bounds leave 100 ms below and
        // 500 ms above the 3 s time-out.
        EXPECT_GE(gap.count(), 2900) << c.counter;
        EXPECT_LE(gap.count(), 3500) << c.counter;
        // Invalid while unanswered, valid again once the repetition is answered.
        EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 7); }));
    }
}

TEST(ComliDriver, FiveAttemptsThenTheValuesAreInvalid)
{
    Slave s;
    s.slave.setRegister(9, 99);
    auto channel = openChannel(s);
    (*channel)->pollAddIntegerVariable(REG, 0, 9, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 9); }));
    const std::size_t before = s.slave.requestCount();
    // -1 keeps the slave silent until the fault is set again with 0 further down.
    s.slave.setFault(ComliSlave::Fault::Silence, -1);
    // Invalid from the first time-out on, while the request is repeated.
    const auto silent = Clock::now();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !channel->validInt16(REG, 0, 9); }, 6000));
    EXPECT_GE(Clock::now() - silent, std::chrono::milliseconds(2900));
    // After the fifth attempt the driver gives up; the next request is another one.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->readRegister(SYSTEM, 0, 0xFC00) == 0; }, 20000));
    // Five attempts of 3 s each take about 15 s, which the 20 s wait above has to cover.
    const std::vector<std::string> frames = s.slave.requests();
    // Starts at 1 for frames[before] itself. A repetition keeps its stamp and so equals the first
    // attempt byte for byte; the next new request differs at least in the stamp and ends the
    // count.
    std::size_t same = 1;
    for (std::size_t i = before + 1; i < frames.size() && frames[i] == frames[before]; ++i)
        ++same;
    EXPECT_EQ(same, 5u);

    s.slave.setFault(ComliSlave::Fault::Silence, 0);
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 9); }, 8000));
    EXPECT_EQ(channel->readRegister(REG, 0, 9), 99);
}

TEST(ComliDriver, AfterStopTheRunningTransactionCompletesAndNoneStarts)
{
    Slave s;
    s.slave.setRegister(2, 0x2222);
    DriverLoop loop(s.server.port());
    loop.driver.pollAddInt16(REG, 0, 2, 0);
    loop.driver.pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return loop.driver.hasValidPolledInt16(REG, 0, 2, 0); }));
    // Holding each answer back for 400 ms leaves time to clear the running flag between a
    // request's arrival and its answer. The register changes too, so that reading 0x3333 proves
    // that a later answer was taken in.
    s.slave.setDelay(400);
    s.slave.setRegister(2, 0x3333);
    const std::size_t before = s.slave.requestCount();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return s.slave.requestCount() > before; }));
    loop.running.store(false);
    // The answer held back by the slave still arrives and is taken.
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return loop.driver.readInt16(REG, 0, 2, 0) == 0x3333; }));
    const std::size_t stopped = s.slave.requestCount();
    // Longer than the 400 ms delay, so a transaction started after the stop would have shown up as
    // another request.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(s.slave.requestCount(), stopped);
    loop.running.store(true);
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return s.slave.requestCount() > stopped; }));
}

TEST(ComliDriver, PlanWindowsOf63BytesAnd31Registers)
{
    struct Case {
        std::vector<int> ioBytes, registers;
        int planSize;
    };
    // A window covers the span from first to last address, gaps included: bytes 0 to 62 are 63 and
    // fit, 0 to 63 are 64 and need two. Registers 3000 and 3071 lie too far apart for one window,
    // which with the I/O byte makes three. 3071 is also the highest register whose address has
    // four hex digits: 0x4000 + 3071 * 16 = 0xFFF0.
    const Case cases[] = {
        {{0, 62}, {}, 1},
        {{0, 63}, {}, 2},
        {{}, {0, 30}, 1},
        {{}, {0, 31}, 2},
        {{5}, {3000, 3071}, 3},
    };
    Slave s;
    for (const Case& c : cases) {
        // A new driver for each case, so that the plan holds nothing from the one before.
        DriverLoop loop(s.server.port());
        for (int b : c.ioBytes)
            loop.driver.pollAddBoolean(MEM, 0, b * 8, 0);
        for (int r : c.registers)
            loop.driver.pollAddInt16(REG, 0, r, 0);
        loop.driver.pollStart();
        // The wait is for the last variable registered; -1 marks a case with I/O bytes only, where
        // the last byte's first bit is watched instead.
        const int lastRegister = c.registers.empty() ? -1 : c.registers.back();
        EXPECT_TRUE(PlcServerChannel::waitUntil([&] {
            return lastRegister < 0 ? loop.driver.hasValidPolledBoolean(MEM, 0, c.ioBytes.back() * 8, 0)
                                    : loop.driver.hasValidPolledInt16(REG, 0, lastRegister, 0);
        }));
        EXPECT_EQ(loop.driver.readSystemRegister(0xFC15), c.planSize);
    }
}

TEST(ComliDriver, LostLinkFailsAWriteAtOnce)
{
    // Held by pointer so that the slave can be destroyed in the middle of the test while the
    // driver goes on running.
    auto s = std::make_unique<Slave>();
    DriverLoop loop(s->server.port());
    loop.driver.pollAddInt16(REG, 0, 0, 0);
    loop.driver.pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return loop.driver.hasValidPolledInt16(REG, 0, 0, 0); }));
    s->slave.setFault(ComliSlave::Fault::Silence, -1);
    s->server.stop();
    s.reset();
    const auto start = Clock::now();
    EXPECT_FALSE(loop.driver.writeInt16(REG, 0, 1, 5, 0));
    // Below the 3 s answer time-out, so the failure must come from the lost link and not from
    // waiting for an answer.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

TEST(ComliDriver, AWriteCutOffByALostLinkSaysSo)
{
    auto s = std::make_unique<Slave>();
    auto channel = openChannel(*s);
    (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 0); }));
    s->slave.setFault(ComliSlave::Fault::Silence, -1);
    // The write below blocks, so the link is cut from a second thread. The silence set above keeps
    // the write unanswered, and the 300 ms let it go out before the server stops.
    std::thread cut([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        s->server.stop();
    });
    EXPECT_FALSE(channel->writeInt16(REG, 0, 5, 1));
    cut.join();
    EXPECT_EQ(channel->lastWriteError(), "The write to R5 of COMLI slave 1 failed: the link was lost.");
}

TEST(ComliDriver, SpoiledAcknowledgeSaysTheValueMayHaveBeenWrittenUnlikeSilence)
{
    // One slave stores the value but answers with a wrong stamp, the other stays silent; both
    // writes run side by side through their five attempts.
    TamperedSlave spoiling([](std::string& answer) {
        // Only acknowledges (type 1) are changed; answers to polls pass, so the channel can still
        // become valid first. 7 is not among the stamps 0, 1 and 2 the driver sends.
        if (answer.size() == ComliFrame::ACKNOWLEDGE_LENGTH && answer[4] == '1')
            answer[3] = '7';
    });
    Slave silent;
    auto spoiledChannel = openChannel(spoiling.server.port());
    auto silentChannel = openChannel(silent);
    for (PlcServerChannel* channel : {spoiledChannel.get(), silentChannel.get()}) {
        (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
        (*channel)->pollStart();
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 0); }));
        (*channel)->pollStop();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a poll under way is answered
    silent.slave.setFault(ComliSlave::Fault::Silence, -1);

    bool silentWritten = true;
    // Each write takes about five time-outs of 3 s, so running them side by side halves the wait.
    // silentWritten is a plain bool and may only be read after the join.
    std::thread silentWrite([&] { silentWritten = silentChannel->writeBoolean(MEM, 0, 017, true); });
    EXPECT_FALSE(spoiledChannel->writeInt16(REG, 0, 5, 321));
    silentWrite.join();
    EXPECT_FALSE(silentWritten);
    // The slave handled the request before its answer was spoiled, so the value is stored although
    // the write reports failure. That is why the two messages must differ.
    EXPECT_EQ(spoiling.slave.registerValue(5), 321);
    EXPECT_EQ(spoiledChannel->lastWriteError(),
              "The write to R5 of COMLI slave 1 failed: its answers could not be read, so the value "
              "may have been written.");
    EXPECT_FALSE(silent.slave.ioBit(017));
    EXPECT_EQ(silentChannel->lastWriteError(),
              "The write to M17 of COMLI slave 1 failed: no answer within 3000 ms, 5 attempts.");
}

TEST(ComliDriver, LifeBitWordGoesToTwoIOBytesLowByteFirst)
{
    Slave s;
    auto channel = openChannel(s, "100"); // bit 64: I/O bytes 8 and 9
    (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
    (*channel)->pollStart();
    // Bit 0 of the word is set after its first write; bit 2 alternates every second.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return (s.slave.ioByte(8) & 1) != 0; }));
    const std::uint8_t first = s.slave.ioByte(8);
    // With bit 2 changing every second, 3 s are enough to see the byte move. The bits in use all
    // lie in the low byte, so byte 9 stays 0.
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return s.slave.ioByte(8) != first; }, 3000));
    EXPECT_EQ(s.slave.ioByte(9), 0);
    const std::string frame = lastOfType(s.slave, '0');
    // Bit address 64 is 0040 in hex, and 02 is the number of bytes.
    EXPECT_EQ(frame.substr(5, 6), "004002");
}

TEST(ComliDriver, NakIsAFailedWriteWithItsText)
{
    TamperedSlave s([](std::string& answer) {
        // Character 5 of an acknowledge holds ACK, replaced here by 0x15, the ASCII NAK. The
        // single-bit write further down is answered with the same type and is refused as well.
        if (answer.size() == ComliFrame::ACKNOWLEDGE_LENGTH && answer[4] == '1')
            answer[5] = 0x15;
    });
    auto channel = openChannel(s.server.port());
    (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 0); }));
    const auto started = Clock::now();
    EXPECT_FALSE(channel->writeInt16(REG, 0, 5, 1));
    EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2500));  // refused, not timed out
    EXPECT_EQ(channel->lastWriteError(), "COMLI slave 1 refused the write to R5 (NAK).");
    EXPECT_FALSE(channel->writeBoolean(MEM, 0, 015, true));
    EXPECT_EQ(channel->lastWriteError(), "COMLI slave 1 refused the write to M15 (NAK).");
    // The slave answers, so polling goes on and its values stay valid.
    EXPECT_TRUE(channel->validInt16(REG, 0, 0));
    // 1 while the slave answers; the same register drops to 0 once the driver has given up on a
    // silent slave.
    EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC00), 1);
}

TEST(ComliDriver, RegisterBitWriteChangesOnlyThatBitOfTheRegister)
{
    // Register 4 is never polled, so no cache can know that it holds 1256.
    Slave s;
    s.slave.setRegister(4, 1256);
    auto channel = openChannel(s);
    (*channel)->pollAddIntegerVariable(REG, 0, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 0); }));
    // Bit 3 is worth 8 and is set in 1256 (0x4E8), so clearing it leaves 1248. Setting bit 0 next
    // gives 1249. Any other result would mean that the remaining bits were not taken from the
    // slave.
    ASSERT_TRUE(channel->writeBoolean(REG, 0, 4 * 16 + 3, false)) << channel->lastWriteError();
    EXPECT_EQ(s.slave.registerValue(4), 1248);
    ASSERT_TRUE(channel->writeBoolean(REG, 0, 4 * 16 + 0, true)) << channel->lastWriteError();
    EXPECT_EQ(s.slave.registerValue(4), 1249);
    EXPECT_EQ(channel->readRegister(REG, 0, 4), 1249);
    EXPECT_TRUE(channel->readBoolean(REG, 0, 4 * 16));
    // Taken as I/O bits, the addresses 67 and 64 used above would fall in byte 8, which this range
    // includes.
    for (int byte = 0; byte < 16; ++byte)
        EXPECT_EQ(s.slave.ioByte(byte), 0) << byte;  // no I/O bit was touched
}

TEST(ComliDriver, DataForAnotherAddressIsDroppedAndCounted)
{
    // The first answer for register 7 claims to hold register 8.
    std::atomic<int> spoil{1};
    // Register 7 has the address 4070 and register 8 has 4080. spoil is tested last, so only
    // matching answers count it down: fetch_sub returns 1 for the first and 0 for the next, which
    // then passes unchanged.
    TamperedSlave s([&](std::string& answer) {
        if (answer[4] == '0' && answer.substr(5, 4) == "4070" && spoil.fetch_sub(1) > 0)
            answer.replace(5, 4, "4080");
    });
    s.slave.setRegister(7, 77);
    s.slave.setRegister(8, 88);
    auto channel = openChannel(s.server.port());
    (*channel)->pollAddIntegerVariable(REG, 0, 7, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->readRegister(SYSTEM, 0, 0xFC56) == 1; }));
    // Register 8 holds 88 in the slave and was offered 77 by the changed answer. It must stay
    // invalid here and read 0 at the end, which shows that neither value was stored.
    EXPECT_FALSE(channel->validInt16(REG, 0, 8));
    // The request is repeated after its time-out and then answered right.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(REG, 0, 7); }, 6000));
    EXPECT_EQ(channel->readRegister(REG, 0, 7), 77);
    EXPECT_EQ(channel->readRegister(REG, 0, 8), 0);
}
