// The S7 driver against a peer that misbehaves on purpose: late acknowledgements, empty TPKT
// frames, a life bit that fails, and bit writes whose byte the cache does not know.
#include "PlcServerChannel.h"
#include "S7ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace {

using Bytes = S7ScriptedPeer::Bytes;
using Clock = std::chrono::steady_clock;
constexpr int DB = PLC_AREA_DATABLOCK;
constexpr int MEM = PLC_AREA_MEMORY;
const std::string protocol = "Siemens S7 (ISO on TCP) rack = 0 slot = 2";

std::unique_ptr<PlcServerChannel> openChannel(const S7ScriptedPeer& peer, int defaultDatablock = 0,
                                              const std::string& lifeBit = {})
{
    PlcServerChannel::Options options = peer.channelOptions();
    options.defaultDatablock = defaultDatablock;
    options.lifeBitAddress = lifeBit;
    return peer.openChannel(options);
}

// Byte 7 is the S7 protocol identifier, behind 4 bytes of TPKT and 3 of COTP header; byte 17 is
// the function code. The size check comes first so that shorter connection frames are not indexed
// past their end.
bool isWrite(const Bytes& r) { return r.size() > 17 && r[7] == 0x32 && r[17] == 0x05; }
bool isRead(const Bytes& r) { return r.size() > 17 && r[7] == 0x32 && r[17] == 0x04; }

// A write acknowledgement with the given item code; reference 0x0500 is echoed by the peer.
Bytes writeAnswer(std::uint8_t item, std::uint8_t refHigh = 0x05, std::uint8_t refLow = 0x00)
{
    // The length field 0x16 matches the 22 bytes here. The reference sits in bytes 11 and 12, the
    // same place as in a request, so a test can copy it from there.
    return {0x03, 0x00, 0x00, 0x16, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00, refHigh,
            refLow, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05, 0x01, item};
}

// The length field counts all 7 bytes, so the frame is complete but ends where an S7 message would
// begin.
const Bytes emptyFrame = {0x03, 0x00, 0x00, 0x07, 0x02, 0xF0, 0x80};

} // namespace

// The second write receives the first one's success ahead of its own refusal. Only a driver that
// tells answers apart by their reference, or has dropped the old exchange, reports the refusal.
TEST(S7Fault, LateAcknowledgementOfATimedOutWriteIsNeverTakenForAnotherWrite)
{
    S7ScriptedPeer peer;
    std::mutex lock;
    Bytes first;
    peer.setOverride([&](const Bytes& r) -> std::optional<std::vector<Bytes>> {
        if (!isWrite(r))
            return std::nullopt;
        std::lock_guard<std::mutex> guard(lock);
        if (first.empty()) {
            // Kept for its reference bytes, which the late success needs; the empty list keeps the
            // peer silent, so this write runs into its timeout.
            first = r;  // no answer in time
            return std::vector<Bytes>{};
        }
        // The first write's success arrives now, then this write's refusal.
        return std::vector<Bytes>{writeAnswer(0xFF, first[11], first[12]), writeAnswer(0x0A)};
    });
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 4, 0, 0);
    (*channel)->pollStart();
    // A valid polled value shows that the link is up, so the write below fails for want of an
    // answer and not for want of a connection.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 4, 0); }));

    EXPECT_FALSE(channel->writeInt16(DB, 4, 2, 1));
    EXPECT_EQ(channel->lastWriteError(),
              "Error 4 when writing to variable area Datablocks using the " + protocol + " protocol.");
    // The connection starts over after a write that timed out.
    ASSERT_TRUE(PlcServerChannel::waitUntil(
        [&] { return peer.connections() >= 2 && channel->readRegister(PLC_AREA_SYSTEM, 0, 0xFC00) == 1; }));
    // Taking the stale success for this write would return true here. The item code 0x0A of the
    // refusal appears as Error 11 in the text.
    EXPECT_FALSE(channel->writeInt16(DB, 4, 2, 2));
    EXPECT_EQ(channel->lastWriteError(),
              "Error 11 when writing to variable area Datablocks using the " + protocol + " protocol.");

    // Every job carries a reference of its own, rising.
    int previous = -1;
    for (const Bytes& r : peer.requests())
        if (isRead(r) || isWrite(r)) {
            // High byte first: 0x01 and 0x02 give 258. The starting value -1 can not equal a 16
            // bit reference, so the first job passes.
            const int reference = r[11] << 8 | r[12];
            EXPECT_NE(reference, previous);
            previous = reference;
        }
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 4, 0); }));
}

// Well-formed frames without content must not keep a value valid or the connection alive. The test
// starves the reads, expects the value to lose its validity and the driver to reconnect, then
// restores normal answers and expects fresh data.
TEST(S7Fault, EmptyTpktFramesNeverStandInForAnAnswer)
{
    S7ScriptedPeer peer;
    std::atomic<int> mode{0};  // 0 normal, 1 a few empty frames before each answer, 2 only those
    peer.setOverride([&](const Bytes& r) -> std::optional<std::vector<Bytes>> {
        if (!isRead(r) || mode.load() == 0)
            return std::nullopt;
        return std::vector<Bytes>{emptyFrame, emptyFrame, emptyFrame};
    });
    peer.setData('D', 5, 0, {0x11, 0x22});
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 5, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 5, 0); }));

    mode = 2;
    // Counted before the waits, so that the reconnect shows as a higher number.
    const int connections = peer.connections();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !channel->validInt16(DB, 5, 0); }, 5000));
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.connections() > connections; }, 5000));
    // Writes are carried out or refused, never left hanging.
    const auto started = Clock::now();
    // The result is ignored because success and refusal are both allowed here; only the time the
    // call takes is checked.
    channel->writeInt16(DB, 5, 8, 1);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(8));

    mode = 0;
    // Differs from the 0x1122 seeded earlier, so a value left over in the cache can not satisfy
    // the last wait.
    peer.setData('D', 5, 0, {0x33, 0x44});
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel->readRegister(DB, 5, 0) == 0x3344; }, 8000));
}

// The counterpart of the test above: when a real answer follows the empty frames, the driver must
// reach it on the same connection.
TEST(S7Fault, EmptyFramesBeforeTheAnswerAreSkipped)
{
    S7ScriptedPeer peer;
    peer.setData('D', 6, 0, {0x0A, 0x0B});
    // Empty frames go out ahead of every answer: the peer's answer follows them.
    peer.setSplitAnswers(false);
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 6, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 6, 0); }));
    peer.setOverride([&](const Bytes& r) -> std::optional<std::vector<Bytes>> {
        if (!isRead(r))
            return std::nullopt;
        // The last two bytes carry the value the test waits for, 0x0C0D. It differs from the
        // seeded 0x0A0B, so only this answer can deliver it.
        Bytes answer = {0x03, 0x00, 0x00, 0x1B, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00, 0x05,
                        0x00, 0x00, 0x02, 0x00, 0x06, 0x00, 0x00, 0x04, 0x01, 0xFF, 0x04, 0x00,
                        0x10, 0x0C, 0x0D};
        return std::vector<Bytes>{emptyFrame, emptyFrame, answer};
    });
    const int connections = peer.connections();
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel->readRegister(DB, 6, 0) == 0x0C0D; }));
    // An unchanged count shows that the empty frames were skipped and not answered with a reset.
    EXPECT_EQ(peer.connections(), connections);
}

// The channel writes its life bit on its own while the client writes too. The refusals of those
// background writes must not show up in the error text the client reads after its own call.
TEST(S7Fault, FailedLifeBitLeavesNoTextForAClientsWrite)
{
    S7ScriptedPeer peer;
    std::atomic<int> refusedLifeBits{0};
    peer.setOverride([&](const Bytes& r) -> std::optional<std::vector<Bytes>> {
        // Datablock 3 holds the life bit: its writes are refused.
        if (isWrite(r) && (r[25] << 8 | r[26]) == 3) {
            // Bytes 25 and 26 of the request hold the datablock number, high byte first: 00 03 is
            // datablock 3, the default datablock given to the channel below.
            ++refusedLifeBits;
            return std::vector<Bytes>{writeAnswer(0x0A)};
        }
        return std::nullopt;
    });
    auto channel = openChannel(peer, 3, "200");
    (*channel)->pollAddIntegerVariable(DB, 7, 0, 0);
    (*channel)->pollStart();
    // Waiting for a second refusal makes sure that at least one life bit write has failed and been
    // followed by another before the client writes.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return refusedLifeBits.load() >= 2; }));
    // This write fails before anything is sent, with its own text and not the life bit's.
    EXPECT_FALSE(channel->writeInt32(DB, 2048, 1, 1));
    // rfind with position 0 matches only at the very start, so this compares the beginning of the
    // text and leaves the rest open.
    EXPECT_EQ(channel->lastWriteError().rfind("A 32 bit integer variable can not be written to the "
                                              "datablock 2048",
                                              0),
              0u);
    // Datablock 7 is not caught by the override, so this write succeeds, and the text of the
    // failed write before it must be gone.
    EXPECT_TRUE(channel->writeInt16(DB, 7, 2, 5));
    EXPECT_EQ(channel->lastWriteError(), "");
}

// S7 data is written here as whole bytes, so changing one bit needs the current byte. The test
// checks that the driver fetches it from the peer right before each write, and that it gives up
// when that read fails.
TEST(S7Fault, BitWriteReadsItsByteInsideTheWrite)
{
    S7ScriptedPeer peer;
    // The set bits expose a wrong source: built on a cached 0, setting bit 1 would leave 0x02 in
    // place of 0xA7.
    peer.setData('M', 0, 5, {0xA5});  // never polled: the cache would say 0
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 8, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 8, 0); }));

    // Bit address 41 is bit 1 of byte 5: 0xA5 | 0x02 = 0xA7.
    ASSERT_TRUE(channel->writeBoolean(MEM, 0, 5 * 8 + 1, true)) << channel->lastWriteError();
    EXPECT_EQ(peer.data('M', 0, 5, 1)[0], 0xA7);
    // Clears bit 7 of the byte the first write left: 0xA7 & 0x7F = 0x27.
    ASSERT_TRUE(channel->writeBoolean(MEM, 0, 5 * 8 + 7, false)) << channel->lastWriteError();
    EXPECT_EQ(peer.data('M', 0, 5, 1)[0], 0x27);
    const std::vector<Bytes> requests = peer.requests();
    int writes = 0;
    // Starts at 1 because each write is compared with the request just before it.
    for (std::size_t i = 1; i < requests.size(); ++i)
        if (isWrite(requests[i])) {
            ++writes;
            ASSERT_TRUE(isRead(requests[i - 1]));
            EXPECT_EQ(requests[i - 1][27], 0x83);  // marks
            // The address is a 24 bit bit number. Both reads must ask for 40, the start of byte 5,
            // although the writes name bits 41 and 47.
            EXPECT_EQ((requests[i - 1][28] << 16 | requests[i - 1][29] << 8 | requests[i - 1][30]), 5 * 8);
        }
    EXPECT_EQ(writes, 2);

    // A byte that cannot be read is not written.
    peer.setOverride([&](const Bytes& r) -> std::optional<std::vector<Bytes>> {
        // Only reads of marks are refused; the polled datablock still gets its normal answers.
        if (isRead(r) && r[27] == 0x83)
            return std::vector<Bytes>{{0x03, 0x00, 0x00, 0x1A, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00,
                                       0x00, 0x05, 0x00, 0x00, 0x02, 0x00, 0x05, 0x00, 0x00, 0x04,
                                       0x01, 0x0A, 0x00, 0x00, 0x00, 0x00}};
        return std::nullopt;
    });
    // Bit 0 is set in 0x27, so a write that got through would leave 0x26 and be caught by the last
    // check.
    EXPECT_FALSE(channel->writeBoolean(MEM, 0, 5 * 8 + 0, false));
    EXPECT_EQ(channel->lastWriteError(),
              "Error 10 when reading the byte of a bit to write in variable area Memories using the "
              + protocol + " protocol; the bit was not written.");
    EXPECT_EQ(peer.data('M', 0, 5, 1)[0], 0x27);
}
