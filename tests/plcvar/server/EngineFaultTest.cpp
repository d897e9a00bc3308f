// The engine with the real Modbus/TCP driver against a peer that misbehaves on purpose. For each
// fault: no hang, no stale value read as valid, no write reported written that the peer did not
// acknowledge. Timers that a PLC sees are measured at the peer.
#include "FaultyModbusPeer.h"
#include "LoopbackListener.h"
#include "PlcServerChannel.h"
#include "plcvar/server/CDatabaseServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using Mode = FaultyModbusPeer::Mode;

long long msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

long long msSince(Clock::time_point from) { return msBetween(from, Clock::now()); }

// The count includes the entries "." and ".." and the descriptor that opendir itself holds, so
// only the difference between two calls means anything. If the directory can not be opened the
// result is 0.
int openDescriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

PlcServerChannel::Options modbus(int port, const std::string& lifeBit = {})
{
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS0;
    options.port = port;
    options.lifeBitAddress = lifeBit;
    return options;
}

// Checks the same four registers that pollingFour registers; the two ranges have to stay in step,
// or this would wait for a register nobody polls.
bool allValid(PlcServerChannel& channel)
{
    for (int r = 0; r < 4; ++r)
        if (!channel.validInt16(PLC_AREA_DEFAULT, 0, r))
            return false;
    return true;
}

// Registers 0 to 3 polled at the given interval; true once the first answer made them valid.
bool pollingFour(PlcServerChannel& channel, int interval)
{
    // A channel without a link gives false at once, before anything is registered, so a failed
    // set-up shows in the caller's assertion and not as a time-out.
    if (!channel.ready())
        return false;
    for (int r = 0; r < 4; ++r)
        channel->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, r, 0);
    channel->setPollInterval(interval);
    // Registration ends here: the variables and the interval have to be set before this call.
    channel->pollStart();
    return PlcServerChannel::waitUntil([&] { return allValid(channel); });
}

// This is stricter than the negation of allValid: with two of the four registers valid, both
// functions return false. The fault tests need it to see that no old value is left over.
bool noneValid(PlcServerChannel& channel)
{
    for (int r = 0; r < 4; ++r)
        if (channel.validInt16(PLC_AREA_DEFAULT, 0, r))
            return false;
    return true;
}

// Function code 3 is the Modbus read of holding registers, which is what a poll sends. Writes show
// up with code 16, so they drop out and the gaps between polls can be measured on their own.
std::vector<FaultyModbusPeer::Request> readsOf(const std::vector<FaultyModbusPeer::Request>& all)
{
    std::vector<FaultyModbusPeer::Request> reads;
    for (const auto& r : all)
        if (r.function == 3)
            reads.push_back(r);
    return reads;
}

} // namespace

TEST(EngineFaults, KilledAndRestartedPeerReadsInvalidMeanwhileAndFlowsWithin2sOfItsReturn)
{
    FaultyModbusPeer peer;
    peer.setRegister(2, 1256);
    PlcServerChannel channel(modbus(peer.port()));
    ASSERT_TRUE(pollingFour(channel, 0));

    peer.kill();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return noneValid(channel); }, 2000))
        << "values of a vanished PLC must not read valid";
    EXPECT_FALSE(channel.writeInt16(PLC_AREA_DEFAULT, 0, 5, 7));
    EXPECT_FALSE(channel.lastWriteError().empty());

    // Long enough for the reconnect back-off to reach its ceiling.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    EXPECT_TRUE(noneValid(channel));
    // The value changes while the peer is down. Reading 4321 afterwards proves that it came over
    // the new connection; the old 1256 merely marked valid again would not pass.
    peer.setRegister(2, 4321);
    // The clock starts before the restart, so the time the peer needs to listen again counts
    // towards the 2 s.
    const auto back = Clock::now();
    peer.restart();
    ASSERT_TRUE(PlcServerChannel::waitUntil(
        [&] { return allValid(channel) && channel.readRegister(PLC_AREA_DEFAULT, 0, 2) == 4321; },
        5000));
    EXPECT_LT(msSince(back), 2000) << "values flow within 2 s of the PLC's return";
    EXPECT_TRUE(channel.writeInt16(PLC_AREA_DEFAULT, 0, 5, 7));
}

TEST(EngineFaults, StalledPeerTimesOutAfter3sReadsInvalidAndRecovers)
{
    FaultyModbusPeer peer;
    PlcServerChannel channel(modbus(peer.port()));
    ASSERT_TRUE(pollingFour(channel, 0));
    const int acceptedBefore = peer.accepted();

    peer.setMode(Mode::stall);
    bool written = true;
    std::thread writer([&] { written = channel.writeInt16(PLC_AREA_DEFAULT, 0, 9, 99); });
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return noneValid(channel); }, 6000))
        << "a PLC that stopped answering must not show its old values as valid";
    writer.join();
    EXPECT_FALSE(written) << "a write the peer never acknowledged";

    // The time-out is the silence between the last request before the link was reset and the
    // first one over the new connection, which follows at once.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.accepted() > acceptedBefore; }, 6000));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto log = peer.requests();
    long long silentFor = 0;
    for (std::size_t i = 1; i < log.size(); ++i)
        silentFor = std::max(silentFor, msBetween(log[i - 1].at, log[i].at));
    EXPECT_GE(silentFor, 2900) << "the response time-out is 3000 ms";
    EXPECT_LT(silentFor, 4500);

    peer.setMode(Mode::answer);
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return allValid(channel); }, 8000));
    EXPECT_TRUE(channel.writeInt16(PLC_AREA_DEFAULT, 0, 9, 99));
}

TEST(EngineFaults, RefusedPortIsPolledWithin2sOnceAPeerListens)
{
    FaultyModbusPeer peer;
    // The peer is created first to obtain a port number and then killed, so that connections to
    // this port are refused until the thread restarts it.
    peer.kill();
    std::thread comesUp([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        peer.restart();
    });
    const auto start = Clock::now();
    PlcServerChannel channel(modbus(peer.port()));
    comesUp.join();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel.ready(); }, 3000));
    // The first 3000 ms are the peer's planned absence; the other 2000 ms are what the channel may
    // take to notice that it is there.
    EXPECT_LT(msSince(start), 3000 + 2000);
    // The channel is ready once connected; the peer's accept may come a moment later.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.accepted() >= 1; }, 2000));
    // Exactly one connection: once the link is up the channel keeps it and does not open another.
    EXPECT_EQ(peer.accepted(), 1);
}

TEST(EngineFaults, PeerClosingRightAfterAcceptIsNotHammeredAndLeaksNoDescriptor)
{
    FaultyModbusPeer peer;
    peer.setMode(Mode::closeAtAccept);
    PlcServerChannel::Options options = modbus(peer.port());
    PlcServerChannel channel(options); // never ready: every connection closes at once
    // The first second lets the quick early retries pass, so the baselines below are taken when
    // the back-off has mostly built up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const int descriptors = openDescriptors();
    const int acceptedBefore = peer.accepted();
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    // At about one attempt per second, 4 s bring around four connections; 12 leaves room for a
    // back-off still growing, yet a loop without pauses would exceed it by far.
    EXPECT_LE(peer.accepted() - acceptedBefore, 12) << "reconnects back off to about 1 s";
    EXPECT_GE(peer.accepted() - acceptedBefore, 2) << "and still keep trying";
    // One descriptor more is allowed because an attempt may just be under way when the count is
    // taken.
    EXPECT_LE(openDescriptors(), descriptors + 1);
    EXPECT_FALSE(channel.writeInt16(PLC_AREA_DEFAULT, 0, 1, 1));
}

TEST(EngineFaults, UnresolvableHostNeitherConnectsNorHoldsTheChannel)
{
    void* created = nullptr;
    ASSERT_EQ(CDatabaseServer::create(nullptr, IID_IDatabaseServer, &created), S_OK);
    auto* server = static_cast<IDatabaseServer*>(created);
    server->createDB();
    // The top-level domain "invalid" is reserved and never resolves, so the test does not depend
    // on the network it runs in.
    char host[] = "plc.invalid";
    char none[] = "";
    server->checkConnection_2023q1(PLC_LINK_TCPIP, host, 502, nullptr, 0, 0,
                                   PLC_PROTOCOL_MODBUS_TCP_CLASS0, 1, 0, 0, none, 0, 0, 0, 0, 0,
                                   0xFFFF, nullptr, nullptr, 0, nullptr);
    server->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // The result starts as 1, so the 0 expected below must have been stored by the call.
    BYTE result = 1;
    const auto writeStart = Clock::now();
    server->writeInt16(PLC_AREA_DEFAULT, 0, 1, 1, 0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_LT(msSince(writeStart), 100) << "the precheck answers at once";
    CHAR text[256] = {};
    server->getLastErrorForWrite(text, sizeof text);
    EXPECT_STREQ(text, "Not connected");

    const auto start = Clock::now();
    // The teardown is timed while the channel still has no address to connect to; a pending name
    // lookup must not hold it beyond 4100 ms. Release comes last because the pointer may not be
    // used after it.
    server->stop();
    server->requestFinalShutdownComm();
    server->completeFinalShutdownComm();
    server->finalShutDown();
    EXPECT_LT(msSince(start), 1100 + 3000);
    server->Release();
}

TEST(EngineFaults, TeardownWithAStalledPeerEndsWithinItsBound)
{
    FaultyModbusPeer peer;
    PlcServerChannel channel(modbus(peer.port()));
    ASSERT_TRUE(pollingFour(channel, 0));
    peer.setMode(Mode::stall);
    bool written = true;
    std::thread writer([&] { written = channel.writeInt16(PLC_AREA_DEFAULT, 0, 9, 99); });
    // Half a second lets the write reach the stalled peer, so that the teardown begins with a
    // request still unanswered.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto start = Clock::now();
    channel->stop();
    channel->requestFinalShutdownComm();
    channel->completeFinalShutdownComm();
    EXPECT_LT(msSince(start), 1100 + 3000);
    // The writer is joined only after the teardown, which therefore has to cope with a write in
    // progress and end it as failed.
    writer.join();
    EXPECT_FALSE(written);
}

// Sends every connection an empty TPKT frame every 300 ms, whatever it is asked.
class TricklingPeer {
public:
    // The thread is started in the constructor body, when the listener and the flag it uses are
    // already initialised.
    TricklingPeer()
    {
        worker = std::thread([this] {
            while (!ending.load()) {
                // The length field of a TPKT header counts the header itself, so a length of 4
                // means a frame without payload. The size is passed separately because the frame
                // contains zero bytes.
                listener.sendToAll("\x03\x00\x00\x04", 4);
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
        });
    }
    ~TricklingPeer()
    {
        // The flag has to be set before the join or the loop would never end. The join takes up to
        // one 300 ms sleep and must be over before the listener is destroyed.
        ending.store(true);
        worker.join();
    }
    int port() const { return listener.port(); }

private:
    LoopbackListener listener;
    std::atomic<bool> ending{false};
    std::thread worker;
};

TEST(EngineFaults, EmptyFramesEveryFewHundredMsNeitherLockTheChannelNorItsTeardown)
{
    TricklingPeer peer;
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP;
    options.port = peer.port();
    options.defaultDatablock = 1;
    PlcServerChannel channel(options);
    // Ready means only that the TCP link is up; this peer never completes a protocol exchange.
    ASSERT_TRUE(channel.ready()) << "the link connects";
    channel->pollAddByteVariable(PLC_AREA_DATABLOCK, 1, 0);
    channel->pollStart();
    // About 13 empty frames arrive in this time. None may pass as an answer, so the byte stays
    // invalid and the write fails instead of waiting for as long as frames keep coming.
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    EXPECT_FALSE(channel.validByte(PLC_AREA_DATABLOCK, 1, 0));
    EXPECT_FALSE(channel.writeByte(PLC_AREA_DATABLOCK, 1, 0, 1));
    const auto start = Clock::now();
    channel->stop();
    channel->requestFinalShutdownComm();
    channel->completeFinalShutdownComm();
    EXPECT_LT(msSince(start), 1100 + 3000);
}

// Timers a PLC sees, measured at the peer: the poll interval is the least time between two poll
// starts (10 ms at interval 0), writes go ahead of the next poll, the life bit comes once a
// second.
TEST(EngineTimers, PollStartsKeepTheirIntervalAtThePeer)
{
    struct Case {
        int interval;
        long long least;
    };
    // Stamped by the kernel on arrival, in microseconds; 0.2 ms is left to the loopback path and
    // 1 ms at a set interval to the millisecond steps of the tick count that counts it down.
    for (const Case c : {Case{0, 9800}, Case{50, 49000}}) {
        FaultyModbusPeer peer;
        PlcServerChannel channel(modbus(peer.port()));
        ASSERT_TRUE(pollingFour(channel, c.interval));
        // Requests from the set-up are dropped so that only polls sent alongside the writes are
        // measured.
        peer.clearRequests();
        // Writes in between must not bring polls closer together.
        for (int i = 0; i < 20; ++i) {
            // Twenty writes 37 ms apart take at least 740 ms, enough for about 14 polls at 50 ms.
            // As 37 does not divide 50, the writes fall at changing points of the interval.
            EXPECT_TRUE(channel.writeInt16(PLC_AREA_DEFAULT, 0, 10, i));
            std::this_thread::sleep_for(std::chrono::milliseconds(37));
        }
        const auto reads = readsOf(peer.requests());
        ASSERT_GE(reads.size(), 10u) << c.interval;
        // The start value is about 18 minutes in nanoseconds, so the first real gap replaces it.
        long long least = 1LL << 40;
        for (std::size_t i = 1; i < reads.size(); ++i)
            least = std::min(least, reads[i].kernelNs - reads[i - 1].kernelNs);
        least /= 1000; // microseconds
        EXPECT_GE(least, c.least) << "interval " << c.interval;
    }
}

TEST(EngineTimers, AWriteGoesAheadOfTheNextPoll)
{
    FaultyModbusPeer peer;
    PlcServerChannel channel(modbus(peer.port()));
    ASSERT_TRUE(pollingFour(channel, 500));
    const std::size_t before = peer.requests().size();
    // Waiting for a fresh poll puts the write at the start of the 500 ms interval, when the next
    // poll is still far off.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.requests().size() > before; }, 2000));
    const auto pollAt = peer.requests().back().at;
    ASSERT_TRUE(channel.writeInt16(PLC_AREA_DEFAULT, 0, 10, 42));
    const auto log = peer.requests();
    // At least two new entries: the poll waited for and the write. The write is the last one
    // because the call returned before the next poll was due.
    ASSERT_GE(log.size(), before + 2);
    EXPECT_EQ(log.back().function, 16);
    EXPECT_EQ(log.back().value, 42);
    EXPECT_LT(msBetween(pollAt, log.back().at), 500) << "the write did not wait for the poll";
}

TEST(EngineTimers, LifeBitComesOnceASecond)
{
    FaultyModbusPeer peer;
    // The address is octal: 20 is bit 16, which is bit 0 of register 1. The filter below therefore
    // looks for address 1.
    PlcServerChannel channel(modbus(peer.port(), "20"));
    ASSERT_TRUE(pollingFour(channel, 100));
    std::this_thread::sleep_for(std::chrono::milliseconds(4500));
    std::vector<FaultyModbusPeer::Request> words;
    for (const auto& r : peer.requests())
        if (r.function != 3 && r.address == 1)
            words.push_back(r);
    ASSERT_GE(words.size(), 3u);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const long long gap = msBetween(words[i - 1].at, words[i].at);
        EXPECT_GE(gap, 950);
        EXPECT_LE(gap, 1300);
    }
}

// The studio writes on a worker thread of the channel while its user-interface thread keeps
// reading: every write is carried out in order, the reads stay whole, and the PLC still sees
// polls no closer than 10 ms and a life bit once a second.
TEST(EngineThreads, WritesOnAWorkerThreadWhileTheUserInterfaceThreadReads)
{
    FaultyModbusPeer peer;
    for (int r = 0; r < 4; ++r)
        peer.setRegister(r, static_cast<std::uint16_t>(1000 + r));
    PlcServerChannel channel(modbus(peer.port(), "1000")); // life bit in register 32
    ASSERT_TRUE(pollingFour(channel, 0));
    peer.clearRequests();

    constexpr int writes = 200;
    std::atomic<bool> writing{true};
    int failed = 0;
    std::thread worker([&] {
        for (int i = 0; i < writes; ++i) {
            failed += channel.writeInt16(PLC_AREA_DEFAULT, 0, 10, i) ? 0 : 1;
            // Local registers are kept by the database itself, beside the client's reads.
            failed += channel.writeInt16(PLC_AREA_LOCAL, 0, 5, i) ? 0 : 1;
        }
        writing.store(false);
    });
    int wrongReads = 0;
    int lastLocal = 0;
    char designation[64];
    while (writing.load()) {
        const int local = channel.readRegister(PLC_AREA_LOCAL, 0, 5);
        wrongReads += local >= lastLocal && local < writes ? 0 : 1;
        lastLocal = local;
        for (int r = 0; r < 4; ++r)
            wrongReads += channel.validInt16(PLC_AREA_DEFAULT, 0, r) &&
                                  channel.readRegister(PLC_AREA_DEFAULT, 0, r) == 1000 + r
                              ? 0
                              : 1;
        channel.readRegister(PLC_AREA_SYSTEM, 0, 0xFC10);
        channel->getVariableDesignation(PLC_AREA_DEFAULT, 0, 16, 10, 0, designation, sizeof designation);
        BYTE switching = 1;
        channel->isSwitchingPLC(&switching);
        wrongReads += switching;
    }
    worker.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(wrongReads, 0);
    // Keep the life bit going for a few words.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    const auto log = peer.requests();
    std::vector<int> written;
    std::vector<FaultyModbusPeer::Request> lifeBits;
    long long leastPollGap = 1LL << 40;
    const FaultyModbusPeer::Request* lastPoll = nullptr;
    for (const auto& r : log) {
        if (r.function == 3) {
            if (lastPoll)
                leastPollGap = std::min(leastPollGap, r.kernelNs - lastPoll->kernelNs);
            lastPoll = &r;
        } else if (r.address == 10) {
            written.push_back(r.value);
        } else if (r.address == 32) {
            lifeBits.push_back(r);
        }
    }
    ASSERT_EQ(written.size(), static_cast<std::size_t>(writes));
    for (int i = 0; i < writes; ++i)
        EXPECT_EQ(written[static_cast<std::size_t>(i)], i);
    EXPECT_GE(leastPollGap / 1000, 9800) << "no two polls closer than 10 ms";
    ASSERT_GE(lifeBits.size(), 2u);
    for (std::size_t i = 1; i < lifeBits.size(); ++i)
        EXPECT_GE(msBetween(lifeBits[i - 1].at, lifeBits[i].at), 950);
}

TEST(EngineFaults, IdleChannelNoticesAClosedLinkAndConnectsAgain)
{
    // Nothing is polled, so only the link's own watch sees the peer go.
    FaultyModbusPeer peer;
    PlcServerChannel channel(modbus(peer.port()));
    ASSERT_TRUE(channel.ready());
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.accepted() == 1; }));
    peer.kill();
    EXPECT_TRUE(PlcServerChannel::waitUntil(
        [&] { return channel.readRegister(PLC_AREA_SYSTEM, 0, 0xFF00) == 0; }, 1000));
    EXPECT_EQ(channel.readRegister(PLC_AREA_SYSTEM, 0, 0xFF05), 1);
    peer.restart();
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return peer.accepted() == 2; }, 3000));
    EXPECT_TRUE(PlcServerChannel::waitUntil(
        [&] { return channel.readRegister(PLC_AREA_SYSTEM, 0, 0xFF00) == 1; }, 3000));
}
