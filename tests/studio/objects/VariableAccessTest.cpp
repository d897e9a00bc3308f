// Variable access of the object base: the Const and Objects areas and the server calls with
// the device ID override.
#include "MockDatabaseServer.h"
#include "TTestObject.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Return;
using ::testing::SetArgPointee;

// Two objects share one page: object reads and writes, other is the target found by its numeric ID
// 42. The server is a StrictMock, so a call that a test did not announce fails it; that is how the
// tests prove that an area is handled without the server.
class VariableAccessTest : public ::testing::Test {
protected:
    VariableAccessTest()
    {
        object = new TTestObject(&page, "reader", 0, 0, 10, 10);
        other = new TTestObject(&page, "source", 20, 0, 10, 10);
        other->setNumericId(42);
        other->registers[3] = 1234;
        other->booleans[1] = 1;
        object->setChannel(2);
        object->setScript("$deviceID=\"9\";");
    }

    TPanelPage page{nullptr};
    TTestObject* object;
    TTestObject* other;
    ::testing::StrictMock<MockDatabaseServer> server;
    TScriptedInteraction interaction;
};

TEST_F(VariableAccessTest, ConstAndObjectsAreasNeedNoServer)
{
    // In the Const area the address is itself the value, so address 777 reads as 777.
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_CONST, 0, 777), 777);
    // In the Objects area the datablock number is the other object's numeric ID and the address
    // its register: 42 and 3 lead to registers[3], which holds 1234.
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_OBJECTS, 42, 3), 1234);
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_OBJECTS, 42, 4), 0);
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_OBJECTS, 43, 3), 0);  // no such object
    EXPECT_EQ(object->readBooleanFromObject(42, 1), 1);
    EXPECT_EQ(object->readBooleanFromObject(41, 1), 0);

    // The value comes first when writing. The answer is 1 when the ID is found, and 0 for ID 40,
    // which no object carries.
    EXPECT_EQ(object->writeRegister(55, PLC_AREA_OBJECTS, 42, 8), 1);
    EXPECT_EQ(other->registers[8], 55);
    EXPECT_EQ(object->writeRegister(55, PLC_AREA_OBJECTS, 40, 8), 0);
}

TEST_F(VariableAccessTest, WithoutServerEverythingAnswersZero)
{
    EXPECT_EQ(object->serverOfMyChannel(), nullptr);
    EXPECT_EQ(object->readRegister(nullptr, PLC_AREA_REGISTER, 0, 10), 0);
    EXPECT_EQ(object->readByte(nullptr, PLC_AREA_MEMORY, 0, 10), 0);
    EXPECT_EQ(object->writeRegister(1, PLC_AREA_REGISTER, 0, 10), 0);
    EXPECT_EQ(object->writeByte(1, PLC_AREA_MEMORY, 0, 10), 0);
    // A server of another channel is not the object's.
    page.setServerForChannel(1, &server);
    // The object is on channel 2, so the server of channel 1 must stay untouched; the StrictMock
    // would report a call.
    EXPECT_EQ(object->writeRegister(1, PLC_AREA_REGISTER, 0, 10), 0);
}

TEST_F(VariableAccessTest, ServerCallsCarryTheDeviceIdOverride)
{
    page.setServerForChannel(2, &server);
    // The 9 comes from the script's $deviceID directive, set in the fixture. The answer -5 shows
    // that the sign of a register is kept.
    EXPECT_CALL(server, readRegister(PLC_AREA_REGISTER, 4, 100, 9, _))
        .WillOnce(DoAll(SetArgPointee<4>(-5), Return(S_OK)));
    EXPECT_EQ(object->readRegister(&server, PLC_AREA_REGISTER, 4, 100), -5);

    // Reading a byte passes no device ID, so the override cannot appear here, and 200 must come
    // back unsigned.
    EXPECT_CALL(server, readByte(PLC_AREA_MEMORY, 0, 12, _))
        .WillOnce(DoAll(SetArgPointee<3>(200), Return(S_OK)));
    EXPECT_EQ(object->readByte(&server, PLC_AREA_MEMORY, 0, 12), 200);

    // The StrictMock needs this permission for the variable's name to be asked; any number of
    // calls will do.
    EXPECT_CALL(server, getVariableDesignation(_, _, _, _, 9, _, 256)).WillRepeatedly(Return(S_OK));
    EXPECT_CALL(server, writeInt16(PLC_AREA_REGISTER, 4, 100, 321, 9, _))
        .WillOnce(DoAll(SetArgPointee<5>(BYTE(1)), Return(S_OK)));
    EXPECT_CALL(server, writeByte(PLC_AREA_MEMORY, 0, 12, 7, _))
        .WillOnce(DoAll(SetArgPointee<4>(BYTE(1)), Return(S_OK)));
    std::vector<TVariableWriter::Status> outcomes;
    const auto record = [&](const TVariableWriter::Result& result) { outcomes.push_back(result.status); };
    // The answer 1 comes from the call itself, while the outcome reaches record separately. Both
    // must have arrived before outcomes, a local captured by reference, is compared.
    EXPECT_EQ(object->writeRegister(321, PLC_AREA_REGISTER, 4, 100, TPanelObject::WriteReport::operatorAction, record), 1);
    EXPECT_EQ(object->writeByte(7, PLC_AREA_MEMORY, 0, 12, TPanelObject::WriteReport::operatorAction, record), 1);
    page.setServerForChannel(2, nullptr);  // waits for both
    EXPECT_EQ(outcomes, std::vector<TVariableWriter::Status>(2, TVariableWriter::Status::written));
}

}  // namespace
