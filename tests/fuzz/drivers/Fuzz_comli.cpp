// Answers of a COMLI slave, any bytes: STX framing, acknowledges, data answers, long transfers.
#include "DriverFuzzRun.h"
#include "plcvar/drivers/comli/PlcProtocolDriverCOMLI.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DriverFuzzVariable variables[] = {
        {PLC_AREA_REGISTER, 0, 3, 16},  {PLC_AREA_REGISTER, 0, 40, 32},
        {PLC_AREA_MEMORY, 0, 17, 1},    {PLC_AREA_MEMORY, 0, 200, 16},
        {PLC_AREA_REGISTER, 0, 3071, 32}, {PLC_AREA_DEFAULT, 0, 16383, 1},
    };
    PlcProtocolDriverCOMLI driver(1);
    return runDriverFuzz(driver, variables, std::size(variables), data, size);
}
