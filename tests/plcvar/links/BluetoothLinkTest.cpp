/*
 * Tests the Bluetooth link as far as possible without a Bluetooth device: how address text is
 * parsed, and that a link which can not connect stays disconnected through service, reset,
 * disconnect and abort.
 */
#include "plcvar/links/PlcConnectionBluetooth.h"

#include <gtest/gtest.h>

#include <array>

TEST(BluetoothLink, AddressTextGivesSixBytesMostSignificantFirst)
{
    std::uint8_t address[6] = {};
    ASSERT_TRUE(PlcConnectionBluetooth::parseAddress("00:1a:7D:da:71:13", address));
    // The text begins with the most significant byte, but the array is filled in reverse: 13 lands
    // at index 0 and 00 at index 5. Upper and lower case digits are both taken.
    EXPECT_EQ(std::to_array(address), (std::array<std::uint8_t, 6>{0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00}));
    for (const char* bad : {"", "00:1a:7d:da:71", "00:1a:7d:da:71:zz", "001a7dda7113", "00:1a:7d:da:71:13:55",
                            "00:1a:7d:da:71:13x"})
        EXPECT_FALSE(PlcConnectionBluetooth::parseAddress(bad, address)) << bad;
}

TEST(BluetoothLink, WithoutBluetoothItStaysNotConnectedQuietly)
{
    // Build machines refuse Bluetooth sockets; the link keeps retrying without counting anything.
    PlcConnectionBluetooth link("00:1a:7d:da:71:13", true);
    EXPECT_EQ(link.typeName(), "Bluetooth SPP");
    link.requestReset();
    for (int i = 0; i < 20; ++i) {
        link.service();
        link.disconnect();
    }
    EXPECT_FALSE(link.isConnected());
    EXPECT_EQ(link.readByte(), -1);
    EXPECT_EQ(link.readSystemRegister(0xFF00), 0);
    // Twenty disconnect calls count nothing, because no connection existed to be closed.
    EXPECT_EQ(link.readSystemRegister(0xFF05), 0);
    EXPECT_FALSE(link.send("abc", 3));
    EXPECT_FALSE(link.waitForBytes(1, 10));
    link.abort();
    link.service();
    link.service();
    EXPECT_FALSE(link.isConnected());
}

TEST(BluetoothLink, BadAddressNeverConnects)
{
    PlcConnectionBluetooth link("not an address", false);
    for (int i = 0; i < 5; ++i)
        link.service();
    EXPECT_FALSE(link.isConnected());
}
