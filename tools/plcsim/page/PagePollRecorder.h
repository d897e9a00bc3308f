/*
 * Implements the server interface around one list: the pollAdd methods append to requests, which
 * the creator reads when the registration is over. The remaining calls do no communication and
 * keep no state, and nearly all report success with zeroed results, so the registering object
 * carries on. Nothing here empties the list, so one recorder gathers the registrations of all
 * objects it is given to.
 */
#pragma once
// Stands in for a channel's server while an object registers its variables, so that plcsim
// learns exactly what the test run will poll, as the object's own registration says it. It
// answers the protocol register (0xFC01) with the channel's protocol, which some objects ask
// while registering; everything else answers nothing.
#include "plcvar/interface/IDatabaseServer.h"
#include "simulation/SimChannel.h"

#include <vector>

class PagePollRecorder : public IDatabaseServer {
public:
    explicit PagePollRecorder(int protocol) : protocol(protocol) {}

    // Holds the variables as they were registered, not merged into blocks or sorted.
    std::vector<SimChannel::Request> requests;

    // Refuses every interface, and clears the pointer as COM asks for on failure.
    HRESULT QueryInterface(REFIID, void** object) override { *object = nullptr; return E_NOINTERFACE; }
    // The counts are constant and Release never deletes, so the creator owns the recorder and must
    // keep it alive while an object holds a pointer to it. It may therefore live on the stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT pollAddBooleanVariable(INT area, INT datablock, INT bitAddress, INT device) override;
    HRESULT pollAddDoubleIntegerVariable(INT area, INT datablock, INT address, INT device) override;
    HRESULT pollAddIntegerVariable(INT area, INT datablock, INT address, INT device) override;
    HRESULT pollAddStringVariable(INT area, INT datablock, INT address, INT maxLength, INT device) override;
    HRESULT pollAddByteVariable(INT area, INT datablock, INT address) override;
    // Unlike the other registrations, this one can return S_OK without recording: for a negative
    // bit address, for 0xFFFF, or when the resulting register lies outside 0 to 0xFFFF.
    HRESULT pollAddBooleanVariableRegisterOffset(INT area, INT datablock, INT bitAddress, INT offset,
                                                 INT device) override;
    HRESULT readRegister(INT area, INT datablock, INT address, INT device, INT* value) override;

    // The rest of the interface has nothing to record.
    HRESULT createDB() override { return S_OK; }
    HRESULT setupComm(BYTE) override { return S_OK; }
    HRESULT finalShutDown() override { return S_OK; }
    // The pointer is written without a test, here and in the similar methods below, so the caller
    // must pass a valid one.
    HRESULT readBoolean(INT, INT, INT, INT, BYTE* value) override { *value = 0; return S_OK; }
    HRESULT readDoubleRegister(INT, INT, INT, INT, INT* value) override { *value = 0; return S_OK; }
    // Writes just the terminator, so the buffer needs room for one character whatever length was
    // asked for.
    HRESULT readString(INT, INT, INT, INT, INT, INT, CHAR* text) override { *text = 0; return S_OK; }
    // Reports no valid value, as nothing has been polled; the matching methods for the other types
    // do the same.
    HRESULT hasValidPolledBoolean(INT, INT, INT, INT, CHAR* valid) override { *valid = 0; return S_OK; }
    HRESULT hasValidPolledInt16(INT, INT, INT, INT, CHAR* valid) override { *valid = 0; return S_OK; }
    HRESULT pollStart() override { return S_OK; }
    // The value is dropped and no memory changes. The result byte is still set, so the caller does
    // not read an uninitialised one.
    HRESULT writeBoolean(INT, INT, INT, INT, INT, BYTE* result) override { *result = 0; return S_OK; }
    HRESULT writeInt16(INT, INT, INT, INT, INT, BYTE* result) override { *result = 0; return S_OK; }
    HRESULT nySetupComm(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT,
                        INT) override { return S_OK; }
    HRESULT start() override { return S_OK; }
    HRESULT clearValidPolledBoolean(INT, INT, INT, INT) override { return S_OK; }
    HRESULT setPollInterval(INT) override { return S_OK; }
    HRESULT pollStop() override { return S_OK; }
    // Leaves requests as it is: variables registered before this call remain recorded.
    HRESULT pollClearList() override { return S_OK; }
    HRESULT writeInt32(INT, INT, INT, INT, INT, BYTE* result) override { *result = 0; return S_OK; }
    HRESULT writeFloat(INT, INT, INT, FLOAT, INT, BYTE* result) override { *result = 0; return S_OK; }
    HRESULT nyNySetupComm(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT,
                          INT, INT, INT) override { return S_OK; }
    HRESULT isSwitchingPLC(BYTE* result) override { *result = 0; return S_OK; }
    HRESULT writeByte(INT, INT, INT, INT, BYTE* result) override { *result = 0; return S_OK; }
    HRESULT hasValidPolledByte(INT, INT, INT, CHAR* valid) override { *valid = 0; return S_OK; }
    HRESULT hasValidPolledInt32(INT, INT, INT, INT, CHAR* valid) override { *valid = 0; return S_OK; }
    HRESULT readByte(INT, INT, INT, INT* value) override { *value = 0; return S_OK; }
    HRESULT getVariableDesignation(INT, INT, INT, INT, INT, CHAR* text, INT size) override
    {
        // A buffer of size 0 has no room even for the terminator, so it is left untouched.
        if (size > 0)
            *text = 0;
        return S_OK;
    }
    HRESULT setModbusMaxBlockSize(INT) override { return S_OK; }
    HRESULT setModbusOptimizerState(INT) override { return S_OK; }
    HRESULT hasValidPolledBooleanRegisterOffset(INT, INT, INT, INT, INT, CHAR* valid) override
    {
        *valid = 0;
        return S_OK;
    }
    HRESULT readBooleanRegisterOffset(INT, INT, INT, INT, INT, BYTE* value) override { *value = 0; return S_OK; }
    HRESULT setEnableFC06State(INT) override { return S_OK; }
    HRESULT checkConnection_2023q1(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE,
                                   INT, INT, INT, INT, void*, void*, INT, HWND) override { return S_OK; }
    HRESULT isReadyToRegisterPolling(CHAR* result) override { *result = 0; return S_OK; }
    HRESULT stop() override { return S_OK; }
    HRESULT requestFinalShutdownComm() override { return S_OK; }
    HRESULT completeFinalShutdownComm() override { return S_OK; }
    HRESULT setAlwaysReadFullBytes(INT) override { return S_OK; }
    HRESULT setDisconnectOnRxTimeout(INT) override { return S_OK; }
    HRESULT getLastErrorForWrite(CHAR* text, INT size) override
    {
        // The same rule as for the designation: an empty text, and only where it fits.
        if (size > 0)
            *text = 0;
        return S_OK;
    }

private:
    // The length matters for strings alone; the types of fixed size leave it at 0.
    void add(int area, int datablock, int address, SimVariable::Type type, int device, int length = 0);
    // Fixed for the life of the recorder, so a channel with another protocol needs its own.
    const int protocol;
};
