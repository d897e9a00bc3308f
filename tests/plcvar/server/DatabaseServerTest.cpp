// The interface as a client sees it on a channel without link and driver: the class factory's
// refusals, the no-op rule before createDB and after finalShutDown, the database's own registers,
// constants, designations and the last write error.
#include "plcvar/server/CDatabaseServer.h"

#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The caller gets the object's single reference and must release it. A failed creation only marks
// the test as failed, so the pointer returned may then be null.
IDatabaseServer* newServer()
{
    IDatabaseServer* server = nullptr;
    EXPECT_EQ(CDatabaseServer::create(nullptr, IID_IDatabaseServer, reinterpret_cast<void**>(&server)),
              S_OK);
    return server;
}

TEST(DatabaseServerObject, factoryRefusesAggregationNullResultsAndUnknownInterfaces)
{
    // The count is compared with its value at the start, so objects alive elsewhere in the process
    // do not matter.
    const long before = CDatabaseServer::objectCount();
    // A pointer other than null shows that a refused creation clears the result instead of leaving
    // it as it was.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CDatabaseServer::create(nullptr, IID_IDatabaseServer, nullptr), E_POINTER);
    // Aggregation is refused for an outer object that is not null, so a real server is created to
    // serve as one.
    IDatabaseServer* server = newServer();
    EXPECT_EQ(CDatabaseServer::create(server, IID_IDatabaseServer, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CDatabaseServer::create(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    void* asUnknown = nullptr;
    ASSERT_EQ(server->QueryInterface(IID_IUnknown, &asUnknown), S_OK);
    // Both interfaces must share one address, which lets the cast below release through the
    // queried pointer.
    EXPECT_EQ(asUnknown, static_cast<void*>(server));
    // QueryInterface added a second reference, so this release leaves 1 and the next one 0, which
    // destroys the object and brings the count back.
    EXPECT_EQ(static_cast<IUnknown*>(asUnknown)->Release(), 1u);
    EXPECT_EQ(server->Release(), 0u);
    EXPECT_EQ(CDatabaseServer::objectCount(), before);
}

// Calls every method with out-parameters preset to marks and reports which method touched one.
struct Marks {
    // Values that differ from the usual results 0 and 1, so that a method storing either of them
    // is noticed.
    BYTE byte = 0xA5;
    CHAR flag = 0x5A;
    INT value = 0x1234567;
    CHAR text[16] = "untouched";
    bool intact() const
    {
        return byte == 0xA5 && flag == 0x5A && value == 0x1234567
            && std::strcmp(text, "untouched") == 0;
    }
};

using Call = std::function<HRESULT(IDatabaseServer*, Marks&)>;

// Pairs each call with its name for the failure message. createDB is left out because it would end
// the state under test; finalShutDown is included, as the last entry, because it too must succeed
// without a database.
std::vector<std::pair<const char*, Call>> everyMethodButLifecycle()
{
    // The interface takes these texts through non-const pointers, so literals will not do. Static
    // storage keeps them valid when the returned lambdas run, after this function has ended.
    static BYTE mac[] = "00:11:22:33:44:55";
    static CHAR host[] = "127.0.0.1";
    static CHAR lifeBit[] = "20";
    // writeByte gets 300 on purpose: on a created database a value too large for a byte sets the
    // result to 0, so an untouched mark shows that the missing database is noticed before the
    // value is checked.
    return {
        {"setupComm", [](IDatabaseServer* s, Marks&) { return s->setupComm(1); }},
        {"readBoolean", [](IDatabaseServer* s, Marks& m) { return s->readBoolean(9, 0, 1, 0, &m.byte); }},
        {"readRegister", [](IDatabaseServer* s, Marks& m) { return s->readRegister(7, 0, 1, 0, &m.value); }},
        {"readDoubleRegister", [](IDatabaseServer* s, Marks& m) { return s->readDoubleRegister(7, 0, 1, 0, &m.value); }},
        {"readString", [](IDatabaseServer* s, Marks& m) { return s->readString(0, 0, 0, 8, 0, 0, m.text); }},
        {"hasValidPolledBoolean", [](IDatabaseServer* s, Marks& m) { return s->hasValidPolledBoolean(9, 0, 0, 0, &m.flag); }},
        {"hasValidPolledInt16", [](IDatabaseServer* s, Marks& m) { return s->hasValidPolledInt16(7, 0, 0, 0, &m.flag); }},
        {"pollAddBooleanVariable", [](IDatabaseServer* s, Marks&) { return s->pollAddBooleanVariable(0, 0, 0, 0); }},
        {"pollAddDoubleIntegerVariable", [](IDatabaseServer* s, Marks&) { return s->pollAddDoubleIntegerVariable(0, 0, 0, 0); }},
        {"pollAddIntegerVariable", [](IDatabaseServer* s, Marks&) { return s->pollAddIntegerVariable(0, 0, 0, 0); }},
        {"pollAddStringVariable", [](IDatabaseServer* s, Marks&) { return s->pollAddStringVariable(0, 0, 0, 4, 0); }},
        {"pollStart", [](IDatabaseServer* s, Marks&) { return s->pollStart(); }},
        {"writeBoolean", [](IDatabaseServer* s, Marks& m) { return s->writeBoolean(7, 0, 0, 1, 0, &m.byte); }},
        {"writeInt16", [](IDatabaseServer* s, Marks& m) { return s->writeInt16(7, 0, 0, 1, 0, &m.byte); }},
        {"nySetupComm", [](IDatabaseServer* s, Marks&) { return s->nySetupComm(2, host, 502, mac, 0, 0, 4, 1, 0, 0, lifeBit, 0, 0, 100, 0xFFFF); }},
        {"start", [](IDatabaseServer* s, Marks&) { return s->start(); }},
        {"clearValidPolledBoolean", [](IDatabaseServer* s, Marks&) { return s->clearValidPolledBoolean(0, 0, 0, 0); }},
        {"setPollInterval", [](IDatabaseServer* s, Marks&) { return s->setPollInterval(10); }},
        {"pollStop", [](IDatabaseServer* s, Marks&) { return s->pollStop(); }},
        {"pollClearList", [](IDatabaseServer* s, Marks&) { return s->pollClearList(); }},
        {"writeInt32", [](IDatabaseServer* s, Marks& m) { return s->writeInt32(7, 0, 0, 1, 0, &m.byte); }},
        {"writeFloat", [](IDatabaseServer* s, Marks& m) { return s->writeFloat(7, 0, 0, 1.0f, 0, &m.byte); }},
        {"nyNySetupComm", [](IDatabaseServer* s, Marks&) { return s->nyNySetupComm(2, host, 502, mac, 0, 0, 4, 1, 0, 0, lifeBit, 0, 0, 100, 0, 2, 0xFFFF); }},
        {"isSwitchingPLC", [](IDatabaseServer* s, Marks& m) { return s->isSwitchingPLC(&m.byte); }},
        {"writeByte", [](IDatabaseServer* s, Marks& m) { return s->writeByte(0, 0, 0, 300, &m.byte); }},
        {"pollAddByteVariable", [](IDatabaseServer* s, Marks&) { return s->pollAddByteVariable(0, 0, 0); }},
        {"hasValidPolledByte", [](IDatabaseServer* s, Marks& m) { return s->hasValidPolledByte(0, 0, 0, &m.flag); }},
        {"hasValidPolledInt32", [](IDatabaseServer* s, Marks& m) { return s->hasValidPolledInt32(7, 0, 0, 0, &m.flag); }},
        {"readByte", [](IDatabaseServer* s, Marks& m) { return s->readByte(0, 0, 0, &m.value); }},
        {"getVariableDesignation", [](IDatabaseServer* s, Marks& m) { return s->getVariableDesignation(7, 0, 16, 1, 0, m.text, sizeof m.text); }},
        {"setModbusMaxBlockSize", [](IDatabaseServer* s, Marks&) { return s->setModbusMaxBlockSize(10); }},
        {"setModbusOptimizerState", [](IDatabaseServer* s, Marks&) { return s->setModbusOptimizerState(0); }},
        {"pollAddBooleanVariableRegisterOffset", [](IDatabaseServer* s, Marks&) { return s->pollAddBooleanVariableRegisterOffset(0, 0, 0, 1, 0); }},
        {"hasValidPolledBooleanRegisterOffset", [](IDatabaseServer* s, Marks& m) { return s->hasValidPolledBooleanRegisterOffset(6, 0, 0, 1, 0, &m.flag); }},
        {"readBooleanRegisterOffset", [](IDatabaseServer* s, Marks& m) { return s->readBooleanRegisterOffset(9, 0, 1, 1, 0, &m.byte); }},
        {"setEnableFC06State", [](IDatabaseServer* s, Marks&) { return s->setEnableFC06State(1); }},
        {"checkConnection_2023q1", [](IDatabaseServer* s, Marks&) { return s->checkConnection_2023q1(2, host, 502, mac, 0, 0, 4, 1, 0, 0, lifeBit, 0, 0, 100, 0, 2, 0xFFFF, nullptr, nullptr, 1, nullptr); }},
        {"isReadyToRegisterPolling", [](IDatabaseServer* s, Marks& m) { return s->isReadyToRegisterPolling(&m.flag); }},
        {"stop", [](IDatabaseServer* s, Marks&) { return s->stop(); }},
        {"requestFinalShutdownComm", [](IDatabaseServer* s, Marks&) { return s->requestFinalShutdownComm(); }},
        {"completeFinalShutdownComm", [](IDatabaseServer* s, Marks&) { return s->completeFinalShutdownComm(); }},
        {"setAlwaysReadFullBytes", [](IDatabaseServer* s, Marks&) { return s->setAlwaysReadFullBytes(1); }},
        {"setDisconnectOnRxTimeout", [](IDatabaseServer* s, Marks&) { return s->setDisconnectOnRxTimeout(1); }},
        {"getLastErrorForWrite", [](IDatabaseServer* s, Marks& m) { return s->getLastErrorForWrite(m.text, sizeof m.text); }},
        {"finalShutDown", [](IDatabaseServer* s, Marks&) { return s->finalShutDown(); }},
    };
}

void expectEveryMethodIsANoOp(IDatabaseServer* server)
{
    int boxes = 0;
    // Counts the boxes and answers OK, so a box that does appear fails the test at the end instead
    // of waiting for a user.
    SetMessageBoxHandler([&](HWND, LPCSTR, LPCSTR, UINT) { return ++boxes, IDOK; });
    for (const auto& [name, call] : everyMethodButLifecycle()) {
        // New marks for each call, so a method that changes one is not blamed on those after it.
        Marks marks;
        EXPECT_EQ(call(server, marks), S_OK) << name;
        EXPECT_TRUE(marks.intact()) << name;
    }
    // The handler refers to the local counter and must be removed before this function returns.
    SetMessageBoxHandler({});
    EXPECT_EQ(boxes, 0) << "nySetupComm shows its box only on a created database";
}

TEST(DatabaseServerObject, everyMethodIsANoOpBeforeCreateDBAndAfterFinalShutDown)
{
    IDatabaseServer* server = newServer();
    expectEveryMethodIsANoOp(server);
    // The pass above has already called finalShutDown, so this also shows that a shutdown without
    // a database does not prevent a later createDB.
    ASSERT_EQ(server->createDB(), S_OK);
    ASSERT_EQ(server->finalShutDown(), S_OK);
    // The same object is used again, so calling finalShutDown a second time, as the table does,
    // must also return S_OK.
    expectEveryMethodIsANoOp(server);
    server->Release();
}

// Gives each test its own created database on which neither a setup method nor start() has been
// called. Answers therefore come from the database itself, or show what it reports when link and
// driver are absent. The helpers preset their out-parameters so that a call that stored nothing
// can be told from one that stored 0.
class DatabaseWithoutLink : public testing::Test {
protected:
    void SetUp() override
    {
        server = newServer();
        ASSERT_EQ(server->createDB(), S_OK);
    }
    void TearDown() override
    {
        // Shut down while the reference is still held; Release() may destroy the object.
        server->finalShutDown();
        server->Release();
    }

    int readRegister(int area, int address)
    {
        // A 16-bit register reads as 0 to 0xFFFF without sign, so -1 can only mean that nothing
        // was stored.
        INT value = -1;
        server->readRegister(area, 0, address, 0, &value);
        return value;
    }
    bool write16(int area, int address, int value)
    {
        // Only 1 counts as written. A refusal, which stores 0, and a result left at 0xFF both give
        // false.
        BYTE result = 0xFF;
        server->writeInt16(area, 0, address, value, 0, &result);
        return result == 1;
    }
    bool write32(int area, int address, int value)
    {
        BYTE result = 0xFF;
        server->writeInt32(area, 0, address, value, 0, &result);
        return result == 1;
    }
    std::string lastError()
    {
        // The text stays "untouched" when no error is waiting. Asking also clears the error, so a
        // test gets each message only once.
        char text[256] = "untouched";
        server->getLastErrorForWrite(text, sizeof text);
        return text;
    }

    IDatabaseServer* server = nullptr;
};

TEST_F(DatabaseWithoutLink, localRegistersAndTheirBoundaries)
{
    // 4095 is the last local register. The value is cut to its low 16 bits: 0x12345 is stored as
    // 0x2345.
    EXPECT_TRUE(write16(PLC_AREA_LOCAL, 4095, 0x12345));
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 4095), 0x2345);

    // One past the end is no longer answered locally, so the refusal carries the text for a
    // missing connection and not one about the range.
    EXPECT_FALSE(write16(PLC_AREA_LOCAL, 4096, 1));
    EXPECT_EQ(lastError(), "No connection");

    // The high word goes to the lower address: 0x1234 to 4094 and 0x5678 to 4095. Starting at
    // 4095, the low word would need register 4096, so that write is refused as a whole.
    EXPECT_TRUE(write32(PLC_AREA_LOCAL, 4094, 0x12345678));
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 4094), 0x1234);
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 4095), 0x5678);
    EXPECT_FALSE(write32(PLC_AREA_LOCAL, 4095, 1));

    INT value = 0;
    // -2 is 0xFFFFFFFE, so register 100 holds 0xFFFF and 101 holds 0xFFFE. The double read
    // restores the sign, while the single read returns the plain 16 bits.
    EXPECT_TRUE(write32(PLC_AREA_LOCAL, 100, -2));
    server->readDoubleRegister(PLC_AREA_LOCAL, 0, 100, 0, &value);
    EXPECT_EQ(value, -2);
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 100), 0xFFFF);

    BYTE result = 0;
    // 1.5f has the bit pattern 0x3FC00000, stored high word first like an integer: 0x3FC0 in
    // register 10 and 0 in 11.
    server->writeFloat(PLC_AREA_LOCAL, 0, 10, 1.5f, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 10), 0x3FC0);
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 11), 0);

    // A local bit address holds the register above its low four bits: 0x25 is bit 5 of register 2,
    // which then reads 0x20.
    server->writeBoolean(PLC_AREA_LOCAL, 0, 0x25, 1, 0, &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 2), 0x20);
    BYTE bit = 0;
    server->readBoolean(PLC_AREA_LOCAL, 0, 0x25, 0, &bit);
    EXPECT_EQ(bit, 1);
    // Added to the register, the offset 7 would lead to register 9, which is still 0; reading 1
    // shows that register 2 was used.
    server->readBooleanRegisterOffset(PLC_AREA_LOCAL, 0, 0x25, 7, 0, &bit);
    EXPECT_EQ(bit, 1) << "the offset is not added to a local bit";
    server->writeBoolean(PLC_AREA_LOCAL, 0, 0x25, 0, 0, &result);
    EXPECT_EQ(readRegister(PLC_AREA_LOCAL, 2), 0);
}

TEST_F(DatabaseWithoutLink, constantsAndValidityOfTheDatabasesOwnAreas)
{
    struct Case {
        const char* what;
        std::function<int()> read;
        int expected;
    };
    // The out-parameters start at 9, so a call that stores nothing fails its case. A constant bit
    // is 1 for address 5 and 0 for address 0. Constants, local registers and ordinary System
    // addresses count as valid without polling, whereas 0xFC10 needs a driver and 0xFF00 a link.
    // The last three cases show that a register without a source reads as 0 and is not left unset.
    const Case cases[] = {
        {"const 5", [&] { BYTE v = 9; server->readBoolean(PLC_AREA_CONST, 0, 5, 0, &v); return v; }, 1},
        {"const 0", [&] { BYTE v = 9; server->readBoolean(PLC_AREA_CONST, 0, 0, 0, &v); return v; }, 0},
        {"const valid", [&] { CHAR v = 9; server->hasValidPolledBoolean(PLC_AREA_CONST, 0, 0, 0, &v); return v; }, 1},
        {"system bit valid", [&] { CHAR v = 9; server->hasValidPolledBoolean(PLC_AREA_SYSTEM, 0, 0x1234, 0, &v); return v; }, 1},
        {"local bit valid", [&] { CHAR v = 9; server->hasValidPolledBoolean(PLC_AREA_LOCAL, 0, 0xFFFF, 0, &v); return v; }, 1},
        {"local 4095 valid", [&] { CHAR v = 9; server->hasValidPolledInt16(PLC_AREA_LOCAL, 0, 4095, 0, &v); return v; }, 1},
        {"system below 0xFC00 valid", [&] { CHAR v = 9; server->hasValidPolledInt16(PLC_AREA_SYSTEM, 0, 0x100, 0, &v); return v; }, 1},
        {"driver register without driver", [&] { CHAR v = 9; server->hasValidPolledInt16(PLC_AREA_SYSTEM, 0, 0xFC10, 0, &v); return v; }, 0},
        {"link register without link", [&] { CHAR v = 9; server->hasValidPolledInt16(PLC_AREA_SYSTEM, 0, 0xFF00, 0, &v); return v; }, 0},
        {"register on a channel not running", [&] { CHAR v = 9; server->hasValidPolledInt16(PLC_AREA_REGISTER, 0, 1, 0, &v); return v; }, 0},
        {"offset form in System", [&] { CHAR v = 9; server->hasValidPolledBooleanRegisterOffset(PLC_AREA_SYSTEM, 0, 3, 1, 0, &v); return v; }, 1},
        {"offset form without driver", [&] { CHAR v = 9; server->hasValidPolledBooleanRegisterOffset(PLC_AREA_REGISTER, 0, 3, 1, 0, &v); return v; }, 0},
        {"link connected register without link", [&] { return readRegister(PLC_AREA_INPUT, 0xFF00); }, 0},
        {"protocol register", [&] { return readRegister(PLC_AREA_SYSTEM, 0xFC01); }, 0},
        {"register of a channel not running", [&] { return readRegister(PLC_AREA_REGISTER, 5); }, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.read(), c.expected) << c.what;
}

TEST_F(DatabaseWithoutLink, lifeBitSwitchAndLinkTicksAreWritableWithoutADriver)
{
    // In System, 0xFC02 addresses the switch as a whole for boolean reads too. Split like a local
    // bit address, it would mean bit 2 of register 0xFC0.
    EXPECT_TRUE(write16(PLC_AREA_SYSTEM, 0xFC02, 1));
    BYTE bit = 0;
    server->readBoolean(PLC_AREA_SYSTEM, 0, 0xFC02, 0, &bit);
    EXPECT_EQ(bit, 1);
    // The area does not matter at this address: the value written through System is read through
    // the default area and then cleared through the input area.
    EXPECT_EQ(readRegister(PLC_AREA_DEFAULT, 0xFC02), 1);
    EXPECT_TRUE(write32(PLC_AREA_INPUT, 0xFC02, 0)) << "0xFC02 in any area for 32 bits";
    EXPECT_EQ(readRegister(PLC_AREA_SYSTEM, 0xFC02), 0);

    // Link registers are also shared between areas: written as output, read back as System.
    EXPECT_TRUE(write16(PLC_AREA_OUTPUT, 0xFF02, 7));
    EXPECT_EQ(readRegister(PLC_AREA_SYSTEM, 0xFF02), 7);
    // Only the tick register 0xFF02 accepts the write; its neighbour 0xFF03 is refused, and so is
    // a 32-bit write at 0xFF00.
    EXPECT_FALSE(write16(PLC_AREA_SYSTEM, 0xFF03, 1));
    EXPECT_FALSE(write32(PLC_AREA_SYSTEM, 0xFF00, 1));
    EXPECT_EQ(lastError(), "untouched") << "link registers are refused without a message";
}

TEST_F(DatabaseWithoutLink, lastWriteErrorIsHandedOutOnceAndCutToTheBuffer)
{
    BYTE result = 0xFF;
    // 256 is the first value that does not fit into a byte. The result becomes 0, yet no message
    // is stored, so a failed write does not always leave a text behind.
    server->writeByte(PLC_AREA_DEFAULT, 0, 0, 256, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lastError(), "untouched") << "a byte value too large never reaches the precheck";

    // This area needs a connection, so the refusal leaves "No connection" for the calls below.
    EXPECT_FALSE(write16(PLC_AREA_REGISTER, 1, 1));
    char small[5] = "????";
    // Five bytes hold four characters and the terminator. The rest of the message is dropped, not
    // kept for the next call.
    server->getLastErrorForWrite(small, sizeof small);
    EXPECT_STREQ(small, "No c");
    EXPECT_EQ(lastError(), "untouched") << "cleared by the first call; no driver to ask";
}

TEST_F(DatabaseWithoutLink, designations)
{
    struct Case {
        int area, size, address;
        const char* text;
    };
    // A local bit is named by register and bit, so 0x25 becomes R2:5; 32-bit registers get DR.
    // Addresses are printed in decimal, so 65280 is 0xFF00. An unsupported size is reported inside
    // the text, and an area that needs a driver gives "NULL" without one.
    const Case cases[] = {
        {PLC_AREA_LOCAL, 1, 0x25, "Local.R2:5"},
        {PLC_AREA_LOCAL, 16, 7, "Local.R7"},
        {PLC_AREA_LOCAL, 32, 8, "Local.DR8"},
        {PLC_AREA_LOCAL, 8, 0, "Local.invalid_size 8"},
        {PLC_AREA_SYSTEM, 16, 65280, "System.R65280"},
        {PLC_AREA_DEFAULT, 16, 100, "NULL"},
    };
    for (const Case& c : cases) {
        char text[64] = {};
        server->getVariableDesignation(c.area, 0, c.size, c.address, 0, text, sizeof text);
        EXPECT_STREQ(text, c.text);
    }
    // As with the error text, the terminator takes one byte: six bytes leave "Syste".
    char cut[6] = {};
    server->getVariableDesignation(PLC_AREA_SYSTEM, 0, 16, 65280, 0, cut, sizeof cut);
    EXPECT_STREQ(cut, "Syste");
}

TEST_F(DatabaseWithoutLink, nySetupCommShowsItsBoxOnEveryCallBeforeApplying)
{
    std::vector<std::string> shown;
    SetMessageBoxHandler([&](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(type, MB_OK);
        // Caption and text are joined so that one comparison below checks both.
        shown.push_back(std::string(caption) + "|" + text);
        return IDOK;
    });
    CHAR host[] = "127.0.0.1";
    CHAR lifeBit[] = "";
    // Two identical calls show that the box is neither limited to the first call nor skipped when
    // the parameters have not changed.
    for (int i = 0; i < 2; ++i)
        server->nySetupComm(0, host, 0, nullptr, 0, 0, 0, 1, 0, 0, lifeBit, 0, 0, 0, 0xFFFF);
    // Removed before the assertion, which may leave the test early, because the handler refers to
    // the local list.
    SetMessageBoxHandler({});
    // Has to stop the test on failure, since the next line reads the first element.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "HMIKorvoPlcVar|TODO: Implementera siemensS7Rack och siemensS7Slot");
}

} // namespace
