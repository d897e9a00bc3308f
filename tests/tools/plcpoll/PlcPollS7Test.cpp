// plcpoll against the S7 server of the npm package node-snap7.
#include "PlcPollTest.h"
#include "S7PeerProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {
// Starts a new S7 server for each test. The peer is created in SetUp and not as a plain member,
// because the skip check has to come first. GTEST_SKIP returns from SetUp and the test body is not
// run, so a null peer is never used.
class PlcPollS7 : public PlcPollTest {
protected:
    void SetUp() override
    {
        PlcPollTest::SetUp();
        if (const std::string reason = S7PeerProcess::skipReason(); !reason.empty())
            GTEST_SKIP() << reason;
        peer = std::make_unique<S7PeerProcess>();
        ASSERT_NE(peer->port(), 0) << peer->error();
        registerServer();
    }
    Result poll(const std::string& arguments)
    {
        return plcpoll("--protocol s7 --db 1 --rack 0 --slot 2 --port " + std::to_string(peer->port()) + " "
                       + arguments);
    }
    // The peer's known contents, as the driver reads them (big-endian words).
    static int known(const std::string& area, int db, int offset)
    {
        // Each byte is its offset plus a seed for the area and block, cut to 8 bits: with a seed
        // of 5, offset 254 holds 259 & 0xFF = 3.
        return (offset + S7PeerProcess::seedOf(area, db)) & 0xFF;
    }
    static int known16(const std::string& area, int db, int offset)
    {
        // The byte at the lower offset is the high one: 0x12 followed by 0x13 gives 0x1213, or
        // 4627.
        return known(area, db, offset) << 8 | known(area, db, offset + 1);
    }
    std::unique_ptr<S7PeerProcess> peer;
};
} // namespace

TEST_F(PlcPollS7, ReadsEveryArea)
{
    // Read with the high word first, these bytes are 1 * 65536 + 2 = 65538; swapped words would
    // give 131073.
    ASSERT_TRUE(peer->set("DB", 5, 100, {0x00, 0x01, 0x00, 0x02}));
    // Default reads block 1, which poll passes as --db. Output:25 is a bit address: 25 = 3 * 8 +
    // 1, so it is bit 1 of byte 3.
    const Result r = poll("--int Default:10 --dint DB5:100 --byte Input:7 --bool Output:25 --int Memory:20 "
                          "--int Counters:3 --int Timers:4 --once --timeout 8000");
    ASSERT_EQ(r.code, 0) << r.output;
    // This server answers counter and timer n from byte n / 2 of its area.
    const std::string expected = "Default:10=" + std::to_string(known16("DB", 1, 10)) + " DB5:100=65538"
        + " Input:7=" + std::to_string(known("PE", 0, 7)) + " Output:25=" + std::to_string((known("PA", 0, 3) >> 1) & 1)
        + " Memory:20=" + std::to_string(known16("MK", 0, 20)) + " Counters:3=" + std::to_string(known16("CT", 0, 1))
        + " Timers:4=" + std::to_string(known16("TM", 0, 2)) + "\n";
    EXPECT_EQ(r.output, expected);
}

TEST_F(PlcPollS7, WritesReachTheServer)
{
    // The values have distinct bytes, so a wrong byte order shows: 4660 is 0x1234 and 16909060 is
    // 0x01020304.
    const Result r = poll("--byte DB2:40 --int Memory:60 --dint Output:12 --bool Memory:246 --dint DB10:200 "
                          "--write DB2:40=165 --write Memory:60=4660 --write Output:12=16909060 --write Memory:246=1 "
                          "--write DB10:200=3.25 --timeout 4000");
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("write DB2:40=165: ok"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("DB2:40 = 165 (valid)"), std::string::npos) << r.output;
    EXPECT_EQ(peer->get("DB", 2, 40, 1), (S7PeerProcess::Bytes{0xA5}));
    EXPECT_EQ(peer->get("MK", 0, 60, 2), (S7PeerProcess::Bytes{0x12, 0x34}));
    EXPECT_EQ(peer->get("PA", 0, 12, 4), (S7PeerProcess::Bytes{1, 2, 3, 4}));
    // Only the written bit is compared, since the other bits of the byte keep the server's earlier
    // contents.
    EXPECT_EQ(peer->get("MK", 0, 30, 1)[0] & 0x40, 0x40); // bit 246 is bit 6 of byte 30
    // A value with a decimal point written to a 32-bit variable is stored as an IEEE single: 3.25
    // = 1.625 * 2 gives 0x40500000.
    EXPECT_EQ(peer->get("DB", 10, 200, 4), (S7PeerProcess::Bytes{0x40, 0x50, 0x00, 0x00}));

    // An address the server does not hold: the server's write error, and a failing exit.
    const Result refused = poll("--byte DB2:40 --write DB99:0=1 --timeout 2500");
    EXPECT_NE(refused.code, 0) << refused.output;
    EXPECT_NE(refused.output.find("Error 11 when writing to variable area Datablocks"), std::string::npos)
        << refused.output;
}
