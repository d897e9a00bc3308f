// Register and boolean images: lazy creation, validity, 32-bit reads, clearing, per-byte marks.
#include "plcvar/server/ModbusVariablesManagerBoolean.h"
#include "plcvar/server/ModbusVariablesManagerInt16.h"

#include <gtest/gtest.h>

#include <thread>

TEST(ModbusVariablesManagerInt16, CreatesImagesLazilyAndMarksInUseOnlyOnMark) {
    ModbusVariablesManagerInt16 images;
    EXPECT_EQ(images.image(7), nullptr);
    EXPECT_EQ(images.read(100, 7), 0u);
    EXPECT_FALSE(images.isValid(100, 7));

    images.store(100, 7, 1234);  // a successful write delivers a value: image, but not in use
    ASSERT_NE(images.image(7), nullptr);
    EXPECT_FALSE(images.inUse(7));
    EXPECT_EQ(images.read(100, 7), 1234u);
    EXPECT_TRUE(images.isValid(100, 7));
    EXPECT_FALSE(images.isValid(100, 8));  // other devices untouched

    images.mark(65535, 9);
    EXPECT_TRUE(images.inUse(9));
    EXPECT_TRUE(images.isMarked(65535, 9));
    EXPECT_FALSE(images.isValid(65535, 9));
    EXPECT_EQ(images.image(9)->nextMarked(0), 65535);
}

TEST(ModbusVariablesManagerInt16, IgnoresAddressesAndDevicesOutOfRange) {
    ModbusVariablesManagerInt16 images;
    for (auto [address, device] : {std::pair{-1, 0}, {65536, 0}, {0, -1}, {0, 256}}) {
        images.mark(address, device);
        images.store(address, device, 5);
        EXPECT_FALSE(images.isMarked(address, device));
        EXPECT_FALSE(images.isValid(address, device));
        EXPECT_EQ(images.read(address, device), 0u);
    }
    // An address must not wrap onto register 0.
    EXPECT_FALSE(images.isMarked(0, 0));
    EXPECT_FALSE(images.isValid(0, 0));
}

TEST(ModbusVariablesManagerInt16, Reads32BitValuesInBothWordOrders) {
    ModbusVariablesManagerInt16 images;
    images.store(10, 1, 0x1234);
    images.store(11, 1, 0xABCD);
    EXPECT_EQ(images.read32(10, 1, false), 0x1234ABCDu);
    EXPECT_EQ(images.read32(10, 1, true), 0xABCD1234u);
    images.store(65535, 1, 0x1111);
    EXPECT_EQ(images.read32(65535, 1, false), 0u);  // n + 1 would pass the last register
}

TEST(ModbusVariablesManagerInt16, ClearsValidityByBitAddressDeviceAndAll) {
    ModbusVariablesManagerInt16 images;
    for (int r = 0; r < 4; ++r) {
        images.mark(r, 3);
        images.store(r, 3, 100 + r);
    }
    images.store(0, 4, 9);

    images.clearValidBit(0x25, 3);  // bit 5 of register 2
    EXPECT_FALSE(images.isValid(2, 3));
    EXPECT_TRUE(images.isValid(1, 3));
    EXPECT_EQ(images.read(2, 3), 102u);  // the value stays, only its validity goes

    images.clearDeviceValidity(3);
    EXPECT_FALSE(images.isValid(1, 3));
    EXPECT_TRUE(images.isMarked(1, 3));
    EXPECT_TRUE(images.isValid(0, 4));

    const ModbusVariablesInt16* kept = images.image(3);
    images.clearAll();
    EXPECT_EQ(images.image(3), kept);  // memory is kept for the next registration
    EXPECT_FALSE(images.inUse(3));
    EXPECT_FALSE(images.isMarked(1, 3));
    EXPECT_FALSE(images.isValid(0, 4));
    EXPECT_EQ(images.read(1, 3), 0u);
}

TEST(ModbusVariablesManagerInt16, AnswersStoredWhileAnotherThreadReads) {
    ModbusVariablesManagerInt16 images;
    std::thread writer([&] {
        for (int r = 0; r < 65536; r += 7)
            images.store(r, r & 0xFF, static_cast<std::uint32_t>(r));
    });
    // A reader that sees the valid flag must see the value stored before it.
    for (int pass = 0; pass < 4; ++pass)
        for (int r = 0; r < 65536; r += 7)
            if (images.isValid(r, r & 0xFF)) {
                ASSERT_EQ(images.read(r, r & 0xFF), static_cast<std::uint32_t>(r));
            }
    writer.join();
    EXPECT_EQ(images.read(65534, 65534 & 0xFF), 65534u);
}

TEST(ModbusVariablesManagerBoolean, FullByteImagesMarkAndStoreWholeBytes) {
    ModbusVariablesManagerBoolean coils;
    coils.mark(13, 1, true);
    for (int bit = 8; bit < 16; ++bit)
        EXPECT_TRUE(coils.isMarked(bit, 1)) << bit;
    EXPECT_FALSE(coils.isMarked(7, 1));
    EXPECT_TRUE(coils.isMarkedByte(1, 1));

    coils.storeBits(8, 1, 0xFF, 5);  // fewer than eight bits: dropped
    EXPECT_FALSE(coils.isValid(8, 1));
    coils.storeByte(13, 1, 0xA5);  // the byte that holds coil 13
    for (int bit = 8; bit < 16; ++bit) {
        EXPECT_TRUE(coils.isValid(bit, 1));
        EXPECT_EQ(coils.value(bit, 1), ((0xA5 >> (bit - 8)) & 1) != 0) << bit;
    }
    // The kind chosen at the first mark stays.
    coils.mark(40, 1, false);
    EXPECT_TRUE(coils.isMarked(47, 1));
}

TEST(ModbusVariablesManagerBoolean, BitImagesMarkAndStoreSingleBits) {
    ModbusVariablesManagerBoolean inputs;
    EXPECT_EQ(inputs.image(2), nullptr);
    inputs.mark(13, 2, false);
    EXPECT_TRUE(inputs.isMarked(13, 2));
    EXPECT_FALSE(inputs.isMarked(12, 2));
    EXPECT_TRUE(inputs.isMarkedByte(1, 2));
    EXPECT_FALSE(inputs.isMarkedByte(0, 2));

    inputs.storeBits(13, 2, 0b101, 3);
    EXPECT_TRUE(inputs.value(13, 2));
    EXPECT_FALSE(inputs.value(14, 2));
    EXPECT_TRUE(inputs.value(15, 2));
    EXPECT_TRUE(inputs.isValid(15, 2));
    EXPECT_FALSE(inputs.isValid(16, 2));
    inputs.storeBits(65534, 2, 0xFF, 8);  // must stop at the last input
    EXPECT_TRUE(inputs.value(65535, 2));

    inputs.clearValid(13, 2);
    EXPECT_FALSE(inputs.isValid(13, 2));
    inputs.setValue(20, 2, true);
    EXPECT_TRUE(inputs.isValid(20, 2));
    inputs.clearDeviceValidity(2);
    EXPECT_FALSE(inputs.isValid(20, 2));

    inputs.clearAll();
    EXPECT_FALSE(inputs.inUse(2));
    EXPECT_FALSE(inputs.isMarked(13, 2));
    EXPECT_FALSE(inputs.value(15, 2));
    inputs.setValue(3, 9, true);  // never marked: nothing to keep it in
    EXPECT_FALSE(inputs.isValid(3, 9));
}
