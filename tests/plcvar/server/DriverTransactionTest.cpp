// The bookkeeping every driver inherits: common diagnostics registers, per-second rates, the
// default byte write and the last write error.
#include "TestDriver.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// Reaches the communication thread's side of the bookkeeping.
class CountingDriver : public TestDriver {
public:
    using PlcProtocolDriverTransaction::countPollAnswer;
    using PlcProtocolDriverTransaction::recordCycleTime;
    using PlcProtocolDriverTransaction::statisticsTick;
};

TEST(DriverTransaction, ratesCoverTheLastSecondOrMore)
{
    CountingDriver driver;
    for (int i = 0; i < 30; ++i)
        driver.countPollAnswer(10);
    // The first tick stops one millisecond short of a full period, so nothing is published and the
    // counts carry on. The second brings the period to 1500 ms: 30 answers * 1000 / 1500 gives 20
    // per second, and 30 * 10 = 300 counted bytes give 200. Register 0xFC10 is a running total, so
    // it stays at 30 when the rates restart.
    driver.statisticsTick(999);
    EXPECT_EQ(driver.readSystemRegister(0xFC11), 0) << "not a full second yet";
    driver.statisticsTick(501);
    EXPECT_EQ(driver.readSystemRegister(0xFC10), 30);
    EXPECT_EQ(driver.readSystemRegister(0xFC11), 20) << "30 answers in 1.5 s";
    EXPECT_EQ(driver.readSystemRegister(0xFC12), 200);
    driver.statisticsTick(1000);
    EXPECT_EQ(driver.readSystemRegister(0xFC11), 0) << "the counts restart after each period";
    EXPECT_EQ(driver.readSystemRegister(0xFC10), 30);
}

TEST(DriverTransaction, commonRegistersAndWhichOfThemAreWritable)
{
    CountingDriver driver;
    driver.countPollAnswer(1);
    // Two cycle times separate the latest from the longest: 0xFC13 follows the second call and
    // shows 7, while 0xFC17 keeps the longer first one, cut to its low 16 bits.
    driver.recordCycleTime(0x12345, true);
    driver.recordCycleTime(7, true);
    EXPECT_EQ(driver.readSystemRegister(0xFC13), 7);
    EXPECT_EQ(driver.readSystemRegister(0xFC17), 0x2345) << "16 bits";

    struct Case {
        int index;
        bool writable;
    };
    for (const Case c : {Case{0xFC10, true}, Case{0xFC17, true}, Case{0xFC20, true},
                         Case{0xFC22, true}, Case{0xFC11, false}, Case{0xFC12, false},
                         Case{0xFC13, false}, Case{0xFC21, false}, Case{0xFC00, false}}) {
        EXPECT_EQ(driver.writeSystemRegister(c.index, 0), c.writable) << std::hex << c.index;
        if (c.writable) {
            EXPECT_EQ(driver.readSystemRegister(c.index), 0) << std::hex << c.index;
        }
    }
    // The loop above tried to write 0 here and was refused, so the recorded cycle time must have
    // survived.
    EXPECT_EQ(driver.readSystemRegister(0xFC13), 7);
}

TEST(DriverTransaction, defaultByteWriteFailsWithItsMessageHandedOutOnce)
{
    CountingDriver driver;
    EXPECT_FALSE(driver.writeByte(4, 0, 0, 1));
    char text[256] = "untouched";
    EXPECT_TRUE(driver.getLastWriteError(text, sizeof text));
    EXPECT_STREQ(text, "A byte variable can not be written to the variable area Outputs using the "
                       "Test protocol.");
    // Fetching the text clears it. The second call still succeeds but hands out an empty string,
    // which also overwrites the previous content of the buffer.
    EXPECT_TRUE(driver.getLastWriteError(text, sizeof text));
    EXPECT_STREQ(text, "");

    driver.writeByte(99, 0, 0, 1);
    // Nine bytes hold eight characters and the terminator, so a long message is cut and still ends
    // properly.
    char cut[9] = {};
    driver.getLastWriteError(cut, sizeof cut);
    EXPECT_STREQ(cut, "A byte v");
    EXPECT_EQ(std::string(PlcProtocolDriverBase::areaMessageName(99)), "Unknown");
    EXPECT_EQ(std::string(PlcProtocolDriverBase::areaMessageName(8)), "Analog inputs (AI)");
}

TEST(DriverTransaction, a32BitRegistrationMarksBothRegisters)
{
    CountingDriver driver;
    driver.pollAddInt32(0, 0, 40, 0);
    driver.pollStart();
    EXPECT_TRUE(driver.hasValidPolledInt16(0, 0, 40, 0));
    EXPECT_TRUE(driver.hasValidPolledInt16(0, 0, 41, 0));
    EXPECT_FALSE(driver.hasValidPolledInt16(0, 0, 42, 0));

    // The last address has no second register; nothing may wrap round to a negative one.
    driver.pollAddInt32(0, 0, INT_MAX, 0);
    driver.pollStart();
    // The first register is still marked although INT_MAX + 1 can not be represented; only the
    // second half of the pair is dropped.
    EXPECT_TRUE(driver.hasValidPolledInt16(0, 0, INT_MAX, 0));
    EXPECT_FALSE(driver.hasValidPolledInt16(0, 0, INT_MIN, 0));
}

} // namespace
