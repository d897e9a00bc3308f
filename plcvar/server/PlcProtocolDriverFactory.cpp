/*
 * Turns the protocol code of a CommParam into a new driver that the caller owns. A creator
 * installed through setCreator takes precedence over the switch, and a single mutex covers both
 * its use and its replacement, because set-up and the installing code may run on different
 * threads.
 */
#include "plcvar/server/PlcProtocolDriverFactory.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/server/CommParam.h"
#include "plcvar/server/PlcProtocolDriverBase.h"

#include <mutex>

// Driver headers go here, one line per driver.
#include "plcvar/drivers/comli/PlcProtocolDriverCOMLI.h"
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusRTUClass1.h"
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusTCP.h"
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusTCPClass1.h"
#include "plcvar/drivers/s7/PlcProtocolDriverSiemensS7CommunicationIsoOnTCP.h"

namespace {

std::mutex creatorLock;
PlcProtocolDriverFactory::Creator replacement;

} // namespace

std::unique_ptr<PlcProtocolDriverBase> PlcProtocolDriverFactory::create(const CommParam& params)
{
    {
        // The lock stays held while the replacement runs, so setCreator waits for a creation in
        // progress. A replacement must not call create or setCreator itself, as that would lock
        // the same mutex twice.
        std::lock_guard<std::mutex> guard(creatorLock);
        if (replacement)
            return replacement(params);
    }
    switch (params.protocol) {
    // One case per protocol code that has a driver.
    case PLC_PROTOCOL_MODBUS_TCP_CLASS0:
        // The flags are integers, so every non-zero value, 2 as well as 1, becomes true.
        return std::make_unique<PlcProtocolDriverModbusTCP>(params.slaveID, params.useWordSwap != 0);
    case PLC_PROTOCOL_MODBUS_TCP_CLASS1:
        return std::make_unique<PlcProtocolDriverModbusTCPClass1>(
            params.slaveID, params.useWordSwap != 0, params.use32bitReg != 0);
    case PLC_PROTOCOL_MODBUS_RTU_CLASS1:
        return std::make_unique<PlcProtocolDriverModbusRTUClass1>(
            params.slaveID, params.useWordSwap != 0, params.use32bitReg != 0);
    case PLC_PROTOCOL_COMLI:
        return std::make_unique<PlcProtocolDriverCOMLI>(params.slaveID);
    case PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP:
        return std::make_unique<PlcProtocolDriverSiemensS7CommunicationIsoOnTCP>(
            params.S7DefaultDB, params.S7Rack, params.S7Slot);
    // A null driver does not stop the set-up in PlcVarDatabase; its writes then fail with "No
    // protocol driver" once the link is connected.
    default:
        // None, RREX, Fetch/Write, SattBus COMLI, the Class 2 codes and unknown codes.
        return nullptr;
    }
}

void PlcProtocolDriverFactory::setCreator(Creator creator)
{
    std::lock_guard<std::mutex> guard(creatorLock);
    replacement = std::move(creator);
}
