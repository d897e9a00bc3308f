// The S7 driver through the server library against a frame-scripted peer: what a real server
// will not do (odd PDU sizes, oversized frames, split answers, refused writes).
#include "PlcServerChannel.h"
#include "S7ScriptedPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

using Bytes = S7ScriptedPeer::Bytes;

constexpr int DB = PLC_AREA_DATABLOCK;
constexpr int SYSTEM = PLC_AREA_SYSTEM;

// Starts from the peer's own options and overrides just rack and slot. The defaults 0 and 2 also
// turn up in the protocol text that the write tests expect.
std::unique_ptr<PlcServerChannel> openChannel(const S7ScriptedPeer& peer, int rack = 0, int slot = 2)
{
    PlcServerChannel::Options options = peer.channelOptions();
    options.rack = rack;
    options.slot = slot;
    return peer.openChannel(options);
}

// Takes the big-endian word at a fixed offset, so it holds only while the parameters ahead of it
// in the connection request keep their order and lengths.
int calledTsap(const Bytes& request) { return request[20] << 8 | request[21]; }

// The count is in bytes, the address in bits: byte 222 of an area appears as 1776.
struct ReadItem {
    int count;
    int bitAddress;
};

// Decodes the first item of each read request, in order of arrival. The count is a two-byte and
// the address a three-byte big-endian field. Polling repeats, so the list keeps growing while a
// plan runs.
std::vector<ReadItem> readItems(S7ScriptedPeer& peer)
{
    std::vector<ReadItem> items;
    for (const Bytes& r : peer.requestsOf(0x04))
        items.push_back({r[23] << 8 | r[24], r[28] << 16 | r[29] << 8 | r[30]});
    return items;
}

// Each byte is (i * 7 + seed) modulo 256. The values repeat only after 256 bytes, so data stored
// at a wrong offset closer than that shows up as a mismatch.
Bytes pattern(int size, int seed)
{
    Bytes out(static_cast<std::size_t>(size));
    for (int i = 0; i < size; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7 + seed);
    return out;
}

} // namespace

TEST(S7Scripted, CalledTsapFromRackAndSlot)
{
    struct Case {
        int rack, slot, tsap;
    };
    // The low TSAP byte is rack * 32 + slot: rack 1 and slot 3 give 35, which is 0x23.
    for (const Case c : {Case{0, 2, 0x0202}, Case{1, 3, 0x0223}}) {
        S7ScriptedPeer peer;
        auto channel = openChannel(peer, c.rack, c.slot);
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !peer.requestsOf(0xE0).empty(); }));
        EXPECT_EQ(calledTsap(peer.requestsOf(0xE0).front()), c.tsap);
        // Setup communication follows the connection confirm, so the registers are read once the
        // link has got past the connect stage.
        ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !peer.requestsOf(0xF0).empty(); }));
        EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC09), c.rack);
        EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC0A), c.slot);
    }
}

TEST(S7Scripted, SlotChangeConnectsAgainWithTheNewTsap)
{
    S7ScriptedPeer peer;
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 1, 0, 0);
    (*channel)->pollStart();
    // The first link must be polling before the slot is changed, or the second connection request
    // would not prove a reconnect.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 1, 0); }));
    // Writing the slot register is enough to make the driver drop the link and connect with the
    // new slot; rack 0 and slot 3 give 0x0203.
    EXPECT_TRUE(channel->writeInt16(SYSTEM, 0, 0xFC0A, 3));
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.requestsOf(0xE0).size() >= 2; }));
    EXPECT_GE(peer.connections(), 2);
    EXPECT_EQ(calledTsap(peer.requestsOf(0xE0).back()), 0x0203);
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 1, 0); }));
    char name[128] = {};
    (*channel)->getVariableDesignation(DB, 1, 16, 4, 0, name, sizeof name);
    EXPECT_STREQ(name, "DB1.DBW4");
}

// Two marks at bytes 0 and 299 become one entry of 300 bytes. A PDU of 240 leaves 240 - 18 = 222
// data bytes for an answer, so the entry takes two reads, of 222 and 78 bytes.
TEST(S7Scripted, EntryIsReadInPiecesOfTheNegotiatedPduSize)
{
    S7ScriptedPeer peer;
    peer.setPduSize(240);
    const Bytes content = pattern(300, 3);
    peer.setData('D', 1, 0, content);
    auto channel = openChannel(peer);
    (*channel)->pollAddByteVariable(DB, 1, 0);
    (*channel)->pollAddByteVariable(DB, 1, 299);
    (*channel)->pollStart();
    // Byte 299 lies in the second piece, so its validity means that both pieces have been asked
    // for and answered.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validByte(DB, 1, 299); }));
    const std::vector<ReadItem> items = readItems(peer);
    // Further poll rounds may have added items by now, so just the first two are checked.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].count, 222);
    EXPECT_EQ(items[0].bitAddress, 0);
    EXPECT_EQ(items[1].count, 78);
    EXPECT_EQ(items[1].bitAddress, 222 * 8);
    // 221 and 222 lie on either side of the seam between the pieces. 150 was not marked, but is
    // filled because the entry covers the gap.
    for (int i : {0, 150, 221, 222, 299})
        EXPECT_EQ(channel->readByte(DB, 1, i), content[static_cast<std::size_t>(i)]) << i;
}

// The 509 unmarked bytes between the two marks do not split the entry. The memory byte belongs to
// another area and so forms an entry of its own.
TEST(S7Scripted, MarksAt0And510AreOneEntry)
{
    S7ScriptedPeer peer;
    auto channel = openChannel(peer);
    (*channel)->pollAddByteVariable(DB, 7, 0);
    (*channel)->pollAddByteVariable(DB, 7, 510);
    (*channel)->pollAddByteVariable(PLC_AREA_MEMORY, 0, 3);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validByte(DB, 7, 510); }));
    EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC15), 2); // DB7 0..510 and MB3
    const std::vector<ReadItem> items = readItems(peer);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].count, 462); // (480 - 18) bytes, then the rest of the 511
    EXPECT_EQ(items[1].count, 49);
}

TEST(S7Scripted, AnswersSplitAcrossReadsAreJoined)
{
    S7ScriptedPeer peer;
    // Set before the channel opens, so the connection confirm and setup answers are cut up too.
    // Pieces of 5 bytes even break the 7 bytes of TPKT and COTP header.
    peer.setSplitAnswers(true);
    peer.setData('D', 2, 10, {0x81, 0x02, 0x03, 0x04});
    auto channel = openChannel(peer);
    (*channel)->pollAddDoubleIntegerVariable(DB, 2, 10, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt32(DB, 2, 10); }));
    // The leading 0x81 sets the sign bit, hence the comparison as unsigned.
    EXPECT_EQ(static_cast<unsigned>(channel->readDouble(DB, 2, 10)), 0x81020304u);
    // Registers are addressed by byte here: the word at 11 joins bytes 11 and 12 from the middle
    // of the double word.
    EXPECT_EQ(channel->readRegister(DB, 2, 11), 0x0203);
}

TEST(S7Scripted, OversizedTpktFailsWithCode6AndConnectsAgain)
{
    S7ScriptedPeer peer;
    int crAnswers = 0;
    // Installed before the channel opens, because it has to catch the very first connection
    // request.
    peer.setOverride([&](const Bytes& request) -> std::optional<std::vector<Bytes>> {
        // The first connection confirm announces 500 bytes.
        if (request[5] == 0xE0 && crAnswers++ == 0)
            return std::vector<Bytes>{{0x03, 0x00, 0x01, 0xF4, 0x11, 0xD0, 0x00}};
        // Returning nullopt leaves the peer's normal answer in place, so the second connection
        // attempt succeeds.
        return std::nullopt;
    });
    peer.setData('D', 3, 0, {0x12, 0x34});
    auto channel = openChannel(peer);
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.connections() >= 2; }));
    (*channel)->pollAddIntegerVariable(DB, 3, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 3, 0); }));
    EXPECT_EQ(channel->readRegister(DB, 3, 0), 0x1234);
    // A successful connection leaves the error register at 0, although the attempt before it
    // failed.
    EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC08), 0);

    // The same in a poll answer: the connection is dropped and made again.
    const int before = peer.connections();
    bool spoiled = false;
    peer.setOverride([&](const Bytes& request) -> std::optional<std::vector<Bytes>> {
        // Byte 17 is the S7 function code, after 7 bytes of TPKT and COTP and 10 of S7 header. The
        // flag spoils one answer only, so that polling can recover on the new link.
        if (request[17] == 0x04 && !spoiled) {
            spoiled = true;
            return std::vector<Bytes>{{0x03, 0x00, 0x01, 0xF4, 0x02, 0xF0, 0x80}};
        }
        return std::nullopt;
    });
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.connections() > before; }));
    // The value changes only after the reconnect, so 0x5678 cannot be a leftover from the old
    // connection.
    peer.setData('D', 3, 0, {0x56, 0x78});
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return channel->readRegister(DB, 3, 0) == 0x5678; }));
}

TEST(S7Scripted, ConnectErrorIsKeptInRegisterFC08)
{
    S7ScriptedPeer peer;
    // Every confirm is spoiled here, so no attempt gets through and nothing resets the error code.
    peer.setOverride([&](const Bytes& request) -> std::optional<std::vector<Bytes>> {
        if (request[5] == 0xE0)
            return std::vector<Bytes>{{0x03, 0x00, 0x01, 0xF4, 0x11, 0xD0, 0x00}};
        return std::nullopt;
    });
    auto channel = openChannel(peer);
    // A second request means the first attempt has already failed and its code has been stored.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer.requestsOf(0xE0).size() >= 2; }));
    EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC08), 6);
    EXPECT_EQ(channel->readRegister(SYSTEM, 0, 0xFC00), 0);
}

TEST(S7Scripted, StringsAndTheirErrorTexts)
{
    // The interface cuts a text to maxLength characters, so the error cases use long strings.
    S7ScriptedPeer peer;
    // An S7 string starts with its maximum length and its current length, followed by the
    // characters: here 10, 4 and "ABCD". The blocks below break this on purpose: a maximum of 0,
    // then a length of 51 above a maximum of 50.
    peer.setData('D', 4, 0, {10, 4, 'A', 'B', 'C', 'D'});
    peer.setData('D', 4, 100, {0, 0});
    peer.setData('D', 4, 200, {50, 51});
    peer.setData('D', 4, 300, {60, 2, 'x', 'y'});
    auto channel = openChannel(peer);
    for (const auto& [address, maxLength] : {std::pair{0, 10}, {100, 50}, {200, 50}, {300, 60}})
        (*channel)->pollAddStringVariable(DB, 4, address, maxLength, 0);
    (*channel)->pollStart();
    // The last string takes 2 + 60 bytes from 300, so 361 is the highest byte of the plan.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validByte(DB, 4, 361); }));
    struct Case {
        int address, maxLength;
        const char* text;
    };
    // The length asked for must equal the stored maximum. Asking for 12 at address 0, where 10 is
    // stored, gives the mismatch text cut to 12 characters. Address 400 is not in the plan and
    // gives just "**".
    const Case cases[] = {
        {0, 10, "ABCD"},
        {0, 12, "**ERROR: Max"},
        {300, 50, "**ERROR: Maximum length does not match."},
        {300, 60, "xy"},
        {100, 50, "**ERROR: Not a S7 String."},
        {200, 50, "**ERROR: Corrupt S7 String."},
        {400, 10, "**"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channel->readString(DB, 4, c.address, c.maxLength), c.text) << c.address;
}

TEST(S7Scripted, WritesAndTheirMessages)
{
    S7ScriptedPeer peer;
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 5, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 5, 0); }));

    ASSERT_TRUE(channel->writeInt16(DB, 5, 10, 0x1234));
    const Bytes write = peer.requestsOf(0x05).back();
    // Byte 10 of the datablock is bit address 80.
    EXPECT_EQ((write[28] << 16 | write[29] << 8 | write[30]), 80);
    // The data begins at byte 35: 7 bytes of TPKT and COTP, 10 of S7 header, 14 of parameters and
    // 4 of data header.
    EXPECT_EQ(Bytes(write.begin() + 35, write.end()), (Bytes{0x12, 0x34}));

    const std::string protocol = "Siemens S7 (ISO on TCP) rack = 0 slot = 2";
    struct Case {
        std::function<bool()> write;
        std::string message;
    };
    // The message depends on the variable type and the target: datablocks are named by number,
    // other areas by name.
    const Case cases[] = {
        {[&] { return channel->writeByte(DB, 0, 1, 1); },
         "A byte variable can not be written to the datablock 0 using the " + protocol + " protocol."},
        {[&] { return channel->writeByte(PLC_AREA_COUNTERS, 0, 1, 1); },
         "A byte variable can not be written to the variable area Counters using the " + protocol +
             " protocol."},
        {[&] { return channel->writeInt16(PLC_AREA_REGISTER, 0, 1, 1); },
         "A 16 bit integer variable can not be written to the variable area Registers using the " +
             protocol + " protocol."},
        {[&] { return channel->writeFloat(PLC_AREA_TIMERS, 0, 1, 1.5f); },
         "A floating point variable can not be written to the variable area Timers using the " +
             protocol + " protocol."},
        {[&] { return channel->writeInt32(PLC_AREA_COUNTERS, 0, 1, 1); },
         "A 32 bit integer variable can not be written to the variable area Counters using the " +
             protocol + " protocol."},
        {[&] { return channel->writeInt32(DB, 2048, 1, 1); },
         "A 32 bit integer variable can not be written to the datablock 2048 using the " + protocol +
             " protocol."},
        {[&] { return channel->writeInt16(DB, 2048, 1, 1); },
         "A 16 bit integer variable can not be written to the datablock 2048 using the " + protocol +
             " protocol."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.write());
        // The error text belongs to the latest write, so it is compared before the next case runs.
        EXPECT_EQ(channel->lastWriteError(), c.message);
    }

    // A refused item.
    peer.setOverride([](const Bytes& request) -> std::optional<std::vector<Bytes>> {
        // The frame reports no error in its header; only the last byte, the item's return code
        // 0x0A, refuses the write. The client sees this as error 11.
        if (request[17] == 0x05)
            return std::vector<Bytes>{{0x03, 0x00, 0x00, 0x16, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00,
                                       0x00, 0x05, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05,
                                       0x01, 0x0A}};
        return std::nullopt;
    });
    EXPECT_FALSE(channel->writeInt16(PLC_AREA_MEMORY, 0, 4, 7));
    EXPECT_EQ(channel->lastWriteError(),
              "Error 11 when writing to variable area Memories using the " + protocol + " protocol.");
}

TEST(S7Scripted, PollStopHoldsPollingUntilPollStart)
{
    S7ScriptedPeer peer;
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 6, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 6, 0); }));
    (*channel)->pollStop();
    // A read under way may still finish: count once no read has come for a while.
    std::size_t stopped = 0;
    // Compares two counts taken 150 ms apart and tries again until they agree. The agreed count
    // stays in stopped as the baseline for the checks below.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        const std::size_t seen = readItems(peer).size();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stopped = readItems(peer).size();
        return seen == stopped;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(readItems(peer).size(), stopped);
    // A withdrawn plan leaves the channel asleep.
    const PlcServerChannel::Costs asleep = channel->costsOver(500);
    // Silence on the wire is not enough: a channel that spins without sending would fail here.
    EXPECT_LT(asleep.wakeUps, 50);
    EXPECT_LT(asleep.cpuShare, 0.1);
    (*channel)->pollStart();
    // The plan survives the stop, so no variable is added again. More than three further reads
    // show continued polling, not one late request.
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return readItems(peer).size() > stopped + 3; }));
}

TEST(S7Scripted, UnansweredWriteFailsAfterTheReceiveTimeout)
{
    S7ScriptedPeer peer;
    auto channel = openChannel(peer);
    (*channel)->pollAddIntegerVariable(DB, 8, 0, 0);
    (*channel)->pollStart();
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return channel->validInt16(DB, 8, 0); }));
    // An empty list means that nothing is sent at all, whereas nullopt would bring the normal
    // answer.
    peer.setOverride([](const Bytes& request) -> std::optional<std::vector<Bytes>> {
        if (request[17] == 0x05)
            return std::vector<Bytes>{};
        return std::nullopt;
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(channel->writeInt32(DB, 8, 4, 1));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The bounds bracket a wait of about 3 s: the write must neither give up early nor wait for a
    // second time-out.
    EXPECT_GE(waited, std::chrono::milliseconds(2900));
    EXPECT_LT(waited, std::chrono::milliseconds(4500));
    EXPECT_EQ(channel->lastWriteError(), "Error 4 when writing to variable area Datablocks using the "
                                         "Siemens S7 (ISO on TCP) rack = 0 slot = 2 protocol.");
    // Polling goes on afterwards.
    peer.setOverride(nullptr);
    const std::size_t reads = readItems(peer).size();
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return readItems(peer).size() > reads + 2; }));
}

TEST(S7Scripted, LifeBitWordGoesToTheDefaultDatablock)
{
    S7ScriptedPeer peer;
    // Options are built by hand here, so the test has to check for itself that the channel is
    // ready.
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP;
    options.port = peer.port();
    options.defaultDatablock = 3;
    // The digits are octal: 2 * 64 = 128, and 128 / 8 gives byte 16.
    options.lifeBitAddress = "200"; // bit 128: DB3.DBW16
    PlcServerChannel channel(options);
    ASSERT_TRUE(channel.ready());
    channel->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, 0, 0);
    channel->pollStart();
    // The test writes nothing itself, so the first write request must be the life bit.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return !peer.requestsOf(0x05).empty(); }));
    const Bytes write = peer.requestsOf(0x05).front();
    EXPECT_EQ((write[25] << 8 | write[26]), 3);
    EXPECT_EQ((write[28] << 16 | write[29] << 8 | write[30]), 16 * 8);
    EXPECT_EQ(write.size(), 37u); // two data bytes
    // Words are stored high byte first, so the lowest bit of the word at 16 is found in byte 17.
    EXPECT_TRUE(PlcServerChannel::waitUntil([&] { return (peer.data('D', 3, 17, 1)[0] & 1) != 0; }));
}
