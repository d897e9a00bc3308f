/*
 * Declares the COM object through which a client drives one channel's database. Forwarded calls
 * return S_OK even when there is no database, so the HRESULT says nothing about the outcome of a
 * read or write: results come back through the out-parameters, which a client should preset.
 * createDB has to precede the other forwarded calls, and finalShutDown ends their effect. The
 * reference count governs the life of the object itself.
 */
#pragma once
// The creatable class DatabaseServer: one object per communication channel. Every method forwards
// to the channel's database and returns S_OK; before createDB and after finalShutDown the methods
// do nothing and leave their out-parameters untouched.
#include "plcvar/interface/IDatabaseServer.h"

#include <atomic>
#include <memory>

// A forward declaration is enough for the pointer member and keeps the database's header out of
// files that include this one.
class PlcVarDatabase;

// A method marked override must match IDatabaseServer's parameter types exactly or the compiler
// rejects it; parameter names such as variabelArea may differ. The interface, not the order here,
// fixes the vtable slots that clients call through.
class CDatabaseServer final : public IDatabaseServer {
public:
    // Creates an object and hands out the asked interface (IUnknown or IDatabaseServer) with one
    // reference. Refuses aggregation (CLASS_E_NOAGGREGATION) and a null result (E_POINTER).
    static HRESULT create(IUnknown* outer, REFIID riid, void** ppv);
    // Objects alive in this module, for the module's unload test.
    static long objectCount();

    // By COM's rules a successful query adds a reference that the caller must release, and asking
    // for IUnknown has to yield the same pointer each time.
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override;
    ULONG AddRef() override;
    // COM callers may use the returned count for diagnostics only, and must not touch the pointer
    // after giving up their last reference.
    ULONG Release() override;

    HRESULT createDB() override;
    HRESULT setupComm(BYTE loadDefaults) override;
    HRESULT finalShutDown() override;
    HRESULT readBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID,
                        BYTE* value) override;
    HRESULT readRegister(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID,
                         INT* value) override;
    HRESULT readDoubleRegister(INT variableArea, INT datablockNumber, INT address, INT deviceID,
                               INT* value) override;
    // lpszString comes without a size of its own, so the caller must provide a buffer that fits
    // maxLength.
    HRESULT readString(INT variableArea, INT datablockNumber, INT address, INT maxLength,
                       INT charSet, INT deviceID, CHAR* lpszString) override;
    // The answer is in isValid; the HRESULT is S_OK for a valid and an invalid variable alike.
    HRESULT hasValidPolledBoolean(INT variableArea, INT datablockNumber, INT bitAddress,
                                  INT deviceID, CHAR* isValid) override;
    HRESULT hasValidPolledInt16(INT variableArea, INT datablockNumber, INT address, INT deviceID,
                                CHAR* isValid) override;
    HRESULT pollAddBooleanVariable(INT variabelArea, INT datablockNumber, INT bitAddress,
                                   INT deviceID) override;
    HRESULT pollAddDoubleIntegerVariable(INT mVariableArea, INT mDatablockNumber, INT address,
                                         INT deviceID) override;
    HRESULT pollAddIntegerVariable(INT variableArea, INT datablockNumber, INT address,
                                   INT deviceID) override;
    HRESULT pollAddStringVariable(INT variableArea, INT datablockNumber, INT address, INT maxLength,
                                  INT deviceID) override;
    HRESULT pollStart() override;
    // A client must look at writeResult, since the HRESULT is S_OK whatever became of the write.
    HRESULT writeBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT state,
                         INT deviceID, BYTE* writeResult) override;
    HRESULT writeInt16(INT variableArea, INT datablockNumber, INT address, INT value, INT deviceID,
                       BYTE* writeResult) override;
    // Many neighbouring parameters are INT or BYTE, so swapped arguments still compile. This form
    // takes no rack or slot.
    HRESULT nySetupComm(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC, BYTE useSpp,
                        BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB,
                        BYTE enblLifeBit, CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                        BYTE useWordSwap, INT pollInterval, INT enable) override;
    HRESULT start() override;
    HRESULT clearValidPolledBoolean(INT variableArea, INT datablockNumber, INT bitAddress,
                                    INT deviceID) override;
    HRESULT setPollInterval(INT pollInterval) override;
    HRESULT pollStop() override;
    HRESULT pollClearList() override;
    HRESULT writeInt32(INT variableArea, INT datablockNumber, INT address, INT value, INT deviceID,
                       BYTE* writeResult) override;
    HRESULT writeFloat(INT variableArea, INT datablockNumber, INT address, FLOAT value,
                       INT deviceID, BYTE* writeResult) override;
    // S7Rack and S7Slot come before enable, which moves from the fifteenth argument in nySetupComm
    // to the seventeenth here.
    HRESULT nyNySetupComm(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC, BYTE useSpp,
                          BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB,
                          BYTE enblLifeBit, CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                          BYTE useWordSwap, INT pollInterval, INT S7Rack, INT S7Slot,
                          INT enable) override;
    HRESULT isSwitchingPLC(BYTE* result) override;
    // The byte calls take no deviceID, unlike their boolean and integer counterparts, so a client
    // cannot choose the device through them.
    HRESULT writeByte(INT variableArea, INT datablockNumber, INT address, INT value,
                      BYTE* writeResult) override;
    HRESULT pollAddByteVariable(INT variableArea, INT datablockNumber, INT bitAddress) override;
    HRESULT hasValidPolledByte(INT variableArea, INT datablockNumber, INT address,
                               CHAR* isValid) override;
    HRESULT hasValidPolledInt32(INT variableArea, INT datablockNumber, INT address, INT deviceID,
                                CHAR* isValid) override;
    HRESULT readByte(INT variableArea, INT datablockNumber, INT bitAddress, INT* value) override;
    // bufSize must be the true room in lpszDesignation, because the callee cannot measure a raw
    // buffer.
    HRESULT getVariableDesignation(INT variableArea, INT datablockNumber, INT size, INT address,
                                   INT deviceID, CHAR* lpszDesignation, INT bufSize) override;
    HRESULT setModbusMaxBlockSize(INT value) override;
    HRESULT setModbusOptimizerState(INT state) override;
    // offset travels apart from bitAddress; give the same pair to the matching validity and read
    // calls to address the same variable.
    HRESULT pollAddBooleanVariableRegisterOffset(INT variabelArea, INT datablockNumber,
                                                 INT bitAddress, INT offset, INT deviceID) override;
    HRESULT hasValidPolledBooleanRegisterOffset(INT variableArea, INT datablockNumber,
                                                INT bitAddress, INT offset, INT deviceID,
                                                CHAR* isValid) override;
    HRESULT readBooleanRegisterOffset(INT variableArea, INT datablockNumber, INT bitAddress,
                                      INT offset, INT deviceID, BYTE* value) override;
    HRESULT setEnableFC06State(INT state) override;
    // The parameters up to enable are those of nyNySetupComm in the same order. The two void
    // pointers carry no type, so the compiler cannot notice when they are exchanged.
    HRESULT checkConnection_2023q1(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC, BYTE useSpp,
                                   BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB,
                                   BYTE enblLifeBit, CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                                   BYTE useWordSwap, INT pollInterval, INT S7Rack, INT S7Slot,
                                   INT enable, void* pFuncRegisterPolling, void* pViretonFrame,
                                   INT channel, HWND hwnd) override;
    HRESULT isReadyToRegisterPolling(CHAR* result) override;
    HRESULT stop() override;
    HRESULT requestFinalShutdownComm() override;
    HRESULT completeFinalShutdownComm() override;
    HRESULT setAlwaysReadFullBytes(INT state) override;
    HRESULT setDisconnectOnRxTimeout(INT state) override;
    HRESULT getLastErrorForWrite(CHAR* lpszErrorMessage, INT size) override;

private:
    // With constructor and destructor both private, objects cannot live on the stack or be deleted
    // by a client: they begin and end in the class's own code.
    CDatabaseServer();
    // Has to be defined where PlcVarDatabase is a complete type, because the unique_ptr member
    // deletes the database there.
    ~CDatabaseServer();
    CDatabaseServer(const CDatabaseServer&) = delete;
    CDatabaseServer& operator=(const CDatabaseServer&) = delete;

    // Starts at 0, so the one reference that create hands out has to be added after construction.
    // Atomic, because references may be added and released on different threads.
    std::atomic<ULONG> references{0};
    // Sole owner of the database. It is empty after construction, the state in which forwarded
    // calls do nothing.
    std::unique_ptr<PlcVarDatabase> database;
};
