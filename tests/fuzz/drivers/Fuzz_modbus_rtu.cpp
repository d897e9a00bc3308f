// Answers on a Modbus RTU line, any bytes: framing by length and CRC, several devices.
#include "DriverFuzzRun.h"
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusRTUClass1.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The last entry has size 0 and is therefore polled as a string of length 9.
    static const DriverFuzzVariable variables[] = {
        {PLC_AREA_REGISTER, 0, 2, 16},       {PLC_AREA_REGISTER, 0, 100, 32},
        {PLC_AREA_INPUT, 0, 17, 1},          {PLC_AREA_OUTPUT, 0, 3, 1},
        {PLC_AREA_ANALOG_INPUT, 0, 8, 16},   {PLC_AREA_REGISTER, 0, 50, 0, 9},
    };
    // Byte 1 is used before runDriverFuzz() tests the size, hence the size check in front; shorter
    // input leaves both options off. The bits are independent: 6 sets both.
    PlcProtocolDriverModbusRTUClass1 driver(1, false, size > 1 && (data[1] & 2));
    if (size > 1 && (data[1] & 4))
        driver.setDisconnectOnRxTimeout(0);
    return runDriverFuzz(driver, variables, std::size(variables), data, size);
}
