#pragma once
// One record of a Modbus driver's request table: record 0 is the write request, records 1 to 256
// the poll plan. A writer fills the fields before it raises pending, so the communication thread
// sees them whole; plan records are touched by the communication thread only.
#include "plcvar/server/CommunicationAreaBase.h"
#include "plcvar/server/ModbusVariablesPlanBuilder.h"

#include <cstdint>

class CommunicationAreaModbus : public CommunicationAreaBase {
public:
    using Type = ModbusVariablesPlanBuilder::Type;

    bool enabled = false;
    Type type = ModbusVariablesPlanBuilder::holdingRegisters;
    int firstAddress = 0;
    int lastAddress = 0;
    // Registers (1 or 2) or coils (1) to write.
    int count = 0;
    int writeAddress = 0;
    // Register values high half first; a coil write holds 255 (on) or 0 (off).
    int writeValue = 0;
    int device = 0;
    // A bit block read and stored as whole bytes.
    bool wholeBytes = false;
    // A register bit write: the register is read first, inside the same write request, so the
    // other bits go back as the PLC holds them.
    bool bitWrite = false;
    int bitMask = 0;
    bool bitState = false;
    bool wordRead = false;
    std::uint32_t wordAsRead = 0;
};
