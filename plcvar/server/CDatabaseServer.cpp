/*
 * Implements a COM object that passes a client's calls on to one PlcVarDatabase. The object starts
 * without a database; createDB makes it, and finalShutDown ends and deletes it. In between,
 * arguments are forwarded and results come back through out-parameters. Without a database the
 * forwarding methods do nothing, leave the out-parameters as they were and still return S_OK, so
 * the HRESULT does not tell a client whether a call had an effect. Lifetime follows the COM
 * reference count, and a separate counter holds the number of live objects in the module.
 */
#include "plcvar/server/CDatabaseServer.h"

#include "plcvar/server/BoundedText.h"
#include "plcvar/server/CommParam.h"
#include "plcvar/server/PlcVarDatabase.h"
#include "platform/TickCount.h"

#include "platform/MessageBox.h"

#include <algorithm>

namespace {

// Shared by all objects and atomic, because clients may create and release objects on different
// threads.
std::atomic<long> liveObjects{0};

// Out-parameters are written only when the caller handed a place for them.
template <typename T, typename V> void put(T* out, V value)
{
    // The cast fits the result to the place the signature offers, which is a BYTE, a CHAR or an
    // INT depending on the method.
    if (out)
        *out = static_cast<T>(value);
}

// Gathers the loose arguments of the three setup calls into one CommParam, so that they reach the
// database by the same path. Texts go through CommParam::copyText and the other values are
// assigned as given; no range is checked here.
CommParam makeParams(INT link, const CHAR* ip, INT portNo, const BYTE* mac, BYTE useSpp,
                     BYTE keepConnection, INT protocol, INT slaveID, INT S7DefaultDB,
                     BYTE enblLifeBit, const CHAR* lifeBitAddress, BYTE use32bitReg,
                     BYTE useWordSwap, INT pollInterval, INT S7Rack, INT S7Slot, INT enable)
{
    CommParam p;
    p.link = link;
    CommParam::copyText(p.lpszIp, ip);
    p.portNo = portNo;
    // The address is declared as BYTE* but holds text, not six raw bytes, hence the cast.
    CommParam::copyText(p.lpszMAC, reinterpret_cast<const char*>(mac));
    p.useSpp = useSpp;
    p.keepConnection = keepConnection;
    p.protocol = protocol;
    p.slaveID = slaveID;
    p.S7DefaultDB = S7DefaultDB;
    p.enblLifeBit = enblLifeBit;
    CommParam::copyText(p.lpszLifeBitAddress, lifeBitAddress);
    p.use32bitReg = use32bitReg;
    p.useWordSwap = useWordSwap;
    p.pollInterval = pollInterval;
    p.S7Rack = S7Rack;
    p.S7Slot = S7Slot;
    p.enable = enable;
    return p;
}

} // namespace

CDatabaseServer::CDatabaseServer() { liveObjects.fetch_add(1); }

CDatabaseServer::~CDatabaseServer()
{
    // A client that releases without finalShutDown would leave the threads running inside a
    // module that may be unloaded next.
    if (database)
        finalShutDown();
    // Comes after the shutdown, so an object still ending its threads is counted as alive.
    liveObjects.fetch_sub(1);
}

HRESULT CDatabaseServer::create(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // Aggregation would need a separate inner IUnknown for the outer object; this class has only
    // the one.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    auto* object = new CDatabaseServer();
    // This temporary reference keeps the object alive while QueryInterface runs. The Release below
    // gives it back, which leaves the caller with the reference that QueryInterface added on
    // success.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

// The number can change as soon as it is read if other threads create or release objects.
long CDatabaseServer::objectCount() { return liveObjects.load(); }

HRESULT CDatabaseServer::QueryInterface(REFIID riid, void** ppvObject)
{
    if (!ppvObject)
        return E_POINTER;
    // Both ids yield the same pointer, which keeps the COM rule that asking one object for
    // IUnknown gives the same address each time.
    if (riid == IID_IUnknown || riid == IID_IDatabaseServer) {
        *ppvObject = static_cast<IDatabaseServer*>(this);
        // The pointer handed out carries its own reference, which the client gives back with
        // Release.
        AddRef();
        return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
}

// fetch_add returns the count before the change, so 1 is added to report the new one.
ULONG CDatabaseServer::AddRef() { return references.fetch_add(1) + 1; }

ULONG CDatabaseServer::Release()
{
    // The new count is kept in a local because no member may be touched after delete. With one
    // reference held, fetch_sub returns 1 and left becomes 0; just the thread that takes it there
    // deletes the object.
    const ULONG left = references.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

// A second call keeps the existing database with its state. A fresh one is made only when there is
// none, which is the case at the start and again after finalShutDown.
HRESULT CDatabaseServer::createDB()
{
    if (!database)
        database = std::make_unique<PlcVarDatabase>();
    return S_OK;
}

HRESULT CDatabaseServer::setupComm(BYTE loadDefaults)
{
    // Any non-zero BYTE counts as true, not just 1.
    if (database)
        database->setupNow(loadDefaults != 0);
    return S_OK;
}

// The order matters: the database is first asked to end, then its supervisor is waited for, and
// only then is the object deleted, so the supervisor does not run on a destroyed database. A
// second call finds no database and returns at once.
HRESULT CDatabaseServer::finalShutDown()
{
    if (!database)
        return S_OK;
    database->requestFinalShutdown();
    database->waitForSupervisorEnd();
    // Holds the caller for a further 100 ms, so a shutdown takes at least that long even when the
    // supervisor has already ended.
    Sleep(100);
    database.reset();
    return S_OK;
}

// Area, datablock, bit address and device together select the variable. With a null value pointer
// the database is still asked, and only the result is dropped.
HRESULT CDatabaseServer::readBoolean(INT variableArea, INT datablockNumber, INT bitAddress,
                                     INT deviceID, BYTE* value)
{
    if (database)
        put(value, database->readBoolean(variableArea, datablockNumber, bitAddress, deviceID));
    return S_OK;
}

// The result is a full INT, unlike the BYTE of readBoolean, so the caller's place must be of that
// size.
HRESULT CDatabaseServer::readRegister(INT variableArea, INT datablockNumber, INT bitAddress,
                                      INT deviceID, INT* value)
{
    if (database)
        put(value, database->readRegister(variableArea, datablockNumber, bitAddress, deviceID));
    return S_OK;
}

HRESULT CDatabaseServer::readDoubleRegister(INT variableArea, INT datablockNumber, INT address,
                                            INT deviceID, INT* value)
{
    if (database)
        put(value, database->readDoubleRegister(variableArea, datablockNumber, address, deviceID));
    return S_OK;
}

// With maxLength 20 the size is 21, room for 20 characters and the terminator; with 1000 it is
// held at 256. A maxLength of 0 stores just the terminator, and a negative one leaves the buffer
// untouched. The database is given the original maxLength, not the limited one.
HRESULT CDatabaseServer::readString(INT variableArea, INT datablockNumber, INT address,
                                    INT maxLength, INT charSet, INT deviceID, CHAR* lpszString)
{
    // The caller's buffer holds maxLength + 1 bytes; never more than 256 are written.
    if (database && maxLength >= 0)
        copyBoundedText(lpszString, std::min(maxLength, 255) + 1,
                        database->readString(variableArea, datablockNumber, address, maxLength,
                                             charSet, deviceID));
    return S_OK;
}

// Takes the same four selectors as readBoolean, so a client can ask about validity first and then
// read with the same arguments.
HRESULT CDatabaseServer::hasValidPolledBoolean(INT variableArea, INT datablockNumber,
                                               INT bitAddress, INT deviceID, CHAR* isValid)
{
    if (database)
        put(isValid,
            database->hasValidPolledBoolean(variableArea, datablockNumber, bitAddress, deviceID));
    return S_OK;
}

HRESULT CDatabaseServer::hasValidPolledInt16(INT variableArea, INT datablockNumber, INT address,
                                             INT deviceID, CHAR* isValid)
{
    if (database)
        put(isValid,
            database->hasValidPolledInt16(variableArea, datablockNumber, address, deviceID));
    return S_OK;
}

// There is no out-parameter in the pollAdd methods, so S_OK says only that the call returned, not
// that the database took the variable.
HRESULT CDatabaseServer::pollAddBooleanVariable(INT variabelArea, INT datablockNumber,
                                                INT bitAddress, INT deviceID)
{
    if (database)
        database->pollAddBoolean(variabelArea, datablockNumber, bitAddress, deviceID);
    return S_OK;
}

HRESULT CDatabaseServer::pollAddDoubleIntegerVariable(INT mVariableArea, INT mDatablockNumber,
                                                      INT address, INT deviceID)
{
    if (database)
        database->pollAddInt32(mVariableArea, mDatablockNumber, address, deviceID);
    return S_OK;
}

HRESULT CDatabaseServer::pollAddIntegerVariable(INT variableArea, INT datablockNumber, INT address,
                                                INT deviceID)
{
    if (database)
        database->pollAddInt16(variableArea, datablockNumber, address, deviceID);
    return S_OK;
}

// maxLength goes on unchanged here; the limit of 255 in readString concerns just the copy into the
// caller's buffer.
HRESULT CDatabaseServer::pollAddStringVariable(INT variableArea, INT datablockNumber, INT address,
                                               INT maxLength, INT deviceID)
{
    if (database)
        database->pollAddString(variableArea, datablockNumber, address, maxLength, deviceID);
    return S_OK;
}

// pollStart and pollStop are forwarded apart from start and stop; in this class neither pair
// triggers the other.
HRESULT CDatabaseServer::pollStart()
{
    if (database)
        database->pollStart();
    return S_OK;
}

// The outcome of the write is in writeResult, since the HRESULT is S_OK either way. A null
// writeResult loses the outcome but not the write. state is passed on as it came, without being
// reduced to 0 or 1.
HRESULT CDatabaseServer::writeBoolean(INT variableArea, INT datablockNumber, INT bitAddress,
                                      INT state, INT deviceID, BYTE* writeResult)
{
    if (database)
        put(writeResult,
            database->writeBoolean(variableArea, datablockNumber, bitAddress, state, deviceID));
    return S_OK;
}

// No range check is made here, so a value that does not fit in 16 bits, such as 70000, is not
// refused by this method.
HRESULT CDatabaseServer::writeInt16(INT variableArea, INT datablockNumber, INT address, INT value,
                                    INT deviceID, BYTE* writeResult)
{
    if (database)
        put(writeResult,
            database->writeInt16(variableArea, datablockNumber, address, value, deviceID));
    return S_OK;
}

HRESULT CDatabaseServer::nySetupComm(INT link, CHAR* lpszIp, INT portNo, BYTE*, BYTE,
                                     BYTE keepConnection, INT protocol, INT slaveID, INT,
                                     BYTE enblLifeBit, CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                                     BYTE useWordSwap, INT pollInterval, INT enable)
{
    // Tested before anything else, so a call without a database shows no message box and builds no
    // parameters.
    if (!database)
        return S_OK;
    MessageBox(nullptr, "TODO: Implementera siemensS7Rack och siemensS7Slot", "HMIKorvoPlcVar",
               MB_OK);
    // This older form takes over neither the Bluetooth address, SPP nor the default datablock.
    const CommParam given = makeParams(link, lpszIp, portNo, nullptr, 0, keepConnection, protocol,
                                       slaveID, 0, enblLifeBit, lpszLifeBitAddress, use32bitReg,
                                       useWordSwap, pollInterval, 0, 0, enable);
    // Channel 0 and the null window stand in for arguments this form does not have;
    // checkConnection_2023q1 passes real ones.
    database->applyParameters(given, 0, nullptr, false, false);
    return S_OK;
}

HRESULT CDatabaseServer::start()
{
    if (database)
        database->start();
    return S_OK;
}

// Uses the same selectors as hasValidPolledBoolean, so both calls name a variable in the same way.
HRESULT CDatabaseServer::clearValidPolledBoolean(INT variableArea, INT datablockNumber,
                                                 INT bitAddress, INT deviceID)
{
    if (database)
        database->clearValidPolledBoolean(variableArea, datablockNumber, bitAddress, deviceID);
    return S_OK;
}

// The setup calls carry a poll interval among their parameters as well; this one hands over the
// interval alone.
HRESULT CDatabaseServer::setPollInterval(INT pollInterval)
{
    if (database)
        database->setPollInterval(pollInterval);
    return S_OK;
}

HRESULT CDatabaseServer::pollStop()
{
    if (database)
        database->pollStop();
    return S_OK;
}

// Forwards only the clearing; polling is not stopped or started again by this method.
HRESULT CDatabaseServer::pollClearList()
{
    if (database)
        database->pollClearList();
    return S_OK;
}

HRESULT CDatabaseServer::writeInt32(INT variableArea, INT datablockNumber, INT address, INT value,
                                    INT deviceID, BYTE* writeResult)
{
    if (database)
        put(writeResult,
            database->writeInt32(variableArea, datablockNumber, address, value, deviceID));
    return S_OK;
}

// The value stays a FLOAT up to the database call; no conversion to register contents happens
// here.
HRESULT CDatabaseServer::writeFloat(INT variableArea, INT datablockNumber, INT address, FLOAT value,
                                    INT deviceID, BYTE* writeResult)
{
    if (database)
        put(writeResult,
            database->writeFloat(variableArea, datablockNumber, address, value, deviceID));
    return S_OK;
}

// Follows the same path as nySetupComm, but takes the Bluetooth address, the SPP flag, the default
// datablock and the S7 rack and slot from the caller instead of filling in null and zeros.
HRESULT CDatabaseServer::nyNySetupComm(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC,
                                       BYTE useSpp, BYTE keepConnection, INT protocol, INT slaveID,
                                       INT S7DefaultDB, BYTE enblLifeBit, CHAR* lpszLifeBitAddress,
                                       BYTE use32bitReg, BYTE useWordSwap, INT pollInterval,
                                       INT S7Rack, INT S7Slot, INT enable)
{
    if (database)
        database->applyParameters(makeParams(link, lpszIp, portNo, lpszMAC, useSpp, keepConnection,
                                             protocol, slaveID, S7DefaultDB, enblLifeBit,
                                             lpszLifeBitAddress, use32bitReg, useWordSwap,
                                             pollInterval, S7Rack, S7Slot, enable),
                                  0, nullptr, false, false);
    return S_OK;
}

// The result is left untouched when there is no database, so a client that loops on it needs to
// set a starting value first.
HRESULT CDatabaseServer::isSwitchingPLC(BYTE* result)
{
    if (database)
        put(result, database->isSwitchingPLC());
    return S_OK;
}

// The four byte methods have no deviceID, unlike the Boolean and integer ones, so a client cannot
// choose a device for them.
HRESULT CDatabaseServer::writeByte(INT variableArea, INT datablockNumber, INT address, INT value,
                                   BYTE* writeResult)
{
    if (database)
        put(writeResult, database->writeByte(variableArea, datablockNumber, address, value));
    return S_OK;
}

// The third selector is called bitAddress here and in readByte, but address in writeByte and
// hasValidPolledByte. This class forwards it unchanged in each and does not convert between the
// two.
HRESULT CDatabaseServer::pollAddByteVariable(INT variableArea, INT datablockNumber, INT bitAddress)
{
    if (database)
        database->pollAddByte(variableArea, datablockNumber, bitAddress);
    return S_OK;
}

HRESULT CDatabaseServer::hasValidPolledByte(INT variableArea, INT datablockNumber, INT address,
                                            CHAR* isValid)
{
    if (database)
        put(isValid, database->hasValidPolledByte(variableArea, datablockNumber, address));
    return S_OK;
}

HRESULT CDatabaseServer::hasValidPolledInt32(INT variableArea, INT datablockNumber, INT address,
                                             INT deviceID, CHAR* isValid)
{
    if (database)
        put(isValid,
            database->hasValidPolledInt32(variableArea, datablockNumber, address, deviceID));
    return S_OK;
}

// The byte comes back in an INT, so value must point to a whole INT and not to a single byte.
HRESULT CDatabaseServer::readByte(INT variableArea, INT datablockNumber, INT bitAddress, INT* value)
{
    if (database)
        put(value, database->readByte(variableArea, datablockNumber, bitAddress));
    return S_OK;
}

// The text is cut to bufSize - 1 characters: a bufSize of 8 keeps 7 and the terminator. Here the
// caller states the real buffer size, so the 255 limit of readString does not apply. A null buffer
// or a bufSize of 0 or less writes nothing, although the database is still asked.
HRESULT CDatabaseServer::getVariableDesignation(INT variableArea, INT datablockNumber, INT size,
                                                INT address, INT deviceID, CHAR* lpszDesignation,
                                                INT bufSize)
{
    if (database)
        copyBoundedText(
            lpszDesignation, bufSize,
            database->variableDesignation(variableArea, datablockNumber, size, address, deviceID));
    return S_OK;
}

HRESULT CDatabaseServer::setModbusMaxBlockSize(INT value)
{
    if (database)
        database->setModbusMaxBlockSize(value);
    return S_OK;
}

HRESULT CDatabaseServer::setModbusOptimizerState(INT state)
{
    if (database)
        database->setModbusOptimizerState(state);
    return S_OK;
}

// The offset travels beside bitAddress in the three RegisterOffset methods; this class does not
// fold the two into one address.
HRESULT CDatabaseServer::pollAddBooleanVariableRegisterOffset(INT variabelArea, INT datablockNumber,
                                                              INT bitAddress, INT offset,
                                                              INT deviceID)
{
    if (database)
        database->pollAddBooleanRegisterOffset(variabelArea, datablockNumber, bitAddress, offset,
                                               deviceID);
    return S_OK;
}

HRESULT CDatabaseServer::hasValidPolledBooleanRegisterOffset(INT variableArea, INT datablockNumber,
                                                             INT bitAddress, INT offset,
                                                             INT deviceID, CHAR* isValid)
{
    if (database)
        put(isValid, database->hasValidPolledBooleanRegisterOffset(variableArea, datablockNumber,
                                                                   bitAddress, offset, deviceID));
    return S_OK;
}

HRESULT CDatabaseServer::readBooleanRegisterOffset(INT variableArea, INT datablockNumber,
                                                   INT bitAddress, INT offset, INT deviceID,
                                                   BYTE* value)
{
    if (database)
        put(value, database->readBooleanRegisterOffset(variableArea, datablockNumber, bitAddress,
                                                       offset, deviceID));
    return S_OK;
}

HRESULT CDatabaseServer::setEnableFC06State(INT state)
{
    if (database)
        database->setEnableFC06State(state);
    return S_OK;
}

// Hands over the same parameters as nyNySetupComm plus the caller's channel and window. The two
// void pointers are ignored. No result comes back through the signature, so S_OK does not mean
// that a connection was made.
HRESULT CDatabaseServer::checkConnection_2023q1(INT link, CHAR* lpszIp, INT portNo, BYTE* lpszMAC,
                                                BYTE useSpp, BYTE keepConnection, INT protocol,
                                                INT slaveID, INT S7DefaultDB, BYTE enblLifeBit,
                                                CHAR* lpszLifeBitAddress, BYTE use32bitReg,
                                                BYTE useWordSwap, INT pollInterval, INT S7Rack,
                                                INT S7Slot, INT enable, void*, void*, INT channel,
                                                HWND hwnd)
{
    if (database)
        database->applyParameters(makeParams(link, lpszIp, portNo, lpszMAC, useSpp, keepConnection,
                                             protocol, slaveID, S7DefaultDB, enblLifeBit,
                                             lpszLifeBitAddress, use32bitReg, useWordSwap,
                                             pollInterval, S7Rack, S7Slot, enable),
                                  channel, hwnd, false, false);
    return S_OK;
}

HRESULT CDatabaseServer::isReadyToRegisterPolling(CHAR* result)
{
    if (database)
        put(result, database->isReadyToRegisterPolling());
    return S_OK;
}

// The database object stays in place after this; finalShutDown is what removes it.
HRESULT CDatabaseServer::stop()
{
    if (database)
        database->stop();
    return S_OK;
}

// The first step of finalShutDown on its own, without the wait and without deleting the database.
// A client can ask for the end here and wait for it later with completeFinalShutdownComm.
HRESULT CDatabaseServer::requestFinalShutdownComm()
{
    if (database)
        database->requestFinalShutdown();
    return S_OK;
}

// Waits as finalShutDown does but keeps the database object, which is deleted by a later
// finalShutDown or by the destructor that calls it. It makes no shutdown request itself, so
// requestFinalShutdownComm belongs before it.
HRESULT CDatabaseServer::completeFinalShutdownComm()
{
    if (database)
        database->waitForSupervisorEnd();
    return S_OK;
}

HRESULT CDatabaseServer::setAlwaysReadFullBytes(INT state)
{
    if (database)
        database->setAlwaysReadFullBytes(state);
    return S_OK;
}

HRESULT CDatabaseServer::setDisconnectOnRxTimeout(INT state)
{
    if (database)
        database->setDisconnectOnRxTimeout(state);
    return S_OK;
}

// The caller's buffer and its size go straight to the database instead of through copyBoundedText,
// so a null buffer is filtered out here.
HRESULT CDatabaseServer::getLastErrorForWrite(CHAR* lpszErrorMessage, INT size)
{
    if (database && lpszErrorMessage)
        database->takeLastErrorForWrite(lpszErrorMessage, size);
    return S_OK;
}
