/*
 * Resets a channel's parameters and answers questions about connection and protocol codes, using
 * the code directly as an index into the name tables.
 */
#include "studio/document/TCommParams.h"

#include "plcvar/interface/IDatabaseServer.h"

#include <array>

namespace {

constexpr std::array<const char*, TCommParams::connectionTypeCount> connectionTypeNames = {
    "", "Bluetooth", "TCP/IP", "UDP/IP", "Serial port"};

constexpr std::array<const char*, TCommParams::protocolCount> protocolNames = {
    "",
    "COMLI",
    "RREX (Deprecated)",
    "Siemens Fetch/Write",
    "Modbus/TCP [class 0]",
    "SattBus COMLI",
    "Modbus/TCP class 1",
    "Modbus RTU class 1",
    "Siemens S7 (ISO on TCP)",
    "Modbus/TCP class 2",
    "Modbus RTU class 2"};

}  // namespace

void TCommParams::setDefaults()
{
    *this = TCommParams();
}

const char* TCommParams::connectionTypeName(int code)
{
    // The range test comes before the indexing, so a negative or too large code never reads
    // outside the table.
    return code >= 0 && code < connectionTypeCount ? connectionTypeNames[code] : "";
}

const char* TCommParams::protocolName(int code)
{
    return code >= 0 && code < protocolCount ? protocolNames[code] : "";
}

bool TCommParams::isModbusProtocol(int code)
{
    // The codes are compared one by one because other protocols lie between the Modbus entries, as
    // the name table shows.
    return code == PLC_PROTOCOL_MODBUS_TCP_CLASS0 || code == PLC_PROTOCOL_MODBUS_TCP_CLASS1 ||
           code == PLC_PROTOCOL_MODBUS_RTU_CLASS1 || code == PLC_PROTOCOL_MODBUS_TCP_CLASS2 ||
           code == PLC_PROTOCOL_MODBUS_RTU_CLASS2;
}
