#include "plcvar/server/PlcProtocolDriverFactory.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/server/CommParam.h"
#include "plcvar/server/PlcProtocolDriverBase.h"

// Driver headers go here, one line per driver.

std::unique_ptr<PlcProtocolDriverBase> PlcProtocolDriverFactory::create(const CommParam& params)
{
    switch (params.protocol) {
    // One case per protocol code that has a driver, e.g.
    //   case PLC_PROTOCOL_MODBUS_TCP_CLASS0:
    //       return std::make_unique<PlcProtocolDriverModbusTCP>(params.slaveID, params.useWordSwap != 0);
    default:
        // None, RREX, Fetch/Write, SattBus COMLI, the Class 2 codes and unknown codes.
        return nullptr;
    }
}
