/*
 * A test fills the table through set(), hands the object to code that works with IDatabaseServer,
 * and afterwards inspects what that code asked for. Bit reads and validity queries share one
 * private lookup, so both see the same entry. Poll registrations leave the table alone and are
 * appended to public vectors in call order. There is no reference count, so whoever creates the
 * object decides how long it lives.
 */
#pragma once
// A server that answers bits from a table: value and validity per (area, datablock, bit,
// register offset), and records the poll registrations. Everything else answers S_OK.
#include "plcvar/interface/IDatabaseServer.h"

#include <map>
#include <tuple>
#include <vector>

class TFakeBitServer : public IDatabaseServer {
public:
    using Key = std::tuple<int, int, int, int>;  // area, datablock, bit, register offset
    // The two flags are independent: after set(1, 0, 3, true, false), readBoolean gives 1 while
    // hasValidPolledBoolean gives 0 for the same bit.
    struct Bit {
        bool on = false;
        bool valid = true;
    };

    void set(int area, int datablock, int bit, bool on, bool valid = true, int offset = 0)
    {
        // Replaces an earlier entry with the same key. With the default offset of 0 the entry also
        // answers the calls without an offset, because they look up offset 0.
        bits[{area, datablock, bit, offset}] = {on, valid};
    }

    std::map<Key, Bit> bits;
    std::vector<Key> registered;  // offset -1: registered without an offset
    // Collects the IDs from readBoolean and from both registration calls in one sequence, so its
    // indexes stop matching those of registered once a read has happened.
    std::vector<int> deviceIds;

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // Release does not delete, so the object can live on the stack or as a member of a test.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    HRESULT readBoolean(INT area, INT datablock, INT bit, INT deviceId, BYTE* value) override
    {
        deviceIds.push_back(deviceId);
        *value = lookup({area, datablock, bit, 0}).on ? 1 : 0;
        return S_OK;
    }
    HRESULT hasValidPolledBoolean(INT area, INT datablock, INT bit, INT, CHAR* valid) override
    {
        *valid = lookup({area, datablock, bit, 0}).valid ? 1 : 0;
        return S_OK;
    }
    HRESULT readBooleanRegisterOffset(INT area, INT datablock, INT bit, INT offset, INT, BYTE* value) override
    {
        *value = lookup({area, datablock, bit, offset}).on ? 1 : 0;
        return S_OK;
    }
    HRESULT hasValidPolledBooleanRegisterOffset(INT area, INT datablock, INT bit, INT offset, INT,
                                                CHAR* valid) override
    {
        *valid = lookup({area, datablock, bit, offset}).valid ? 1 : 0;
        return S_OK;
    }
    HRESULT pollAddBooleanVariable(INT area, INT datablock, INT bit, INT deviceId) override
    {
        // The lookup treats a missing offset as 0, but here it is -1: registering area 1,
        // datablock 0, bit 3 records (1, 0, 3, -1), while the value sits under (1, 0, 3, 0).
        registered.emplace_back(area, datablock, bit, -1);
        deviceIds.push_back(deviceId);
        return S_OK;
    }
    HRESULT pollAddBooleanVariableRegisterOffset(INT area, INT datablock, INT bit, INT offset,
                                                 INT deviceId) override
    {
        registered.emplace_back(area, datablock, bit, offset);
        deviceIds.push_back(deviceId);
        return S_OK;
    }

    HRESULT createDB() override { return S_OK; }
    HRESULT setupComm(BYTE) override { return S_OK; }
    HRESULT finalShutDown() override { return S_OK; }
    // The stubs in this block leave their output arguments untouched despite S_OK, so a caller has
    // to initialise those variables first.
    HRESULT readRegister(INT, INT, INT, INT, INT*) override { return S_OK; }
    HRESULT readDoubleRegister(INT, INT, INT, INT, INT*) override { return S_OK; }
    HRESULT readString(INT, INT, INT, INT, INT, INT, CHAR*) override { return S_OK; }
    HRESULT hasValidPolledInt16(INT, INT, INT, INT, CHAR*) override { return S_OK; }
    HRESULT pollAddDoubleIntegerVariable(INT, INT, INT, INT) override { return S_OK; }
    HRESULT pollAddIntegerVariable(INT, INT, INT, INT) override { return S_OK; }
    HRESULT pollAddStringVariable(INT, INT, INT, INT, INT) override { return S_OK; }
    HRESULT pollStart() override { return S_OK; }
    // Writes do not reach the table; a later readBoolean still gives what set() stored.
    HRESULT writeBoolean(INT, INT, INT, INT, INT, BYTE*) override { return S_OK; }
    HRESULT writeInt16(INT, INT, INT, INT, INT, BYTE*) override { return S_OK; }
    HRESULT nySetupComm(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT, INT) override { return S_OK; }
    HRESULT start() override { return S_OK; }
    HRESULT clearValidPolledBoolean(INT, INT, INT, INT) override { return S_OK; }
    HRESULT setPollInterval(INT) override { return S_OK; }
    HRESULT pollStop() override { return S_OK; }
    // Recorded registrations survive this call; a test that wants an empty list clears registered
    // itself.
    HRESULT pollClearList() override { return S_OK; }
    HRESULT writeInt32(INT, INT, INT, INT, INT, BYTE*) override { return S_OK; }
    HRESULT writeFloat(INT, INT, INT, FLOAT, INT, BYTE*) override { return S_OK; }
    HRESULT nyNySetupComm(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT, INT, INT, INT) override { return S_OK; }
    HRESULT isSwitchingPLC(BYTE*) override { return S_OK; }
    HRESULT writeByte(INT, INT, INT, INT, BYTE*) override { return S_OK; }
    HRESULT pollAddByteVariable(INT, INT, INT) override { return S_OK; }
    HRESULT hasValidPolledByte(INT, INT, INT, CHAR*) override { return S_OK; }
    HRESULT hasValidPolledInt32(INT, INT, INT, INT, CHAR*) override { return S_OK; }
    HRESULT readByte(INT, INT, INT, INT*) override { return S_OK; }
    HRESULT getVariableDesignation(INT, INT, INT, INT, INT, CHAR*, INT) override { return S_OK; }
    HRESULT setModbusMaxBlockSize(INT) override { return S_OK; }
    HRESULT setModbusOptimizerState(INT) override { return S_OK; }
    HRESULT setEnableFC06State(INT) override { return S_OK; }
    HRESULT checkConnection_2023q1(INT, CHAR*, INT, BYTE*, BYTE, BYTE, INT, INT, INT, BYTE, CHAR*, BYTE, BYTE, INT, INT, INT, INT, void*, void*, INT, HWND) override { return S_OK; }
    HRESULT isReadyToRegisterPolling(CHAR*) override { return S_OK; }
    HRESULT stop() override { return S_OK; }
    HRESULT requestFinalShutdownComm() override { return S_OK; }
    HRESULT completeFinalShutdownComm() override { return S_OK; }
    HRESULT setAlwaysReadFullBytes(INT) override { return S_OK; }
    HRESULT setDisconnectOnRxTimeout(INT) override { return S_OK; }
    HRESULT getLastErrorForWrite(CHAR*, INT) override { return S_OK; }

private:
    Bit lookup(const Key& key) const
    {
        // Using find keeps the method const and adds no entry for a bit that was merely asked for.
        const auto it = bits.find(key);
        // A key that was not set reads as off and not valid, whereas a default Bit is valid.
        return it == bits.end() ? Bit{false, false} : it->second;
    }
};
