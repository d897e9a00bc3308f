/*
 * Plays a database server for tests, so that they can check what was asked of it. Writes, start,
 * the connection check and the final release each add a line to a log, while reads and validity
 * queries answer from values the tests have put there. That state sits in one Shared object behind
 * a mutex and outlives the servers, which themselves hold just a reference count, a window and a
 * channel. checkConnection_2023q1 has to come before start, because it supplies the window and
 * channel that start uses for its notice.
 */
#include "RecordingServer.h"

#include "platform/WindowHandles.h"

#include <cstring>

RecordingServer::Shared& RecordingServer::shared()
{
    // Built on first use and kept until the process ends, so the log can still be read after the
    // last server is gone.
    static Shared s;
    return s;
}

std::vector<std::string> RecordingServer::calls()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    // The copy is made while the guard is held, so the caller can walk through it while servers go
    // on recording.
    return shared().calls;
}

void RecordingServer::reset()
{
    Shared& s = shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.calls.clear();
    s.values.clear();
    s.strings.clear();
    // From here on the defaults of Shared are restored by hand; a new field there needs a line
    // here too. liveObjects is left out on purpose: servers still alive will decrement it later,
    // and zeroing it would take the count below zero.
    s.valid = true;
    s.writeResult = 1;
    s.postNoticeOnStart = true;
    s.createResults.clear();
}

RecordingServer::RecordingServer()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    ++shared().liveObjects;
}

RecordingServer::~RecordingServer()
{
    std::lock_guard<std::mutex> guard(shared().lock);
    --shared().liveObjects;
}

void RecordingServer::record(const std::ostream& line)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    // The insertion operators hand back a plain ostream, hence the parameter type and the cast
    // down. The cast holds only because callers pass an ostringstream; another kind of stream
    // would be undefined behaviour. The function takes the lock itself, so it must not be called
    // with the lock held.
    shared().calls.push_back(static_cast<const std::ostringstream&>(line).str());
}

int RecordingServer::value(int area, int datablock, int address)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    auto it = shared().values.find({area, datablock, address});
    // An address no test has set reads as 0. Using find keeps such a read from adding an entry to
    // the map.
    return it == shared().values.end() ? 0 : it->second;
}

HRESULT RecordingServer::QueryInterface(REFIID riid, void** object)
{
    if (!object)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDatabaseServer) {
        *object = static_cast<IDatabaseServer*>(this);
        // The caller receives a reference of its own and has to release it.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG RecordingServer::AddRef()
{
    return ++references_;
}

ULONG RecordingServer::Release()
{
    const ULONG left = --references_;
    if (left == 0) {
        // Recorded while channel_ still exists. record has given the lock back by the time the
        // destructor takes it, which matters because the mutex is not recursive.
        record(std::ostringstream() << "release " << channel_);
        delete this;
    }
    // The count comes from the local copy, since the members are gone after delete.
    return left;
}

HRESULT RecordingServer::readBoolean(INT area, INT datablock, INT address, INT, BYTE* value)
{
    *value = this->value(area, datablock, address) ? 1 : 0;
    return S_OK;
}

// Returns the low 16 bits as an unsigned number: a stored -10 reads as 65526, and 70000 reads as
// 4464.
HRESULT RecordingServer::readRegister(INT area, INT datablock, INT address, INT, INT* value)
{
    *value = this->value(area, datablock, address) & 0xFFFF;
    return S_OK;
}

// Passes the whole stored value on, so a negative number stays negative here, unlike in
// readRegister.
HRESULT RecordingServer::readDoubleRegister(INT area, INT datablock, INT address, INT, INT* value)
{
    *value = this->value(area, datablock, address);
    return S_OK;
}

// Keeps the low 8 bits, so a stored 300 reads as 44.
HRESULT RecordingServer::readByte(INT area, INT datablock, INT address, INT* value)
{
    *value = this->value(area, datablock, address) & 0xFF;
    return S_OK;
}

// The text is cut to maxLength characters and the terminating zero comes on top, so the buffer
// needs maxLength + 1 bytes.
HRESULT RecordingServer::readString(INT area, INT datablock, INT address, INT maxLength, INT, INT, CHAR* text)
{
    std::lock_guard<std::mutex> guard(shared().lock);
    // The index operator adds an empty entry for an address without a text, which then reads as an
    // empty string.
    const std::string s = shared().strings[{area, datablock, address}].substr(0, std::size_t(maxLength));
    std::memcpy(text, s.c_str(), s.size() + 1);
    return S_OK;
}

// This and the three queries after it ignore the address and share one flag, so a test turns all
// of them valid or invalid at once.
HRESULT RecordingServer::hasValidPolledBoolean(INT, INT, INT, INT, CHAR* isValid)
{
    *isValid = shared().valid ? 1 : 0;
    return S_OK;
}

HRESULT RecordingServer::hasValidPolledInt16(INT, INT, INT, INT, CHAR* isValid)
{
    *isValid = shared().valid ? 1 : 0;
    return S_OK;
}

HRESULT RecordingServer::hasValidPolledByte(INT, INT, INT, CHAR* isValid)
{
    *isValid = shared().valid ? 1 : 0;
    return S_OK;
}

HRESULT RecordingServer::hasValidPolledInt32(INT, INT, INT, INT, CHAR* isValid)
{
    *isValid = shared().valid ? 1 : 0;
    return S_OK;
}

// A write is logged but not stored in values, so a later read still gives what the test set. The
// outcome travels in the result byte; the HRESULT is S_OK whatever that byte says.
HRESULT RecordingServer::writeBoolean(INT area, INT datablock, INT address, INT state, INT deviceID, BYTE* result)
{
    record(std::ostringstream() << "writeBoolean " << area << " " << datablock << " " << address << " " << state << " " << deviceID);
    *result = shared().writeResult;
    return S_OK;
}

HRESULT RecordingServer::writeInt16(INT area, INT datablock, INT address, INT value, INT deviceID, BYTE* result)
{
    record(std::ostringstream() << "writeInt16 " << area << " " << datablock << " " << address << " " << value << " " << deviceID);
    *result = shared().writeResult;
    return S_OK;
}

HRESULT RecordingServer::writeInt32(INT area, INT datablock, INT address, INT value, INT deviceID, BYTE* result)
{
    record(std::ostringstream() << "writeInt32 " << area << " " << datablock << " " << address << " " << value << " " << deviceID);
    *result = shared().writeResult;
    return S_OK;
}

HRESULT RecordingServer::writeFloat(INT area, INT datablock, INT address, FLOAT value, INT deviceID, BYTE* result)
{
    // The value has the stream's default format of six significant digits: 0.1 is logged as "0.1"
    // and 1234567 as "1.23457e+06". Expected lines must be written that way.
    record(std::ostringstream() << "writeFloat " << area << " " << datablock << " " << address << " " << value << " " << deviceID);
    *result = shared().writeResult;
    return S_OK;
}

HRESULT RecordingServer::writeByte(INT area, INT datablock, INT address, INT value, BYTE* result)
{
    record(std::ostringstream() << "writeByte " << area << " " << datablock << " " << address << " " << value);
    *result = shared().writeResult;
    return S_OK;
}

HRESULT RecordingServer::getLastErrorForWrite(CHAR* text, INT size)
{
    const char* message = "Write refused by the PLC";
    std::strncpy(text, message, std::size_t(size));
    // strncpy leaves no terminator when the message fills the buffer, so the last byte is set by
    // hand. size must be at least 1.
    text[size - 1] = 0;
    return S_OK;
}

HRESULT RecordingServer::getVariableDesignation(INT area, INT datablock, INT size, INT address, INT deviceID,
                                                CHAR* text, INT bufSize)
{
    // Joins the arguments in the order of the signature, with size before address. Area 3,
    // datablock 0, size 16, address 2 and device 1 give "D3.0.16.2.1"; a bufSize of 8 cuts that to
    // "D3.0.16".
    const std::string s = "D" + std::to_string(area) + "." + std::to_string(datablock) + "." +
                          std::to_string(size) + "." + std::to_string(address) + "." + std::to_string(deviceID);
    std::strncpy(text, s.c_str(), std::size_t(bufSize));
    text[bufSize - 1] = 0;
    return S_OK;
}

HRESULT RecordingServer::checkConnection_2023q1(INT link, CHAR* ip, INT port, BYTE* mac, BYTE useSpp,
                                                BYTE keepConnection, INT protocol, INT slaveID, INT s7DefaultDB,
                                                BYTE lifeBit, CHAR* lifeBitAddress, BYTE use32bitReg,
                                                BYTE wordSwap, INT pollInterval, INT rack, INT slot, INT enable,
                                                void* registerFunction, void* frame, INT channel, HWND hwnd)
{
    // Kept for start, which posts to this window, and for the start and release lines, which name
    // the channel.
    window_ = hwnd;
    channel_ = channel;
    // The unary plus makes a BYTE print as a number instead of a character. enable is written in
    // hex, so 16 becomes 0x10, and std::dec then restores decimal for the channel. Pointers are
    // logged only as present or null, because their addresses differ from run to run. The three
    // texts must be terminated strings.
    record(std::ostringstream() << "checkConnection_2023q1 " << link << " '" << ip << "' " << port << " '"
                                << reinterpret_cast<const char*>(mac) << "' " << +useSpp << " " << +keepConnection
                                << " " << protocol << " " << slaveID << " " << s7DefaultDB << " " << +lifeBit << " '"
                                << lifeBitAddress << "' " << +use32bitReg << " " << +wordSwap << " " << pollInterval
                                << " " << rack << " " << slot << " 0x" << std::hex << enable << std::dec << " "
                                << (registerFunction ? "fn" : "null") << " " << (frame ? "frame" : "null") << " "
                                << channel << " " << (hwnd ? "hwnd" : "null"));
    return S_OK;
}

HRESULT RecordingServer::start()
{
    record(std::ostringstream() << "start " << channel_);
    // Without a window from checkConnection_2023q1 nothing is posted. The notice carries the
    // channel in its first parameter, so a window serving several channels can tell them apart.
    if (shared().postNoticeOnStart && window_)
        PostMessage(window_, WM_PLCVAR_REGISTER_POLLING, WPARAM(channel_), 0);
    return S_OK;
}

// Always ready, and not logged, so repeated asking does not change the lines a test compares.
HRESULT RecordingServer::isReadyToRegisterPolling(CHAR* result)
{
    *result = 1;
    return S_OK;
}

HRESULT RecordingServer::isSwitchingPLC(BYTE* result)
{
    *result = 0;
    return S_OK;
}
