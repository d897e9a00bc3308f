// The S7 driver through the server library against the S7 server of the npm package node-snap7.
#include "PlcServerChannel.h"
#include "S7PeerProcess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

using Bytes = S7PeerProcess::Bytes;

// Gives each test a server process of its own and a channel connected to it, so writes of one test
// do not show in another. The tests are skipped where the server cannot run.
class S7Peer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string reason = S7PeerProcess::skipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        peer = std::make_unique<S7PeerProcess>();
        // Port 0 means the server did not start. This has to be known before the port goes into
        // the options.
        ASSERT_NE(peer->port(), 0) << peer->error();
        PlcServerChannel::Options options;
        options.protocol = PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP;
        options.port = peer->port();
        // Makes PLC_AREA_DEFAULT stand for datablock 1 in the tests below.
        options.defaultDatablock = 1;
        channel = std::make_unique<PlcServerChannel>(options);
        ASSERT_TRUE(channel->ready());
    }
    void TearDown() override
    {
        // The channel goes first, so that the driver stops while its server still exists.
        // GoogleTest also calls this after a skip, when both pointers are still null; reset
        // accepts that.
        channel.reset();
        peer.reset();
    }
    static int known(const std::string& area, int db, int offset)
    {
        // The server's content starts as offset plus a seed per area and datablock, cut to 8 bits:
        // a sum of 0x102 gives 0x02. Expected values can thus be computed without asking the
        // server.
        return (offset + S7PeerProcess::seedOf(area, db)) & 0xFF;
    }
    static int known16(const std::string& area, int db, int offset)
    {
        // S7 words are big endian, so the lower offset is the high byte.
        return known(area, db, offset) << 8 | known(area, db, offset + 1);
    }
    std::unique_ptr<S7PeerProcess> peer;
    std::unique_ptr<PlcServerChannel> channel;
};

} // namespace

TEST_F(S7Peer, EveryAreaIsPolledAndValid)
{
    IDatabaseServer* s = channel->operator->();
    s->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, 10, 0);          // DB1.DBW10
    s->pollAddDoubleIntegerVariable(PLC_AREA_DATABLOCK, 5, 100, 0); // DB5.DBD100
    s->pollAddByteVariable(PLC_AREA_INPUT, 0, 7);                   // IB7
    s->pollAddBooleanVariable(PLC_AREA_OUTPUT, 0, 3 * 8 + 1, 0);    // Q3.1
    s->pollAddIntegerVariable(PLC_AREA_MEMORY, 0, 20, 0);           // MW20
    s->pollAddIntegerVariable(PLC_AREA_COUNTERS, 0, 3, 0);          // C3
    s->pollAddIntegerVariable(PLC_AREA_TIMERS, 0, 4, 0);            // T4
    s->pollStart();
    // All seven areas must be valid before values are compared, since they are read by separate
    // requests and do not arrive together.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        return channel->validInt16(PLC_AREA_DEFAULT, 0, 10) &&
               channel->validInt32(PLC_AREA_DATABLOCK, 5, 100) &&
               channel->validByte(PLC_AREA_INPUT, 0, 7) &&
               channel->validBoolean(PLC_AREA_OUTPUT, 0, 25) &&
               channel->validInt16(PLC_AREA_MEMORY, 0, 20) &&
               channel->validInt16(PLC_AREA_COUNTERS, 0, 3) &&
               channel->validInt16(PLC_AREA_TIMERS, 0, 4);
    }));
    EXPECT_EQ(channel->readRegister(PLC_AREA_DEFAULT, 0, 10), known16("DB", 1, 10));
    // Unsigned, so that the shift below does not drag a sign bit along. The high word comes from
    // bytes 100 and 101, the low word from 102 and 103.
    const unsigned dbd = static_cast<unsigned>(channel->readDouble(PLC_AREA_DATABLOCK, 5, 100));
    EXPECT_EQ(dbd >> 16, static_cast<unsigned>(known16("DB", 5, 100)));
    EXPECT_EQ(dbd & 0xFFFF, static_cast<unsigned>(known16("DB", 5, 102)));
    EXPECT_EQ(channel->readByte(PLC_AREA_INPUT, 0, 7), known("PE", 0, 7));
    // Bit 25 is 3 * 8 + 1, hence bit 1 of byte 3.
    EXPECT_EQ(channel->readBoolean(PLC_AREA_OUTPUT, 0, 25), ((known("PA", 0, 3) >> 1) & 1) != 0);
    EXPECT_EQ(channel->readRegister(PLC_AREA_MEMORY, 0, 20), known16("MK", 0, 20));
    // This server answers counter and timer n from byte n / 2 of its area.
    EXPECT_EQ(channel->readRegister(PLC_AREA_COUNTERS, 0, 3), known16("CT", 0, 1));
    // Timer 4 sits at byte 4 / 2 = 2; counter 3 above sits at 3 / 2 = 1, rounded down.
    EXPECT_EQ(channel->readRegister(PLC_AREA_TIMERS, 0, 4), known16("TM", 0, 2));

    // A change in the PLC shows after the next poll.
    ASSERT_TRUE(peer->set("DB", 1, 10, {0xBE, 0xEF}));
    EXPECT_TRUE(PlcServerChannel::waitUntil(
        [&] { return channel->readRegister(PLC_AREA_DEFAULT, 0, 10) == 0xBEEF; }));
}

TEST_F(S7Peer, WritesReachTheServer)
{
    IDatabaseServer* s = channel->operator->();
    s->pollAddByteVariable(PLC_AREA_MEMORY, 0, 30);
    s->pollAddByteVariable(PLC_AREA_DATABLOCK, 2, 40);
    s->pollStart();
    // Both bytes are polled once first, so the image holds the old values before polling is held.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] {
        return channel->validByte(PLC_AREA_MEMORY, 0, 30) && channel->validByte(PLC_AREA_DATABLOCK, 2, 40);
    }));
    // With polling held, only the byte write itself can change the image.
    s->pollStop();

    ASSERT_TRUE(channel->writeByte(PLC_AREA_DATABLOCK, 2, 40, 0xA5));
    EXPECT_EQ(peer->get("DB", 2, 40, 1), (Bytes{0xA5}));
    EXPECT_EQ(channel->readByte(PLC_AREA_DATABLOCK, 2, 40), 0xA5); // a byte write updates the image

    s->pollStart();
    // The expected byte comes from the seed. Writing the opposite of bit 6 guarantees a change
    // whatever the seed is, and the xor with 0x40 also shows that the other seven bits survive.
    const int mb30 = known("MK", 0, 30);
    ASSERT_TRUE(channel->writeBoolean(PLC_AREA_MEMORY, 0, 30 * 8 + 6, (mb30 & 0x40) == 0));
    EXPECT_EQ(peer->get("MK", 0, 30, 1), (Bytes{static_cast<std::uint8_t>(mb30 ^ 0x40)}));

    ASSERT_TRUE(channel->writeInt16(PLC_AREA_DEFAULT, 0, 60, 0x1234));
    EXPECT_EQ(peer->get("DB", 1, 60, 2), (Bytes{0x12, 0x34}));
    ASSERT_TRUE(channel->writeInt32(PLC_AREA_OUTPUT, 0, 12, 0x01020304));
    EXPECT_EQ(peer->get("PA", 0, 12, 4), (Bytes{1, 2, 3, 4}));
    ASSERT_TRUE(channel->writeFloat(PLC_AREA_DATABLOCK, 10, 200, 3.25f)); // 0x40500000
    EXPECT_EQ(peer->get("DB", 10, 200, 4), (Bytes{0x40, 0x50, 0x00, 0x00}));
    // Counter 5 and timer 6 sit at bytes 2 and 3 of this server's areas.
    ASSERT_TRUE(channel->writeInt16(PLC_AREA_COUNTERS, 0, 5, 0x0042)) << channel->lastWriteError();
    // Counter 5 starts at 5 / 2 = 2 and covers bytes 2 and 3. Timer 6 below starts at 3 of its own
    // area.
    EXPECT_EQ(peer->get("CT", 0, 2, 2), (Bytes{0x00, 0x42}));
    ASSERT_TRUE(channel->writeInt16(PLC_AREA_TIMERS, 0, 6, 0x0123));
    EXPECT_EQ(peer->get("TM", 0, 3, 2), (Bytes{0x01, 0x23}));

    // Seven writes were made above: byte, bit, word, double word, float, counter and timer. The
    // bit counts once, as its read is no write. The wait allows for the server's log arriving
    // later than its acknowledgement.
    ASSERT_TRUE(PlcServerChannel::waitUntil([&] { return peer->writes().size() >= 7; }));
    const std::vector<S7PeerProcess::Write> writes = peer->writes();
    EXPECT_EQ(writes.front().area, "DB");
    EXPECT_EQ(writes.front().db, 2);
    EXPECT_EQ(writes.front().start, 40);
    // The driver's own write count must agree with the server's log, so it is read before the
    // refused write below.
    EXPECT_EQ(channel->readRegister(PLC_AREA_SYSTEM, 0, 0xFC20), 7);

    // An address the server does not hold is refused by it.
    EXPECT_FALSE(channel->writeInt16(PLC_AREA_DATABLOCK, 99, 0, 1));
    // Finding the text at position 0 makes this a prefix test; the protocol part behind it is not
    // compared.
    EXPECT_EQ(channel->lastWriteError().rfind("Error 11 when writing to variable area Datablocks", 0), 0u)
        << channel->lastWriteError();
}
