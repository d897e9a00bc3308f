/*
 * Fixes the binary contract between the PLC variable server and its COM clients: identities, code
 * numbers and one abstract interface. A client describes its link through a setup call, registers
 * variables for polling, and then asks for validity separately from reading a value, while writes
 * report through a result byte of their own. Codes travel as plain INT, so the enums name the
 * numbers but the compiler does not enforce them in calls.
 */
#pragma once
// The custom interface of the PLC variable server, its identities and the code tables that both
// sides store with the same numbers. The method order is the function table order: do not reorder.
// Every method returns S_OK; results travel in the out-parameters.
#include "platform/ComTypes.h"
#include "platform/WinTypes.h"

// {EE36DB86-2A1C-4E43-AAD9-2FFC98F68E74}
constexpr CLSID CLSID_DatabaseServer = {
    0xee36db86, 0x2a1c, 0x4e43, {0xaa, 0xd9, 0x2f, 0xfc, 0x98, 0xf6, 0x8e, 0x74}};
// {D9CB5F20-2C82-44C5-997B-6337D2EF43DE}
constexpr IID IID_IDatabaseServer = {
    0xd9cb5f20, 0x2c82, 0x44c5, {0x99, 0x7b, 0x63, 0x37, 0xd2, 0xef, 0x43, 0xde}};
// {867E7ADF-4533-4A55-BF59-F34E9D72BE37}
constexpr GUID LIBID_HMIKorvoPlcVarLib = {
    0x867e7adf, 0x4533, 0x4a55, {0xbf, 0x59, 0xf3, 0x4e, 0x9d, 0x72, 0xbe, 0x37}};
// {C2C17B8B-C1A1-47D0-907A-FA741CEF4753}
constexpr GUID APPID_HMIKorvoPlcVar = {
    0xc2c17b8b, 0xc1a1, 0x47d0, {0x90, 0x7a, 0xfa, 0x74, 0x1c, 0xef, 0x47, 0x53}};

// Link (connection type) codes.
enum PlcLinkCode : INT {
    // The numbers are stored on both sides, so an existing code must keep its value; a new link
    // takes an unused number.
    PLC_LINK_NONE = 0,
    PLC_LINK_BLUETOOTH = 1,
    PLC_LINK_TCPIP = 2,
    PLC_LINK_UDPIP = 3,
    PLC_LINK_SERIAL = 4,
};

// Protocol codes.
enum PlcProtocolCode : INT {
    // Families are not contiguous: the Modbus codes are 4, 6, 7, 9 and 10, with SattBus COMLI and
    // S7 in between. Test for single codes, not for a range.
    PLC_PROTOCOL_NONE = 0,
    PLC_PROTOCOL_COMLI = 1,
    PLC_PROTOCOL_RREX = 2,
    PLC_PROTOCOL_SIEMENS_FETCH_WRITE = 3,
    PLC_PROTOCOL_MODBUS_TCP_CLASS0 = 4,
    PLC_PROTOCOL_SATTBUS_COMLI = 5,
    PLC_PROTOCOL_MODBUS_TCP_CLASS1 = 6,
    PLC_PROTOCOL_MODBUS_RTU_CLASS1 = 7,
    PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP = 8,
    PLC_PROTOCOL_MODBUS_TCP_CLASS2 = 9,
    PLC_PROTOCOL_MODBUS_RTU_CLASS2 = 10,
};

// Variable area codes.
enum PlcVariableArea : INT {
    // Datablock, input, memory and output are 1 to 4, but counters and timers sit at 12 and 13, so
    // a range check over the S7 areas would miss those two.
    PLC_AREA_DEFAULT = 0,
    PLC_AREA_DATABLOCK = 1,
    PLC_AREA_INPUT = 2,
    PLC_AREA_MEMORY = 3,
    PLC_AREA_OUTPUT = 4,
    PLC_AREA_REGISTER = 5,
    PLC_AREA_SYSTEM = 6,
    PLC_AREA_LOCAL = 7,
    PLC_AREA_ANALOG_INPUT = 8,
    PLC_AREA_CONST = 9,
    PLC_AREA_OBJECTS = 10,
    PLC_AREA_OTHER = 11,
    PLC_AREA_COUNTERS = 12,
    PLC_AREA_TIMERS = 13,
    // The two spare codes keep 14 and 15 taken, so the table fills 0 to 15 without a gap.
    PLC_AREA_SPARE14 = 14,
    PLC_AREA_SPARE15 = 15,
};

// The registration notice posted to the recorded window; wParam is the channel number.
constexpr UINT WM_PLCVAR_REGISTER_POLLING = WM_USER + 411;

// QueryInterface, AddRef and Release take slots 0 to 2, so createDB is slot 3 and readBoolean slot
// 6. A method inserted before readBoolean would make already built clients call the wrong function
// without any error at compile time. Lifetime goes through Release; the interface declares no
// destructor.
struct IDatabaseServer : IUnknown {
    virtual HRESULT createDB() = 0;
    virtual HRESULT setupComm(BYTE loadDefaults) = 0;
    virtual HRESULT finalShutDown() = 0;
    // The out-parameter carries just the state and has no value for "not polled yet". Ask
    // hasValidPolledBoolean with the same area, datablock, address and device to tell a real 0
    // from a missing one.
    virtual HRESULT readBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID,
                                BYTE* value) = 0;
    virtual HRESULT readRegister(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID,
                                 INT* value) = 0;
    virtual HRESULT readDoubleRegister(INT variableArea, INT datablockNumber, INT address,
                                       INT deviceID, INT* value) = 0;
    // No buffer size is passed beside maxLength, so the caller has to size lpszString from the
    // maxLength it asks for.
    virtual HRESULT readString(INT variableArea, INT datablockNumber, INT address, INT maxLength,
                               INT charSet, INT deviceID, CHAR* lpszString) = 0;
    // Validity comes back through CHAR*, while the Boolean value itself uses BYTE*; both are one
    // byte wide, but the pointer types do not convert implicitly.
    virtual HRESULT hasValidPolledBoolean(INT variableArea, INT datablockNumber, INT bitAddress,
                                          INT deviceID, CHAR* isValid) = 0;
    virtual HRESULT hasValidPolledInt16(INT variableArea, INT datablockNumber, INT address,
                                        INT deviceID, CHAR* isValid) = 0;
    // All four arguments are INT, so a swapped pair compiles silently. The order is area,
    // datablock, address, device.
    virtual HRESULT pollAddBooleanVariable(INT variabelArea, INT datablockNumber, INT bitAddress,
                                           INT deviceID) = 0;
    virtual HRESULT pollAddDoubleIntegerVariable(INT mVariableArea, INT mDatablockNumber,
                                                 INT address, INT deviceID) = 0;
    virtual HRESULT pollAddIntegerVariable(INT variableArea, INT datablockNumber, INT address,
                                           INT deviceID) = 0;
    virtual HRESULT pollAddStringVariable(INT variableArea, INT datablockNumber, INT address,
                                          INT maxLength, INT deviceID) = 0;
    virtual HRESULT pollStart() = 0;
    // S_OK says that the call was carried out, not that the PLC took the value; the outcome of the
    // write is in writeResult, which callers must check.
    virtual HRESULT writeBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT state,
                                 INT deviceID, BYTE* writeResult) = 0;
    virtual HRESULT writeInt16(INT variableArea, INT datablockNumber, INT address, INT value,
                               INT deviceID, BYTE* writeResult) = 0;
    // link and protocol take PlcLinkCode and PlcProtocolCode values: 2 with 8 selects S7
    // ISO-on-TCP over TCP/IP. Swapping them still compiles.
    virtual HRESULT nySetupComm(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC, BYTE useSpp,
                                BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB,
                                BYTE enblLifeBit, CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                                BYTE useWordSwap, INT pollInterval, INT enable) = 0;
    virtual HRESULT start() = 0;
    virtual HRESULT clearValidPolledBoolean(INT variableArea, INT datablockNumber, INT bitAddress,
                                            INT deviceID) = 0;
    virtual HRESULT setPollInterval(INT pollInterval) = 0;
    virtual HRESULT pollStop() = 0;
    virtual HRESULT pollClearList() = 0;
    virtual HRESULT writeInt32(INT variableArea, INT datablockNumber, INT address, INT value,
                               INT deviceID, BYTE* writeResult) = 0;
    virtual HRESULT writeFloat(INT variableArea, INT datablockNumber, INT address, FLOAT value,
                               INT deviceID, BYTE* writeResult) = 0;
    // Takes the nySetupComm parameters with S7Rack and S7Slot inserted before enable, so enable
    // moves from 15th to 17th place. The S7 ISO-on-TCP driver needs both numbers to form the
    // called TSAP.
    virtual HRESULT nyNySetupComm(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC, BYTE useSpp,
                                  BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB,
                                  BYTE enblLifeBit, CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                                  BYTE useWordSwap, INT pollInterval, INT S7Rack, INT S7Slot,
                                  INT enable) = 0;
    virtual HRESULT isSwitchingPLC(BYTE* result) = 0;
    // The four byte methods (write, poll, validity and read) take no deviceID, unlike their
    // Boolean and integer counterparts.
    virtual HRESULT writeByte(INT variableArea, INT datablockNumber, INT address, INT value,
                              BYTE* writeResult) = 0;
    virtual HRESULT pollAddByteVariable(INT variableArea, INT datablockNumber, INT bitAddress) = 0;
    virtual HRESULT hasValidPolledByte(INT variableArea, INT datablockNumber, INT address,
                                       CHAR* isValid) = 0;
    virtual HRESULT hasValidPolledInt32(INT variableArea, INT datablockNumber, INT address,
                                        INT deviceID, CHAR* isValid) = 0;
    virtual HRESULT readByte(INT variableArea, INT datablockNumber, INT bitAddress, INT* value) = 0;
    // size comes before address here, whereas the read and write methods have the address in third
    // place. bufSize gives the capacity of the caller's buffer.
    virtual HRESULT getVariableDesignation(INT variableArea, INT datablockNumber, INT size,
                                           INT address, INT deviceID, CHAR* lpszDesignation,
                                           INT bufSize) = 0;
    virtual HRESULT setModbusMaxBlockSize(INT value) = 0;
    virtual HRESULT setModbusOptimizerState(INT state) = 0;
    // The three RegisterOffset methods insert offset before deviceID, which moves the device from
    // fourth to fifth place; with both being INT, a wrong order goes unnoticed.
    virtual HRESULT pollAddBooleanVariableRegisterOffset(INT variabelArea, INT datablockNumber,
                                                         INT bitAddress, INT offset,
                                                         INT deviceID) = 0;
    virtual HRESULT hasValidPolledBooleanRegisterOffset(INT variableArea, INT datablockNumber,
                                                        INT bitAddress, INT offset, INT deviceID,
                                                        CHAR* isValid) = 0;
    virtual HRESULT readBooleanRegisterOffset(INT variableArea, INT datablockNumber, INT bitAddress,
                                              INT offset, INT deviceID, BYTE* value) = 0;
    virtual HRESULT setEnableFC06State(INT state) = 0;
    // Extends the nyNySetupComm parameters by two raw pointers, a channel and a window. A pointer
    // has meaning just in the address space it came from, while a window handle can be used from
    // another process on the same desktop.
    virtual HRESULT checkConnection_2023q1(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC,
                                           BYTE useSpp, BYTE keepConnection, INT protocol,
                                           INT slaveID, INT S7DefaultDB, BYTE enblLifeBit,
                                           CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                                           BYTE useWordSwap, INT pollInterval, INT S7Rack,
                                           INT S7Slot, INT enable, void* pFuncRegisterPolling,
                                           void* pViretonFrame, INT channel, HWND hwnd) = 0;
    virtual HRESULT isReadyToRegisterPolling(CHAR* result) = 0;
    virtual HRESULT stop() = 0;
    virtual HRESULT requestFinalShutdownComm() = 0;
    virtual HRESULT completeFinalShutdownComm() = 0;
    virtual HRESULT setAlwaysReadFullBytes(INT state) = 0;
    virtual HRESULT setDisconnectOnRxTimeout(INT state) = 0;
    // writeResult is a single byte with no room for a reason, so the text is fetched by this
    // separate call into a caller's buffer of the given size. As this is the final slot, a method
    // added after it leaves the others in place, but a server built without that method has no
    // such table entry to call.
    virtual HRESULT getLastErrorForWrite(CHAR* lpszErrorMessage, INT size) = 0;
};
