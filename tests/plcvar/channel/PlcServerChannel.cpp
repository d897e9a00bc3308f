/*
 * Drives one IDatabaseServer through a whole channel life and turns its out-parameter calls into
 * plain return values. The constructor makes the window, creates and configures the server, starts
 * it and waits for the window message that sets noticed; the destructor takes these down in
 * reverse. In between, the read, validity and write helpers each pass a preset local to the server
 * and return what it holds afterwards, dropping the call's own result. They use server without a
 * null test, so a caller checks ready() first.
 */
#include "PlcServerChannel.h"

#include "plcvar/server/CDatabaseServer.h"
#include "platform/WindowHandles.h"

#include <chrono>
#include <thread>

namespace {
// The default selection mask leaves rack and slot out.
constexpr int ENABLE_ALL = 0xFFFF | 0x10000 | 0x20000;
}

PlcServerChannel::PlcServerChannel(const Options& options)
{
    // The window has to exist before checkConnection_2023q1, which is given its handle. The flag
    // is atomic because the handler sets it while other code polls it.
    window = WindowHandles::create([this](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_PLCVAR_REGISTER_POLLING)
            noticed.store(true);
    });
    void* created = nullptr;
    // On failure server stays null, so the destructor skips the shutdown calls and only destroys
    // the window.
    if (CDatabaseServer::create(nullptr, IID_IDatabaseServer, &created) != S_OK)
        return;
    server = static_cast<IDatabaseServer*>(created);
    server->createDB();
    // host and lifeBit are local copies because options is const and the call is given writable
    // buffers.
    char host[] = "127.0.0.1";
    std::string lifeBit = options.lifeBitAddress;
    server->checkConnection_2023q1(PLC_LINK_TCPIP, host, options.port, nullptr, 0, 0,
                                   options.protocol, options.slaveID, options.defaultDatablock,
                                   lifeBit.empty() ? 0 : 1, lifeBit.data(), options.use32bitReg ? 1 : 0,
                                   options.useWordSwap ? 1 : 0, 0, options.rack,
                                   options.slot, ENABLE_ALL, nullptr, nullptr, 0, window);
    server->start();
    // The result is dropped: after 5 s without the notice the constructor still returns, and
    // ready() is what tells the two outcomes apart.
    waitUntil([this] { return noticed.load(); });
}

PlcServerChannel::~PlcServerChannel()
{
    if (server) {
        // Release comes last because the pointer must not be used after this object's reference is
        // given up.
        server->stop();
        server->requestFinalShutdownComm();
        server->completeFinalShutdownComm();
        server->finalShutDown();
        server->Release();
    }
    // The window outlives the server, which was given its handle, and its handler writes to a
    // member of this object.
    WindowHandles::destroy(window);
}

bool PlcServerChannel::waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0.
    // The wait can overrun by one sleep and one evaluation.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

PlcServerChannel::Costs PlcServerChannel::costsOver(int milliseconds) const
{
    // The selection is fixed here, so a thread started during the sleep is not counted.
    const ThreadCosts threads = ThreadCosts::since(threadsBefore);
    const long wakeUps = threads.wakeUps();
    const double cpu = threads.cpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // CPU seconds become a share of the interval: 0.05 s used over 500 ms gives 0.1. milliseconds
    // must be above 0.
    return {threads.wakeUps() - wakeUps, (threads.cpuSeconds() - cpu) * 1000 / milliseconds};
}

int PlcServerChannel::readRegister(int area, int db, int address, int device) const
{
    INT value = -1;
    server->readRegister(area, db, address, device, &value);
    return value;
}

int PlcServerChannel::readDouble(int area, int db, int address, int device) const
{
    INT value = -1;
    server->readDoubleRegister(area, db, address, device, &value);
    return value;
}

int PlcServerChannel::readByte(int area, int db, int address) const
{
    INT value = -1;
    server->readByte(area, db, address, &value);
    return value;
}

bool PlcServerChannel::readBoolean(int area, int db, int bitAddress, int device) const
{
    BYTE value = 0;
    server->readBoolean(area, db, bitAddress, device, &value);
    return value != 0;
}

std::string PlcServerChannel::readString(int area, int db, int address, int maxLength) const
{
    // The zero fill makes the result empty if nothing is written; the returned string ends at the
    // first zero byte.
    CHAR text[300] = {};
    server->readString(area, db, address, maxLength, 0, 0, text);
    return text;
}

bool PlcServerChannel::validInt16(int area, int db, int address, int device) const
{
    CHAR valid = 0;
    server->hasValidPolledInt16(area, db, address, device, &valid);
    return valid != 0;
}

bool PlcServerChannel::validInt32(int area, int db, int address, int device) const
{
    CHAR valid = 0;
    server->hasValidPolledInt32(area, db, address, device, &valid);
    return valid != 0;
}

bool PlcServerChannel::validByte(int area, int db, int address) const
{
    CHAR valid = 0;
    server->hasValidPolledByte(area, db, address, &valid);
    return valid != 0;
}

bool PlcServerChannel::validBoolean(int area, int db, int bitAddress, int device) const
{
    CHAR valid = 0;
    server->hasValidPolledBoolean(area, db, bitAddress, device, &valid);
    return valid != 0;
}

bool PlcServerChannel::writeInt16(int area, int db, int address, int value, int device) const
{
    // Starting from 0 makes a call that never sets the result count as a failed write.
    BYTE result = 0;
    server->writeInt16(area, db, address, value, device, &result);
    return result != 0;
}

bool PlcServerChannel::writeInt32(int area, int db, int address, int value, int device) const
{
    BYTE result = 0;
    server->writeInt32(area, db, address, value, device, &result);
    return result != 0;
}

bool PlcServerChannel::writeFloat(int area, int db, int address, float value, int device) const
{
    BYTE result = 0;
    server->writeFloat(area, db, address, value, device, &result);
    return result != 0;
}

bool PlcServerChannel::writeByte(int area, int db, int address, int value) const
{
    BYTE result = 0;
    server->writeByte(area, db, address, value, &result);
    return result != 0;
}

bool PlcServerChannel::writeBoolean(int area, int db, int bitAddress, bool state, int device) const
{
    BYTE result = 0;
    server->writeBoolean(area, db, bitAddress, state ? 1 : 0, device, &result);
    return result != 0;
}

std::string PlcServerChannel::lastWriteError() const
{
    CHAR text[300] = {};
    server->getLastErrorForWrite(text, sizeof text);
    return text;
}
