// Every driver operation with every address, length, datablock and device a caller can pass:
// nothing may compute past the range of an int or index outside an image (the sanitizer build
// stops at the first such step). Writes are placed after shutdown, so none waits for a
// communication thread.
#include "plcvar/drivers/comli/PlcProtocolDriverCOMLI.h"
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusRTUClass1.h"
#include "plcvar/drivers/s7/PlcProtocolDriverSiemensS7CommunicationIsoOnTCP.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The values sit on both sides of limits where arithmetic can go wrong. INT_MAX - 2 to INT_MAX
// leave almost no room for adding a width or length, the INT_MIN pair does the same for
// subtraction and negation, 0xFBFF and 0xFC00 straddle the start of the driver's own registers,
// and 0xFFFF and 0x10000 the end of a 16 bit address.
const int extremes[] = {INT_MIN, INT_MIN + 1, -65536, -1, 0, 1, 0xEFFF, 0xFBFF, 0xFC00, 0xFFFF,
                        0x10000, 0xFFFFF, INT_MAX - 2, INT_MAX - 1, INT_MAX};

// Nearly all results are thrown away, because a call passes here simply by returning without a
// sanitizer stop; whether it accepts or refuses the address does not matter.
void exercise(PlcProtocolDriverBase& d)
{
    d.requestShutdown();
    // Eighteen areas, starting at -1 so that a negative index is tried too, times 15 addresses and
    // 6 other values make 1620 rounds for each driver.
    for (int area = -1; area <= 16; ++area)
        for (int a : extremes)
            for (int other : {INT_MIN, -1, 0, 255, 256, INT_MAX}) {
                char text[256];
                d.pollAddInt16(area, other, a, other);
                d.pollAddInt32(area, other, a, other);
                d.pollAddBoolean(area, other, a, other);
                d.pollAddByte(area, other, a);
                d.pollAddString(area, other, a, other, other);
                d.pollAddBooleanRegisterOffset(area, other, a, other, other);
                // The same call with the two arguments swapped, so that the extreme value lands
                // once in each of the two positions that are combined into one address.
                d.pollAddBooleanRegisterOffset(area, other, other, a, other);
                (void)d.hasValidPolledInt16(area, other, a, other);
                (void)d.hasValidPolledInt32(area, other, a, other);
                (void)d.hasValidPolledBoolean(area, other, a, other);
                (void)d.hasValidPolledByte(area, other, a);
                (void)d.hasValidPolledString(area, other, a, other, other);
                (void)d.hasValidPolledBooleanRegisterOffset(area, other, a, other, other);
                (void)d.hasValidPolledBooleanRegisterOffset(area, other, other, a, other);
                (void)d.readInt16(area, other, a, other);
                (void)d.readInt32(area, other, a, other);
                (void)d.readBoolean(area, other, a, other);
                (void)d.readByte(area, other, a);
                (void)d.readBooleanRegisterOffset(area, other, a, other, other);
                (void)d.readBooleanRegisterOffset(area, other, other, a, other);
                // The one result that is checked: whatever length is asked for, even INT_MAX, the
                // string may not exceed 255 characters.
                EXPECT_LE(d.readString(area, other, a, other, 0, other).size(), 255u);
                (void)d.getVariableDesignation(area, other, 16, a, other);
                d.clearValidPolledBoolean(area, other, a, other);
                (void)d.writeInt16(area, other, a, other, other);
                (void)d.writeInt32(area, other, a, other, other);
                (void)d.writeFloat(area, other, a, 1.5f, other);
                (void)d.writeBoolean(area, other, a, 1, other);
                (void)d.writeByte(area, other, a, other);
                (void)d.writeLifeBitWord(area, other, a, other, other);
                d.getLastWriteError(text, sizeof text);
            }
    // Called last, so that it has to cope with everything the loops tried to register.
    d.pollStart();
}

} // namespace

TEST(DriverAddressRange, EveryOperationOfEveryDriverStaysInRange)
{
    // Factories instead of finished objects, so that each driver is built just before its turn and
    // none starts with what another one registered.
    const std::vector<std::function<std::unique_ptr<PlcProtocolDriverBase>()>> drivers = {
        [] { return std::make_unique<PlcProtocolDriverModbusTCP>(1, false); },
        [] { return std::make_unique<PlcProtocolDriverModbusTCPClass1>(1, true, true); },
        [] { return std::make_unique<PlcProtocolDriverModbusRTUClass1>(1, false, true); },
        [] { return std::make_unique<PlcProtocolDriverCOMLI>(1); },
        [] { return std::make_unique<PlcProtocolDriverSiemensS7CommunicationIsoOnTCP>(1, 0, 2); },
    };
    for (const auto& make : drivers) {
        auto driver = make();
        // exercise() does not know which driver it was given; the trace adds the name to a failure
        // reported from inside it.
        SCOPED_TRACE(driver->protocolName());
        exercise(*driver);
    }
}
