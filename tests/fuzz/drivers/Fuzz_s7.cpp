// Answers of an S7 peer over ISO-on-TCP, any bytes: TPKT and COTP framing, connection confirm,
// setup answer, read data and write acknowledgements.
#include "DriverFuzzRun.h"
#include "plcvar/drivers/s7/PlcProtocolDriverSiemensS7CommunicationIsoOnTCP.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <iterator>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const DriverFuzzVariable variables[] = {
        {PLC_AREA_DATABLOCK, 1, 2, 16}, {PLC_AREA_DATABLOCK, 1, 10, 32},
        {PLC_AREA_MEMORY, 0, 9, 1},     {PLC_AREA_INPUT, 0, 3, 8},
        {PLC_AREA_COUNTERS, 0, 2, 16},  {PLC_AREA_DATABLOCK, 1, 20, 0, 12},
        {PLC_AREA_TIMERS, 0, 1, 16},
    };
    PlcProtocolDriverSiemensS7CommunicationIsoOnTCP driver(1, 0, 2);
    return runDriverFuzz(driver, variables, std::size(variables), data, size);
}
