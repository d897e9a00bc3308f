// Variable access of the object base: the Const and Objects areas, the server calls with the
// device ID override, and the write error text.
#include "TTestObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgPointee;

// Implements the whole IDatabaseServer interface, so that it can be instantiated. An output such
// as value or writeResult is a pointer argument that a test fills with SetArgPointee, while the
// HRESULT is returned apart from it.
class MockDatabaseServer : public IDatabaseServer {
public:
    MOCK_METHOD(HRESULT, QueryInterface, (REFIID riid, void** ppvObject), (override));
    MOCK_METHOD(ULONG, AddRef, (), (override));
    MOCK_METHOD(ULONG, Release, (), (override));
    // Methods with more arguments than the mock macros take are never called here.
    MOCK_METHOD(HRESULT, createDB, (), (override));
    MOCK_METHOD(HRESULT, setupComm, (BYTE loadDefaults), (override));
    MOCK_METHOD(HRESULT, finalShutDown, (), (override));
    MOCK_METHOD(HRESULT, readBoolean, (INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID, BYTE* value), (override));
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
    MOCK_METHOD(HRESULT, writeBoolean, (INT variableArea, INT datablockNumber, INT bitAddress, INT state, INT deviceID, BYTE* writeResult), (override));
    MOCK_METHOD(HRESULT, writeInt16, (INT variableArea, INT datablockNumber, INT address, INT value, INT deviceID, BYTE* writeResult), (override));
    // A plain override is invisible to StrictMock: a call here returns S_OK and fails nothing,
    // unlike an unexpected call to a mocked method.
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
    // The byte calls take no deviceID, so an expectation on writeByte or readByte has one argument
    // fewer than its 16-bit counterpart.
    MOCK_METHOD(HRESULT, writeByte, (INT variableArea, INT datablockNumber, INT address, INT value, BYTE* writeResult), (override));
    MOCK_METHOD(HRESULT, pollAddByteVariable, (INT variableArea, INT datablockNumber, INT bitAddress), (override));
    MOCK_METHOD(HRESULT, hasValidPolledByte, (INT variableArea, INT datablockNumber, INT address, CHAR* isValid), (override));
    MOCK_METHOD(HRESULT, hasValidPolledInt32, (INT variableArea, INT datablockNumber, INT address, INT deviceID, CHAR* isValid), (override));
    MOCK_METHOD(HRESULT, readByte, (INT variableArea, INT datablockNumber, INT bitAddress, INT* value), (override));
    MOCK_METHOD(HRESULT, getVariableDesignation, (INT variableArea, INT datablockNumber, INT size, INT address, INT deviceID, CHAR* lpszDesignation, INT bufSize), (override));
    MOCK_METHOD(HRESULT, setModbusMaxBlockSize, (INT value), (override));
    MOCK_METHOD(HRESULT, setModbusOptimizerState, (INT state), (override));
    MOCK_METHOD(HRESULT, pollAddBooleanVariableRegisterOffset, (INT variabelArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID), (override));
    MOCK_METHOD(HRESULT, hasValidPolledBooleanRegisterOffset, (INT variableArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID, CHAR* isValid), (override));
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

// Two objects on one page: object issues the accesses and other holds the values they reach. No
// server is registered here, so each test decides which channel gets one.
class VariableAccessTest : public ::testing::Test {
protected:
    VariableAccessTest()
    {
        object = new TTestObject(&page, "reader", 0, 0, 10, 10);
        other = new TTestObject(&page, "source", 20, 0, 10, 10);
        // The Objects area addresses an object by this number, passed where a PLC access passes
        // the datablock number; the address then selects a key in its maps.
        other->setNumericId(42);
        other->registers[3] = 1234;
        other->booleans[1] = 1;
        object->setChannel(2);
        // The script overrides the device ID: the expectations below want 9 as deviceID.
        object->setScript("$deviceID=\"9\";");
    }

    // Declared first and therefore destroyed last, after the server and the interaction.
    TPanelPage page{nullptr};
    TTestObject* object;
    TTestObject* other;
    ::testing::StrictMock<MockDatabaseServer> server;
    // Handed to nobody: its existence during the test is enough for message boxes to be recorded
    // in it.
    TScriptedInteraction interaction;
};

TEST_F(VariableAccessTest, ConstAndObjectsAreasNeedNoServer)
{
    // A Const read gives back the address itself, so 777 is both the operand and the result.
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_CONST, 0, 777), 777);
    // 42 finds other and 3 is the key in its registers, hence 1234. Key 4 was never set and gives
    // 0, the same answer as for an object that does not exist.
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_OBJECTS, 42, 3), 1234);
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_OBJECTS, 42, 4), 0);
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_OBJECTS, 43, 3), 0);  // no such object
    EXPECT_EQ(object->readBooleanFromObject(42, 1), 1);
    EXPECT_EQ(object->readBooleanFromObject(41, 1), 0);

    // The write ends in writeValueFromObject of other, which stores 55 under key 8 and returns 1.
    // With no object numbered 40 the result is 0.
    EXPECT_EQ(object->writeRegister(55, PLC_AREA_OBJECTS, 42, 8), 1);
    EXPECT_EQ(other->registers[8], 55);
    EXPECT_EQ(object->writeRegister(55, PLC_AREA_OBJECTS, 40, 8), 0);
}

TEST_F(VariableAccessTest, WithoutServerEverythingAnswersZero)
{
    // The null result is the reason for the zeros that follow: the object looks for a server on
    // channel 2 and none is set.
    EXPECT_EQ(object->serverOfMyChannel(), nullptr);
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_REGISTER, 0, 10), 0);
    EXPECT_EQ(object->readByte(nullptr, PLC_AREA_MEMORY, 0, 10), 0);
    EXPECT_EQ(object->writeRegister(1, PLC_AREA_REGISTER, 0, 10), 0);
    EXPECT_EQ(object->writeByte(1, PLC_AREA_MEMORY, 0, 10), 0);
    // A server of another channel is not the object's.
    page.setServerForChannel(1, &server);
    // The strict mock has no expectations, so the test would fail if the write reached the server
    // of channel 1.
    EXPECT_EQ(object->writeRegister(1, PLC_AREA_REGISTER, 0, 10), 0);
}

TEST_F(VariableAccessTest, ServerCallsCarryTheDeviceIdOverride)
{
    // Writes take no server argument and find it through the object's channel, so it must be
    // registered under 2. The reads get the server passed in.
    page.setServerForChannel(2, &server);
    // Argument 4, counted from zero, is the value pointer. The answer -5 shows that the sign
    // survives the way back.
    EXPECT_CALL(server, readRegister(PLC_AREA_REGISTER, 4, 100, 9, _))
        .WillOnce(DoAll(SetArgPointee<4>(-5), Return(S_OK)));
    EXPECT_EQ(object->readRegister(&server, PLC_AREA_REGISTER, 4, 100), -5);

    // 200 needs the full unsigned byte range: taken as a signed byte it would come back as -56.
    EXPECT_CALL(server, readByte(PLC_AREA_MEMORY, 0, 12, _))
        .WillOnce(DoAll(SetArgPointee<3>(200), Return(S_OK)));
    EXPECT_EQ(object->readByte(&server, PLC_AREA_MEMORY, 0, 12), 200);

    // The two actions are used up in order, one per call. Both return S_OK, so the 1 and then the
    // 0 of writeRegister come from writeResult, not from the HRESULT.
    EXPECT_CALL(server, writeInt16(PLC_AREA_REGISTER, 4, 100, 321, 9, _))
        .WillOnce(DoAll(SetArgPointee<5>(BYTE(1)), Return(S_OK)))
        .WillOnce(DoAll(SetArgPointee<5>(BYTE(0)), Return(S_OK)));
    EXPECT_EQ(object->writeRegister(321, PLC_AREA_REGISTER, 4, 100), 1);
    EXPECT_EQ(object->writeRegister(321, PLC_AREA_REGISTER, 4, 100), 0);

    EXPECT_CALL(server, writeByte(PLC_AREA_MEMORY, 0, 12, 7, _))
        .WillOnce(DoAll(SetArgPointee<4>(BYTE(1)), Return(S_OK)));
    EXPECT_EQ(object->writeByte(7, PLC_AREA_MEMORY, 0, 12), 1);
}

TEST_F(VariableAccessTest, WriteErrorTextIsShownOnce)
{
    // The size 256 is part of the expectation, so a change of the caller's buffer size must be
    // made here too. The lambda fills the buffer because the text is an output argument.
    EXPECT_CALL(server, getLastErrorForWrite(_, 256)).WillOnce([](CHAR* text, INT) {
        std::strcpy(text, "Timeout");
        return S_OK;
    });
    object->showWriteError(&server);
    const auto messages = interaction.messages();
    // ASSERT stops the test before messages[0] is read from an empty list.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Timeout");
    EXPECT_EQ(messages[0].caption, "HMI Korvo Studio");
    EXPECT_EQ(messages[0].style, unsigned(MB_OK | MB_ICONSTOP));
}

}  // namespace
