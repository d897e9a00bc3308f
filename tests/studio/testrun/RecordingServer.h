/*
 * Declares the recording server together with the state its instances share. Calls that only
 * instruct the server are answered inline: they log their name and arguments and return S_OK
 * without changing anything else. Methods that return data or need the window are defined in the
 * source file and draw on Shared. A test typically resets the state, sets values and flags, lets
 * the code under test run, and then compares the call log.
 */
#pragma once
// An IDatabaseServer that records every call as a line of text ("name arg arg ..."), answers
// reads from values a test sets, and, when asked, posts the registration notice on start as the
// real server does once it is connected. Used in-process and as the test's component module.
#include "plcvar/interface/IDatabaseServer.h"

#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// Reference counted in the COM manner: Release deletes the object when the count reaches zero, so
// a server released that far must have been created with new.
class RecordingServer : public IDatabaseServer {
public:
    // What every recording server shares: the call log of all of them, the values they serve.
    struct Shared {
        // Guards the containers below. It is not recursive, and record, value, calls, reset, the
        // constructor and the destructor all take it, so none of them may be called while it is
        // held.
        std::mutex lock;
        // Oldest first. Servers of several channels append to the same list, so their lines
        // interleave in the order the calls arrived.
        std::vector<std::string> calls;
        // Holds full ints; the read methods narrow them to the width they return. A missing key
        // counts as 0.
        std::map<std::tuple<int, int, int>, int> values;  // (area, datablock, address)
        // Has the same key as values but is separate from it, so a number and a text can be set
        // for one address without disturbing each other.
        std::map<std::tuple<int, int, int>, std::string> strings;
        // The answer of the Boolean, Int16, Byte and Int32 validity queries, whatever address they
        // name.
        bool valid = true;
        // Handed unchanged to the caller of each write method as its result byte.
        BYTE writeResult = 1;
        // When false, start only logs its line, which lets a test look at the time before the
        // notice or post it itself.
        bool postNoticeOnStart = true;
        // Goes up in the constructor and down in the destructor, so 0 means that no server has
        // been leaked. reset leaves it alone.
        int liveObjects = 0;
        // The class factory takes one from the front for each creation. With {E_FAIL, S_OK} the
        // first creation fails and the second succeeds; the third finds the list empty and
        // succeeds too.
        std::vector<HRESULT> createResults;  // successive CreateInstance results, then S_OK
    };
    // Returns the state without locking it; a caller that touches the containers while servers may
    // be running has to hold lock itself.
    static Shared& shared();
    static std::vector<std::string> calls();
    // Meant for the start of a test: empties the log and the values and puts the flags back to
    // their defaults.
    static void reset();

    RecordingServer();
    virtual ~RecordingServer();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT createDB() override
    {
        record(std::ostringstream() << "createDB");
        return S_OK;
    }
    HRESULT setupComm(BYTE loadDefaults) override
    {
        // BYTE is a character type, so without the plus a 1 would go into the log as a control
        // character instead of the digit.
        record(std::ostringstream() << "setupComm" << " " << +loadDefaults);
        return S_OK;
    }
    HRESULT finalShutDown() override
    {
        record(std::ostringstream() << "finalShutDown");
        return S_OK;
    }
    HRESULT readBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID, BYTE* value) override;
    HRESULT readRegister(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID, INT* value) override;
    HRESULT readDoubleRegister(INT variableArea, INT datablockNumber, INT address, INT deviceID, INT* value) override;
    HRESULT readString(INT variableArea, INT datablockNumber, INT address, INT maxLength, INT charSet, INT deviceID, CHAR* lpszString) override;
    HRESULT hasValidPolledBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID, CHAR* isValid) override;
    HRESULT hasValidPolledInt16(INT variableArea, INT datablockNumber, INT address, INT deviceID, CHAR* isValid) override;
    // The pollAdd methods only log. Nothing is registered, so an address can be read whether or
    // not it was added before.
    HRESULT pollAddBooleanVariable(INT variabelArea, INT datablockNumber, INT bitAddress, INT deviceID) override
    {
        record(std::ostringstream() << "pollAddBooleanVariable" << " " << +variabelArea << " " << +datablockNumber << " " << +bitAddress << " " << +deviceID);
        return S_OK;
    }
    HRESULT pollAddDoubleIntegerVariable(INT mVariableArea, INT mDatablockNumber, INT address, INT deviceID) override
    {
        record(std::ostringstream() << "pollAddDoubleIntegerVariable" << " " << +mVariableArea << " " << +mDatablockNumber << " " << +address << " " << +deviceID);
        return S_OK;
    }
    HRESULT pollAddIntegerVariable(INT variableArea, INT datablockNumber, INT address, INT deviceID) override
    {
        record(std::ostringstream() << "pollAddIntegerVariable" << " " << +variableArea << " " << +datablockNumber << " " << +address << " " << +deviceID);
        return S_OK;
    }
    HRESULT pollAddStringVariable(INT variableArea, INT datablockNumber, INT address, INT maxLength, INT deviceID) override
    {
        // maxLength stands between address and device, so a text at area 3, datablock 0, address 5
        // with 20 characters on device 1 logs "pollAddStringVariable 3 0 5 20 1".
        record(std::ostringstream() << "pollAddStringVariable" << " " << +variableArea << " " << +datablockNumber << " " << +address << " " << +maxLength << " " << +deviceID);
        return S_OK;
    }
    // Starts no polling; values change only when a test changes them.
    HRESULT pollStart() override
    {
        record(std::ostringstream() << "pollStart");
        return S_OK;
    }
    HRESULT writeBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT state, INT deviceID, BYTE* writeResult) override;
    HRESULT writeInt16(INT variableArea, INT datablockNumber, INT address, INT value, INT deviceID, BYTE* writeResult) override;
    // The three pointer parameters are neither read nor logged. enable appears in decimal here,
    // while checkConnection_2023q1 logs it in hex.
    HRESULT nySetupComm(INT link, CHAR*, INT portNo, BYTE*, BYTE useSpp, BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB, BYTE enblLifeBit, CHAR*, BYTE use32bitReg, BYTE useWordSwap, INT pollInterval, INT enable) override
    {
        record(std::ostringstream() << "nySetupComm" << " " << +link << " " << +portNo << " " << +useSpp << " " << +keepConnection << " " << +protocol << " " << +slaveID << " " << +S7DefaultDB << " " << +enblLifeBit << " " << +use32bitReg << " " << +useWordSwap << " " << +pollInterval << " " << +enable);
        return S_OK;
    }
    HRESULT start() override;
    // Leaves the shared valid flag as it is, so hasValidPolledBoolean answers the same before and
    // after this call.
    HRESULT clearValidPolledBoolean(INT variableArea, INT datablockNumber, INT bitAddress, INT deviceID) override
    {
        record(std::ostringstream() << "clearValidPolledBoolean" << " " << +variableArea << " " << +datablockNumber << " " << +bitAddress << " " << +deviceID);
        return S_OK;
    }
    HRESULT setPollInterval(INT pollInterval) override
    {
        record(std::ostringstream() << "setPollInterval" << " " << +pollInterval);
        return S_OK;
    }
    HRESULT pollStop() override
    {
        record(std::ostringstream() << "pollStop");
        return S_OK;
    }
    HRESULT pollClearList() override
    {
        record(std::ostringstream() << "pollClearList");
        return S_OK;
    }
    HRESULT writeInt32(INT variableArea, INT datablockNumber, INT address, INT value, INT deviceID, BYTE* writeResult) override;
    HRESULT writeFloat(INT variableArea, INT datablockNumber, INT address, FLOAT value, INT deviceID, BYTE* writeResult) override;
    // Logs rack and slot just before enable. It does not set the window or the channel, so a start
    // that follows only this call posts no notice.
    HRESULT nyNySetupComm(INT link, CHAR*, INT portNo, BYTE*, BYTE useSpp, BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB, BYTE enblLifeBit, CHAR*, BYTE use32bitReg, BYTE useWordSwap, INT pollInterval, INT S7Rack, INT S7Slot, INT enable) override
    {
        record(std::ostringstream() << "nyNySetupComm" << " " << +link << " " << +portNo << " " << +useSpp << " " << +keepConnection << " " << +protocol << " " << +slaveID << " " << +S7DefaultDB << " " << +enblLifeBit << " " << +use32bitReg << " " << +useWordSwap << " " << +pollInterval << " " << +S7Rack << " " << +S7Slot << " " << +enable);
        return S_OK;
    }
    HRESULT isSwitchingPLC(BYTE* result) override;
    HRESULT writeByte(INT variableArea, INT datablockNumber, INT address, INT value, BYTE* writeResult) override;
    // Takes no device, so its line has three numbers where the other pollAdd lines have four or
    // more.
    HRESULT pollAddByteVariable(INT variableArea, INT datablockNumber, INT bitAddress) override
    {
        record(std::ostringstream() << "pollAddByteVariable" << " " << +variableArea << " " << +datablockNumber << " " << +bitAddress);
        return S_OK;
    }
    HRESULT hasValidPolledByte(INT variableArea, INT datablockNumber, INT address, CHAR* isValid) override;
    HRESULT hasValidPolledInt32(INT variableArea, INT datablockNumber, INT address, INT deviceID, CHAR* isValid) override;
    HRESULT readByte(INT variableArea, INT datablockNumber, INT bitAddress, INT* value) override;
    HRESULT getVariableDesignation(INT variableArea, INT datablockNumber, INT size, INT address, INT deviceID, CHAR* lpszDesignation, INT bufSize) override;
    // The value is logged as given, with no range check, so a test sees exactly what the caller
    // sent.
    HRESULT setModbusMaxBlockSize(INT value) override
    {
        record(std::ostringstream() << "setModbusMaxBlockSize" << " " << +value);
        return S_OK;
    }
    HRESULT setModbusOptimizerState(INT state) override
    {
        record(std::ostringstream() << "setModbusOptimizerState" << " " << +state);
        return S_OK;
    }
    // The offset is logged between the bit address and the device.
    HRESULT pollAddBooleanVariableRegisterOffset(INT variabelArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID) override
    {
        record(std::ostringstream() << "pollAddBooleanVariableRegisterOffset" << " " << +variabelArea << " " << +datablockNumber << " " << +bitAddress << " " << +offset << " " << +deviceID);
        return S_OK;
    }
    HRESULT hasValidPolledBooleanRegisterOffset(INT variableArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID, CHAR*) override
    {
        record(std::ostringstream() << "hasValidPolledBooleanRegisterOffset" << " " << +variableArea << " " << +datablockNumber << " " << +bitAddress << " " << +offset << " " << +deviceID);
        return S_OK;
    }
    HRESULT readBooleanRegisterOffset(INT variableArea, INT datablockNumber, INT bitAddress, INT offset, INT deviceID, BYTE*) override
    {
        record(std::ostringstream() << "readBooleanRegisterOffset" << " " << +variableArea << " " << +datablockNumber << " " << +bitAddress << " " << +offset << " " << +deviceID);
        return S_OK;
    }
    HRESULT setEnableFC06State(INT state) override
    {
        record(std::ostringstream() << "setEnableFC06State" << " " << +state);
        return S_OK;
    }
    HRESULT checkConnection_2023q1(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC, BYTE useSpp, BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB, BYTE enblLifeBit, CHAR* lpszLifeBitAddress, BYTE use32bitReg, BYTE useWordSwap, INT pollInterval, INT S7Rack, INT S7Slot, INT enable, void* pFuncRegisterPolling, void* pViretonFrame, INT channel, HWND hwnd) override;
    HRESULT isReadyToRegisterPolling(CHAR* result) override;
    // Logs no channel, unlike start, so with several servers the line alone does not tell which
    // one was stopped.
    HRESULT stop() override
    {
        record(std::ostringstream() << "stop");
        return S_OK;
    }
    // Neither shutdown step touches the reference count; the object lives until its last Release.
    HRESULT requestFinalShutdownComm() override
    {
        record(std::ostringstream() << "requestFinalShutdownComm");
        return S_OK;
    }
    HRESULT completeFinalShutdownComm() override
    {
        record(std::ostringstream() << "completeFinalShutdownComm");
        return S_OK;
    }
    HRESULT setAlwaysReadFullBytes(INT state) override
    {
        record(std::ostringstream() << "setAlwaysReadFullBytes" << " " << +state);
        return S_OK;
    }
    HRESULT setDisconnectOnRxTimeout(INT state) override
    {
        record(std::ostringstream() << "setDisconnectOnRxTimeout" << " " << +state);
        return S_OK;
    }
    HRESULT getLastErrorForWrite(CHAR* lpszErrorMessage, INT size) override;

private:
    // Expects the temporary ostringstream a caller has just filled; see the cast in the
    // definition.
    static void record(const std::ostream& line);
    int value(int area, int datablock, int address);
    // Starts at 1 for whoever creates the object, who must give that reference back with Release.
    ULONG references_ = 1;
    HWND window_ = nullptr;
    // Stays -1 until checkConnection_2023q1 sets it, so a server released before that logs
    // "release -1".
    int channel_ = -1;
};

