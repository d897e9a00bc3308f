// Answers of a Modbus/TCP class 1 peer, any bytes: the MBAP framing, every function's answer
// and exception, and the 32-bit register option.
#include "DriverFuzzRun.h"
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusTCPClass1.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DriverFuzzVariable variables[] = {
        {PLC_AREA_REGISTER, 0, 4, 16},       {PLC_AREA_REGISTER, 0, 600, 32},
        {PLC_AREA_REGISTER, 0, 700, 0, 20},  {PLC_AREA_INPUT, 0, 9, 1},
        {PLC_AREA_OUTPUT, 0, 40, 1},         {PLC_AREA_ANALOG_INPUT, 0, 3, 16},
        {PLC_AREA_REGISTER, 0, 65535, 32},   {PLC_AREA_REGISTER, 0, 2147483647, 32},
    };
    PlcProtocolDriverModbusTCPClass1 driver(1, size > 1 && (data[1] & 1), size > 1 && (data[1] & 2));
    return runDriverFuzz(driver, variables, std::size(variables), data, size);
}
