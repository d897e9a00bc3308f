/*
 * Checks in memory, without opening a channel, how connection parameters are selected by mask,
 * compared, reset and copied, and how a life-bit address is parsed. Most tests start from the
 * filled set of tcpParams() and change a few fields, so the outcome shows which fields an
 * operation touches and which it leaves alone.
 */
#include "plcvar/server/CommParam.h"
#include "plcvar/server/PlcVarDatabase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// The texts are in lower case so that the comparison test can change nothing but their letter
// case.
CommParam tcpParams()
{
    CommParam p;
    p.link = 2;
    CommParam::copyText(p.lpszIp, "plc.example");
    p.portNo = 502;
    p.protocol = 4;
    p.slaveID = 3;
    p.enblLifeBit = 1;
    CommParam::copyText(p.lpszLifeBitAddress, "1a0");
    CommParam::copyText(p.lpszMAC, "aa:bb:cc:dd:ee:ff");
    p.pollInterval = 50;
    p.enable = 0x3FFFF;
    return p;
}

TEST(CommParam, unselectedFieldsFallBackToTheDefaultsNotToThePreviousValues)
{
    CommParam given = tcpParams();
    given.enable = CommParam::ENABLE_LINK | CommParam::ENABLE_PORT;
    CommParam work; // the defaults
    work.takeSelected(given);
    EXPECT_EQ(work.link, 2);
    EXPECT_EQ(work.portNo, 502);
    EXPECT_STREQ(work.lpszIp, "");
    EXPECT_EQ(work.protocol, 0);
    // 1 is the default slave; the given set holds 3, so a copy made despite the mask would show
    // here.
    EXPECT_EQ(work.slaveID, 1);
    EXPECT_EQ(work.enblLifeBit, 0);
}

TEST(CommParam, theDefaultMaskSelectsNeitherRackNorSlot)
{
    CommParam given = tcpParams();
    given.S7Rack = 1;
    given.S7Slot = 2;
    given.enable = CommParam::ENABLE_DEFAULT;
    CommParam work;
    work.takeSelected(given);
    // Proves that the mask did select something; otherwise the two zeros below would also pass if
    // nothing had been copied.
    EXPECT_EQ(work.pollInterval, 50);
    EXPECT_EQ(work.S7Rack, 0);
    EXPECT_EQ(work.S7Slot, 0);
}

TEST(CommParam, comparisonDecidesWhatForcesARebuild)
{
    // same is the result expected from sameConnection(). Letter case is ignored in the life-bit
    // address but counts in IP and MAC.
    struct Case {
        const char* change;
        std::function<void(CommParam&)> apply;
        bool same;
    };
    const Case cases[] = {
        {"poll interval", [](CommParam& p) { p.pollInterval = 1000; }, true},
        {"keep connection", [](CommParam& p) { p.keepConnection = 1; }, true},
        {"life-bit address letter case", [](CommParam& p) { CommParam::copyText(p.lpszLifeBitAddress, "1A0"); }, true},
        {"IP letter case", [](CommParam& p) { CommParam::copyText(p.lpszIp, "PLC.example"); }, false},
        {"MAC letter case", [](CommParam& p) { CommParam::copyText(p.lpszMAC, "AA:BB:CC:DD:EE:FF"); }, false},
        {"port", [](CommParam& p) { p.portNo = 503; }, false},
        {"slave", [](CommParam& p) { p.slaveID = 4; }, false},
        {"rack", [](CommParam& p) { p.S7Rack = 1; }, false},
        {"slot", [](CommParam& p) { p.S7Slot = 1; }, false},
        {"word swap", [](CommParam& p) { p.useWordSwap = 1; }, false},
    };
    for (const Case& c : cases) {
        // A fresh pair for each case keeps one change from leaking into the next.
        CommParam a = tcpParams();
        CommParam b = tcpParams();
        c.apply(b);
        EXPECT_EQ(a.sameConnection(b), c.same) << c.change;
    }
}

TEST(CommParam, resetClearsOnlyItsFiveFields)
{
    CommParam p = tcpParams();
    CommParam::copyText(p.lpszMAC, "00:11:22:33:44:55");
    // These fields get values other than 0 first, since a reset of fields already at 0 would prove
    // nothing. Port and slave stand for what must survive.
    p.S7DefaultDB = 7;
    p.use32bitReg = 1;
    p.useWordSwap = 1;
    p.resetDefaults();
    EXPECT_STREQ(p.lpszIp, "");
    EXPECT_STREQ(p.lpszMAC, "");
    EXPECT_EQ(p.S7DefaultDB, 0);
    EXPECT_EQ(p.use32bitReg, 0);
    EXPECT_EQ(p.useWordSwap, 0);
    EXPECT_EQ(p.portNo, 502);
    EXPECT_EQ(p.slaveID, 3);
}

TEST(CommParam, textsAreCutTo255Characters)
{
    CommParam p;
    const std::string longText(400, 'h');
    CommParam::copyText(p.lpszIp, longText.c_str());
    EXPECT_EQ(std::strlen(p.lpszIp), 255u);
    // A null source empties the target; the long text from the step above must be gone.
    CommParam::copyText(p.lpszIp, nullptr);
    EXPECT_STREQ(p.lpszIp, "");
}

TEST(CommParam, lifeBitAddressIsOctal)
{
    // "20" is 2 * 8 = 16 and "777" is 7 * 64 + 7 * 8 + 7 = 511, with surrounding blanks ignored.
    // -1 reports a rejected text: empty, a digit above 7, a trailing letter or a sign.
    EXPECT_EQ(PlcVarDatabase::parseLifeBitAddress("20"), 16);
    EXPECT_EQ(PlcVarDatabase::parseLifeBitAddress(" 777 "), 511);
    for (const char* bad : {"", "8", "12x", "-1", "abc"})
        EXPECT_EQ(PlcVarDatabase::parseLifeBitAddress(bad), -1) << bad;
}

} // namespace
