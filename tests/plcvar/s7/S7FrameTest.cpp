/*
 * Checks, without any connection, the exact bytes of S7 requests and the bookkeeping that decides
 * which bytes are polled. The frame tests compare whole requests or the fields that differ between
 * areas, and work out how many elements fit into one PDU. The datablock tests mark bytes, turn the
 * marks into runs of start and count, and store received data, which makes bytes valid. Marks and
 * valid flags are separate: marking asks for a byte, storing delivers it.
 */
#include "plcvar/drivers/s7/S5Datablock.h"
#include "plcvar/drivers/s7/S7Frame.h"

#include <gtest/gtest.h>

using Bytes = S7Frame::Bytes;

TEST(S7Frame, ConnectionRequestCarriesCalledTsapFromTypeRackAndSlot)
{
    struct Case {
        int rack, slot, tsap;
    };
    // The high byte of the TSAP is the connection type, the low byte is rack * 32 + slot: 1 * 32 +
    // 3 = 0x23, and 7 * 32 + 31 = 0xFF is the largest that fits.
    for (const Case c : {Case{0, 2, 0x0202}, Case{1, 3, 0x0223}, Case{7, 31, 0x02FF}}) {
        const Bytes frame = S7Frame::connectionRequest(2, c.rack, c.slot);
        const Bytes expected = {0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
                                0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02,
                                static_cast<std::uint8_t>(c.tsap >> 8),
                                static_cast<std::uint8_t>(c.tsap)};
        EXPECT_EQ(frame, expected) << "rack " << c.rack << " slot " << c.slot;
    }
}

TEST(S7Frame, SetupCommunicationOffersPdu480)
{
    // The last two bytes, 0x01E0, are the offered 480.
    const Bytes expected = {0x03, 0x00, 0x00, 0x19, 0x02, 0xF0, 0x80, 0x32, 0x01,
                            0x00, 0x00, 0x04, 0x00, 0x00, 0x08, 0x00, 0x00, 0xF0,
                            0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0xE0};
    EXPECT_EQ(S7Frame::setupCommunication(), expected);
}

TEST(S7Frame, ReadRequestAddressesBitsForBytesAndElementsForCounters)
{
    const Bytes db = S7Frame::readRequest('D', 5, 10, 300);
    // Count 300 is 0x012C, and byte 10 becomes bit address 80, which is 0x50.
    const Bytes expectedDb = {0x03, 0x00, 0x00, 0x1F, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00,
                              0x05, 0x00, 0x00, 0x0E, 0x00, 0x00, 0x04, 0x01, 0x12, 0x0A, 0x10,
                              0x02, 0x01, 0x2C, 0x00, 0x05, 0x84, 0x00, 0x00, 0x50};
    EXPECT_EQ(db, expectedDb);

    // Datablock 9 is passed in on purpose, to see it dropped from the frame.
    const Bytes counters = S7Frame::readRequest('C', 9, 3, 2);
    ASSERT_EQ(counters.size(), 31u);
    EXPECT_EQ(counters[22], 0x1C); // transport size is the area code
    EXPECT_EQ(counters[25], 0x00); // no datablock outside datablocks
    EXPECT_EQ(counters[26], 0x00);
    EXPECT_EQ(counters[27], 0x1C);
    EXPECT_EQ(counters[30], 0x03); // element number, not a bit address
    EXPECT_EQ(S7Frame::readRequest('T', 0, 0, 1)[27], 0x1D);
    EXPECT_EQ(S7Frame::readRequest('M', 0, 1, 1)[27], 0x83);
    EXPECT_EQ(S7Frame::readRequest('Q', 0, 1, 1)[27], 0x82);
    EXPECT_EQ(S7Frame::readRequest('I', 0, 1, 1)[27], 0x81);
}

TEST(S7Frame, WriteOf0x1234ToDb5Byte10)
{
    const std::uint8_t value[] = {0x12, 0x34};
    const Bytes frame = S7Frame::writeRequest('D', 5, 10, value, 2);
    // The 0x25 = 37 bytes are 31 as in a read request, 4 of data header and 2 of data. The data
    // length 0x0006 covers the last two parts, and 0x0010 is the value's size in bits.
    const Bytes expected = {0x03, 0x00, 0x00, 0x25, 0x02, 0xF0, 0x80, 0x32, 0x01, 0x00,
                            0x00, 0x05, 0x00, 0x00, 0x0E, 0x00, 0x06, 0x05, 0x01, 0x12,
                            0x0A, 0x10, 0x02, 0x00, 0x02, 0x00, 0x05, 0x84, 0x00, 0x00,
                            0x50, 0x00, 0x04, 0x00, 0x10, 0x12, 0x34};
    EXPECT_EQ(frame, expected);

    const Bytes timer = S7Frame::writeRequest('T', 0, 4, value, 2);
    EXPECT_EQ(timer[24], 0x01);                      // one element
    EXPECT_EQ(timer[32], 0x09);                      // length in bytes
    EXPECT_EQ((timer[33] << 8 | timer[34]), 2);
}

TEST(S7Frame, ElementsPerRequestFollowThePduSize)
{
    // A read answer costs 18 bytes, so 240 leaves 222. Counters take two bytes each: (480 - 18) /
    // 2 = 231. A write costs 35 bytes: 240 - 35 = 205.
    EXPECT_EQ(S7Frame::readElementsPerRequest(240, 'D'), 222);
    EXPECT_EQ(S7Frame::readElementsPerRequest(480, 'C'), 231);
    EXPECT_EQ(S7Frame::writeElementsPerRequest(240, 'M'), 205);
}

TEST(S5Datablock, RunsStartAtAMarkAndReachTheLastMarkInTheWindow)
{
    struct Case {
        std::vector<int> marks;
        int window;
        std::vector<std::pair<int, int>> runs;
    };
    // The window is the largest distance from the first mark of a run. With 510, marks 0 and 510
    // share one run of 511 bytes, while 511 opens another. With 126, mark 200 is 195 away from 5,
    // so the first run ends at 7.
    const Case cases[] = {
        {{0, 510}, 510, {{0, 511}}},
        {{0, 511}, 510, {{0, 1}, {511, 1}}},
        {{5, 6, 7, 200, 300}, 126, {{5, 3}, {200, 101}}},
        {{4095}, 254, {{4095, 1}}},
        {{}, 254, {}},
    };
    for (const Case& c : cases) {
        S5Datablock block;
        for (int m : c.marks)
            block.mark(m);
        std::vector<std::pair<int, int>> runs;
        for (const S5Datablock::Run& r : block.markedRuns(c.window, 1))
            runs.emplace_back(r.start, r.count);
        EXPECT_EQ(runs, c.runs) << "first mark " << (c.marks.empty() ? -1 : c.marks[0]);
    }
}

TEST(S5Datablock, ElementIsMarkedByEitherOfItsBytes)
{
    S5Datablock counters;
    counters.mark(7);   // second byte of counter 3
    counters.mark(600); // first byte of counter 300
    std::vector<std::pair<int, int>> runs;
    // With two bytes per element a mark falls on its byte divided by 2: 7 gives 3 and 600 gives
    // 300. These are 297 apart, too far for one window of 254.
    for (const S5Datablock::Run& r : counters.markedRuns(254, 2))
        runs.emplace_back(r.start, r.count);
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{3, 1}, {300, 1}}));
}

TEST(S5Datablock, StoreMarksValidAndStopsAtTheEnd)
{
    S5Datablock block;
    const std::uint8_t data[] = {1, 2, 3};
    // Of the three bytes only those for 4094 and 4095 fit; the third is dropped, and reading at
    // 4096 gives 0.
    block.store(4094, data, 3);
    EXPECT_TRUE(block.valid(4094));
    EXPECT_EQ(block.byte(4095), 2);
    EXPECT_FALSE(block.valid(4093));
    EXPECT_EQ(block.byte(4096), 0);
    block.clearValid(4094);
    EXPECT_FALSE(block.valid(4094));
}
