/*
 * Stands in for the PLC server so that variable access and the channel writer can run without
 * hardware. The behaviour of a mocked method comes from the test: ON_CALL or EXPECT_CALL picks the
 * answer and fills the output pointer, since gMock's default returns 0, which is S_OK, and leaves
 * the pointer's target untouched. An outcome can thus travel on two paths, the HRESULT and an
 * output argument, and a test may answer S_OK while reporting a refused write. Wrapping the class
 * in NiceMock or StrictMock decides whether a call nobody set up passes quietly or fails the test.
 */
#pragma once
// A mock of the server interface for the object base's tests; the three methods with more
// arguments than the mock macros take answer S_OK and are never looked at.
#include "plcvar/interface/IDatabaseServer.h"

#include <gmock/gmock.h>

// Tests match arguments by position, and SetArgPointee counts from 0, so adding or moving a
// parameter shifts the indexes used in their actions. The override specifier makes a signature
// that drifts from the interface fail to compile instead of silently adding a second method.
class MockDatabaseServer : public IDatabaseServer {
public:
    MOCK_METHOD(HRESULT, QueryInterface, (REFIID riid, void** ppvObject), (override));
    // Nothing is counted by default: AddRef and Release both answer 0 and delete nothing, so the
    // mock lives exactly as long as the test's variable.
    MOCK_METHOD(ULONG, AddRef, (), (override));
    MOCK_METHOD(ULONG, Release, (), (override));
    MOCK_METHOD(HRESULT, createDB, (), (override));
    MOCK_METHOD(HRESULT, setupComm, (BYTE loadDefaults), (override));
    MOCK_METHOD(HRESULT, finalShutDown, (), (override));
    MOCK_METHOD(HRESULT, readBoolean, (INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID, BYTE* value), (override));
    // The device ID is argument 3 and the output is argument 4, hence SetArgPointee<4> when a test
    // supplies the register's value.
    MOCK_METHOD(HRESULT, readRegister, (INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID, INT* value), (override));
    MOCK_METHOD(HRESULT, readDoubleRegister, (INT variableArea, INT datablockNumber, INT address, INT deviceID, INT* value), (override));
    MOCK_METHOD(HRESULT, readString, (INT variableArea, INT datablockNumber, INT address, INT maxLength, INT charSet, INT deviceID, CHAR* lpszString), (override));
    MOCK_METHOD(HRESULT, hasValidPolledBoolean, (INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID, CHAR* isValid), (override));
    MOCK_METHOD(HRESULT, hasValidPolledInt16, (INT variableArea, INT datablockNumber, INT address, INT deviceID, CHAR* isValid), (override));
    MOCK_METHOD(HRESULT, pollAddBooleanVariable, (INT variabelArea, INT datablockNumber, INT bitAddress, INT deviceID), (override));
    MOCK_METHOD(HRESULT, pollAddDoubleIntegerVariable, (INT mVariableArea, INT mDatablockNumber, INT address, INT deviceID), (override));
    MOCK_METHOD(HRESULT, pollAddIntegerVariable, (INT variableArea, INT datablockNumber, INT address, INT deviceID), (override));
    MOCK_METHOD(HRESULT, pollAddStringVariable, (INT variableArea, INT datablockNumber, INT address, INT maxLength, INT deviceID), (override));
    MOCK_METHOD(HRESULT, pollStart, (), (override));
    // The state comes before the device ID, at 3 and 4, and writeResult is argument 5; 0 there
    // means the write failed even when S_OK is returned.
    MOCK_METHOD(HRESULT, writeBoolean, (INT variableArea, INT datablockNumber, INT bitAddress, INT state, INT deviceID, BYTE* writeResult), (override));
    MOCK_METHOD(HRESULT, writeInt16, (INT variableArea, INT datablockNumber, INT address, INT value, INT deviceID, BYTE* writeResult), (override));
    // As a plain override this is invisible to gMock: a StrictMock accepts the call, and no
    // expectation can be set on it.
    HRESULT nySetupComm(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT, INT) override { return S_OK; }
    MOCK_METHOD(HRESULT, start, (), (override));
    MOCK_METHOD(HRESULT, clearValidPolledBoolean, (INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID), (override));
    MOCK_METHOD(HRESULT, setPollInterval, (INT pollInterval), (override));
    MOCK_METHOD(HRESULT, pollStop, (), (override));
    MOCK_METHOD(HRESULT, pollClearList, (), (override));
    MOCK_METHOD(HRESULT, writeInt32, (INT variableArea, INT datablockNumber, INT address, INT value, INT deviceID, BYTE* writeResult), (override));
    MOCK_METHOD(HRESULT, writeFloat, (INT variableArea, INT datablockNumber, INT address, FLOAT value, INT deviceID, BYTE* writeResult), (override));
    HRESULT nyNySetupComm(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT, INT, INT, INT) override { return S_OK; }
    MOCK_METHOD(HRESULT, isSwitchingPLC, (BYTE* result), (override));
    // There is no device ID here, unlike in writeInt16, so writeResult is argument 4 and not 5.
    MOCK_METHOD(HRESULT, writeByte, (INT variableArea, INT datablockNumber, INT address, INT value, BYTE* writeResult), (override));
    MOCK_METHOD(HRESULT, pollAddByteVariable, (INT variableArea, INT datablockNumber, INT bitAddress), (override));
    MOCK_METHOD(HRESULT, hasValidPolledByte, (INT variableArea, INT datablockNumber, INT address, CHAR* isValid), (override));
    MOCK_METHOD(HRESULT, hasValidPolledInt32, (INT variableArea, INT datablockNumber, INT address, INT deviceID, CHAR* isValid), (override));
    MOCK_METHOD(HRESULT, readByte, (INT variableArea, INT datablockNumber, INT bitAddress, INT* value), (override));
    // The caller owns the text buffer; an action that fills it must stay within bufSize,
    // terminator included.
    MOCK_METHOD(HRESULT, getVariableDesignation, (INT variableArea, INT datablockNumber, INT size, INT address, INT deviceID, CHAR* lpszDesignation, INT bufSize), (override));
    MOCK_METHOD(HRESULT, setModbusMaxBlockSize, (INT value), (override));
    MOCK_METHOD(HRESULT, setModbusOptimizerState, (INT state), (override));
    MOCK_METHOD(HRESULT, pollAddBooleanVariableRegisterOffset, (INT variabelArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID), (override));
    MOCK_METHOD(HRESULT, hasValidPolledBooleanRegisterOffset, (INT variableArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID, CHAR* isValid), (override));
    // The offset sits before the device ID and moves it to argument 4 and the output to argument
    // 5.
    MOCK_METHOD(HRESULT, readBooleanRegisterOffset, (INT variableArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID, BYTE* value), (override));
    MOCK_METHOD(HRESULT, setEnableFC06State, (INT state), (override));
    HRESULT checkConnection_2023q1(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT, INT, INT, INT, void*, void*, INT, HWND) override { return S_OK; }
    MOCK_METHOD(HRESULT, isReadyToRegisterPolling, (CHAR* result), (override));
    MOCK_METHOD(HRESULT, stop, (), (override));
    MOCK_METHOD(HRESULT, requestFinalShutdownComm, (), (override));
    MOCK_METHOD(HRESULT, completeFinalShutdownComm, (), (override));
    MOCK_METHOD(HRESULT, setAlwaysReadFullBytes, (INT state), (override));
    MOCK_METHOD(HRESULT, setDisconnectOnRxTimeout, (INT state), (override));
    MOCK_METHOD(HRESULT, getLastErrorForWrite, (CHAR* lpszErrorMessage, INT size), (override));
};
