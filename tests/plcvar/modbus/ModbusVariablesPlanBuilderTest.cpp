// Poll plans: register blocks with and without the optimizer, bit and byte blocks, 32-bit
// registers, build order and the 256-entry cut-off.
#include "plcvar/server/ModbusVariablesPlanBuilder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {
using Entry = ModbusVariablesPlanBuilder::Entry;
constexpr auto holding = ModbusVariablesPlanBuilder::holdingRegisters;
constexpr auto inputs = ModbusVariablesPlanBuilder::discreteInputs;
constexpr auto coils = ModbusVariablesPlanBuilder::coils;
constexpr auto analog = ModbusVariablesPlanBuilder::inputRegisters;

// Marks the given registers for one device in a fresh image and plans them as holding registers.
// The result holds the entries of this single addRegisters call, so a test can compare the whole
// plan.
std::vector<Entry> registerPlan(int blockSize, bool optimizer, std::initializer_list<int> marks,
                                int device = 0) {
    ModbusVariablesManagerInt16 images;
    for (int r : marks)
        images.mark(r, device);
    ModbusVariablesPlanBuilder builder(blockSize, optimizer);
    builder.addRegisters(images, holding);
    return builder.entries();
}

// Passes fullBytes both to mark and to addBits, so the kind of image and the planning mode agree.
// A test that needs them to differ has to build its plan by hand.
std::vector<Entry> bitPlan(ModbusVariablesPlanBuilder::Type type, bool fullBytes, bool optimizer,
                           const std::vector<int>& marks, int blockSize = 55) {
    ModbusVariablesManagerBoolean images;
    for (int b : marks)
        images.mark(b, 0, fullBytes);
    ModbusVariablesPlanBuilder builder(blockSize, optimizer);
    builder.addBits(images, type, fullBytes);
    return builder.entries();
}

// Both ends are included: range(0, 99) gives 100 addresses.
std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}
}  // namespace

TEST(ModbusVariablesPlanBuilder, RegisterBlocks) {
    struct Case {
        const char* name;
        int blockSize;
        bool optimizer;
        std::initializer_list<int> marks;
        std::vector<Entry> expected;
    };
    // An entry reads area, first address, last address, device. With B = 10 a block that starts at
    // 0 reaches register 9 at most, so 0, 5 and 9 share one entry while 10 opens another. A block
    // ends at its last mark, not at its limit: 100 to 130 spans 31 registers although B = 55 would
    // allow more.
    const Case cases[] = {
        {"optimizer bridges gaps within B", 10, true, {0, 5, 9}, {{holding, 0, 9, 0}}},
        {"a mark at B starts a new block", 10, true, {0, 10}, {{holding, 0, 0, 0}, {holding, 10, 10, 0}}},
        {"without optimizer runs only", 10, false, {0, 1, 2, 4}, {{holding, 0, 2, 0}, {holding, 4, 4, 0}}},
        {"without optimizer runs are cut at B", 2, false, {0, 1, 2}, {{holding, 0, 1, 0}, {holding, 2, 2, 0}}},
        {"B = 1 gives one entry per register", 1, true, {3, 4, 5},
         {{holding, 3, 3, 0}, {holding, 4, 4, 0}, {holding, 5, 5, 0}}},
        {"the block ends at the last marked register", 55, true, {100, 101, 130},
         {{holding, 100, 130, 0}}},
        {"the last register closes the scan", 55, true, {65530, 65535}, {{holding, 65530, 65535, 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(registerPlan(c.blockSize, c.optimizer, c.marks), c.expected) << c.name;
}

TEST(ModbusVariablesPlanBuilder, DevicesInOrderAndOnlyThoseInUse) {
    // Device 200 is marked before device 3, yet the plan must list 3 first: entries follow the
    // device number, not the order of the marks.
    ModbusVariablesManagerInt16 images;
    images.mark(5, 200);
    images.mark(7, 3);
    images.store(1, 4, 99);  // an image from a write alone is not polled
    ModbusVariablesPlanBuilder builder(55, true);
    builder.addRegisters(images, analog);
    EXPECT_EQ(builder.entries(), (std::vector<Entry>{{analog, 7, 7, 3}, {analog, 5, 5, 200}}));
}

// The optimizer is on in all these calls, yet the unmarked input 1 still splits 0 and 2. Long runs
// are cut at the window: of coils 0 to 299 the first 248 end at 247, and the remaining 52 form 248
// to 299.
TEST(ModbusVariablesPlanBuilder, BitModeNeverBridgesGaps) {
    EXPECT_EQ(bitPlan(inputs, false, true, {0, 2}),
              (std::vector<Entry>{{inputs, 0, 0, 0}, {inputs, 2, 2, 0}}));
    // Windows with B = 55: 62 discrete inputs, 248 coils.
    EXPECT_EQ(bitPlan(inputs, false, true, range(0, 99)),
              (std::vector<Entry>{{inputs, 0, 61, 0}, {inputs, 62, 99, 0}}));
    EXPECT_EQ(bitPlan(coils, false, true, range(0, 299)),
              (std::vector<Entry>{{coils, 0, 247, 0}, {coils, 248, 299, 0}}));
    // B = 3: c = 6, windows of 10 inputs and 40 coils.
    EXPECT_EQ(bitPlan(inputs, false, true, range(0, 10), 3),
              (std::vector<Entry>{{inputs, 0, 9, 0}, {inputs, 10, 10, 0}}));
}

// First and last are the addresses of the first bit in the first and last byte. Coil 13 lies in
// the byte of coils 8 to 15, so both are 8; coil 41 lies in the byte that starts at 40.
TEST(ModbusVariablesPlanBuilder, FullByteModeCoversWholeBytes) {
    EXPECT_EQ(bitPlan(coils, true, true, {13}), (std::vector<Entry>{{coils, 8, 8, 0, true}}));
    // The optimizer bridges the unmarked bytes at 16, 24 and 32; without it, in the next check,
    // the same marks give two entries.
    EXPECT_EQ(bitPlan(coils, true, true, {13, 41}), (std::vector<Entry>{{coils, 8, 40, 0, true}}));
    EXPECT_EQ(bitPlan(coils, true, false, {13, 41}),
              (std::vector<Entry>{{coils, 8, 8, 0, true}, {coils, 40, 40, 0, true}}));
    // 31 bytes per block with B = 55: byte 31 starts the next block.
    EXPECT_EQ(bitPlan(inputs, true, true, {0, 8 * 30, 8 * 31}),
              (std::vector<Entry>{{inputs, 0, 240, 0, true}, {inputs, 248, 248, 0, true}}));
}

TEST(ModbusVariablesPlanBuilder, ImagesMarkedByBytesStayByteBlocksInBitMode) {
    // Marked while full-byte mode was on, planned after it was switched off: byte blocks still,
    // or a 62-bit window would cut a byte that the image can only store whole.
    ModbusVariablesManagerBoolean images;
    // Ten marks, one per byte, cover inputs 0 to 79 because each marks its whole byte.
    for (int b = 0; b < 80; b += 8)
        images.mark(b, 0, true);
    // Device 1 gets a bit image, so one addBits call has to produce both kinds of entry: the kind
    // follows each device's image, not the argument false below.
    images.mark(3, 1, false);
    ModbusVariablesPlanBuilder builder(55, true);
    builder.addBits(images, inputs, false);
    EXPECT_EQ(builder.entries(), (std::vector<Entry>{{inputs, 0, 72, 0, true}, {inputs, 3, 3, 1, false}}));
}

// Two limits show in the expected entries. No block exceeds 32 registers, although B is 125. A
// block that starts below 512 also keeps first + 2 * count within 512: 500 + 2 * 6 = 512, then 506
// + 2 * 3 = 512, then 509 alone. Blocks from 1000 on are cut only by the limit of 32.
TEST(ModbusVariablesPlanBuilder, ThirtyTwoBitRegistersStayBelowWordAddress512) {
    ModbusVariablesManagerInt16 images;
    for (int r : range(0, 40))
        images.mark(r, 1);
    for (int r : range(500, 509))
        images.mark(r, 1);
    for (int r : range(1000, 1040))
        images.mark(r, 1);
    ModbusVariablesPlanBuilder builder(125, true);
    builder.addRegisters32(images);
    EXPECT_EQ(builder.entries(), (std::vector<Entry>{{holding, 0, 31, 1},
                                                     {holding, 32, 40, 1},
                                                     {holding, 500, 505, 1},
                                                     {holding, 506, 508, 1},
                                                     {holding, 509, 509, 1},
                                                     {holding, 1000, 1031, 1},
                                                     {holding, 1032, 1040, 1}}));
}

TEST(ModbusVariablesPlanBuilder, KeepsTheFirst256EntriesInBuildOrder) {
    ModbusVariablesManagerInt16 holdingImages;
    ModbusVariablesManagerInt16 analogImages;
    ModbusVariablesManagerBoolean inputImages;
    // Gaps between the marks and B = 1 give every mark an entry of its own, so the entries can be
    // counted: 250 holding, then 4 inputs, makes 254 and leaves room for two.
    for (int i = 0; i < 250; ++i)
        holdingImages.mark(2 * i, 0);
    for (int i = 0; i < 4; ++i)
        inputImages.mark(16 * i, 0, false);
    for (int i = 0; i < 4; ++i)
        analogImages.mark(2 * i, 0);

    ModbusVariablesPlanBuilder builder(1, true);
    builder.addRegisters(holdingImages, holding);
    builder.addBits(inputImages, inputs, false);
    EXPECT_FALSE(builder.full());
    builder.addRegisters(analogImages, analog);
    // Fatal, like the size check below, because the indexed reads after it need all 256 entries.
    ASSERT_TRUE(builder.full());
    const auto& plan = builder.entries();
    ASSERT_EQ(plan.size(), 256u);
    // Holding entries fill indexes 0 to 249, the last for register 2 * 249 = 498. Inputs fill 250
    // to 253, ending at 16 * 3 = 48. Analog registers 0 and 2 take 254 and 255, and the marks at 4
    // and 6 are dropped.
    EXPECT_EQ(plan[249], (Entry{holding, 498, 498, 0}));
    EXPECT_EQ(plan[253], (Entry{inputs, 48, 48, 0}));
    EXPECT_EQ(plan[255], (Entry{analog, 2, 2, 0}));
    // Building stops for good: nothing is appended afterwards.
    builder.addBits(inputImages, coils, false);
    EXPECT_EQ(builder.entries().size(), 256u);
}
