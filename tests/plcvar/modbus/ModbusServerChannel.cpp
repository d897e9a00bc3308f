#include "ModbusServerChannel.h"

#include "plcvar/server/CDatabaseServer.h"
#include "platform/WindowHandles.h"

#include <chrono>
#include <thread>

ModbusServerChannel::ModbusServerChannel(const Options& options) {
    // The callback sets a member through this, so the window must exist before start() and must
    // not outlive the object.
    window = WindowHandles::create([this](HWND, UINT message, WPARAM, LPARAM) {
        if (message == WM_PLCVAR_REGISTER_POLLING)
            noticed.store(true);
    });
    void* created = nullptr;
    // On failure server stays null and noticed false. Test ready() before using a wrapper, since
    // they all dereference server.
    if (CDatabaseServer::create(nullptr, IID_IDatabaseServer, &created) != S_OK)
        return;
    server = static_cast<IDatabaseServer*>(created);
    server->createDB();
    char host[] = "127.0.0.1";
    char lifeBit[] = "";
    server->checkConnection_2023q1(PLC_LINK_TCPIP, host, options.port, nullptr, 0, 0,
                                   options.protocol, options.slaveID, 0, 0, lifeBit,
                                   options.use32bitReg, options.useWordSwap, 0, 0, 0, 0xFFFF,
                                   nullptr, nullptr, 0, window);
    server->start();
    // The result is dropped: without a notice the constructor returns after 5 s and ready() stays
    // false.
    waitUntil([this] { return noticed.load(); });
}

ModbusServerChannel::~ModbusServerChannel() {
    if (server != nullptr) {
        server->stop();
        server->requestFinalShutdownComm();
        server->completeFinalShutdownComm();
        server->finalShutDown();
        server->Release();
    }
    // Last, because the server was given this handle and has been released by now.
    WindowHandles::destroy(window);
}

// The condition is tested before the deadline, so a timeout of 0 still tests it once.
bool ModbusServerChannel::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int ModbusServerChannel::readRegister(int area, int address, int device) const {
    INT value = -1;
    server->readRegister(area, 0, address, device, &value);
    return value;
}

// -1 is also the signed reading of 0xFFFFFFFF; ask validInt32 to tell a polled value from the
// preset.
int ModbusServerChannel::readDouble(int area, int address, int device) const {
    INT value = -1;
    server->readDoubleRegister(area, 0, address, device, &value);
    return value;
}

bool ModbusServerChannel::readBoolean(int area, int bitAddress, int device) const {
    BYTE value = 0;
    server->readBoolean(area, 0, bitAddress, device, &value);
    return value != 0;
}

bool ModbusServerChannel::validInt16(int area, int address, int device) const {
    CHAR valid = 0;
    server->hasValidPolledInt16(area, 0, address, device, &valid);
    return valid != 0;
}

bool ModbusServerChannel::validInt32(int area, int address, int device) const {
    CHAR valid = 0;
    server->hasValidPolledInt32(area, 0, address, device, &valid);
    return valid != 0;
}

bool ModbusServerChannel::validBoolean(int area, int bitAddress, int device) const {
    CHAR valid = 0;
    server->hasValidPolledBoolean(area, 0, bitAddress, device, &valid);
    return valid != 0;
}

bool ModbusServerChannel::writeInt16(int area, int address, int value, int device) const {
    BYTE result = 0;
    server->writeInt16(area, 0, address, value, device, &result);
    return result != 0;
}

bool ModbusServerChannel::writeInt32(int area, int address, int value, int device) const {
    BYTE result = 0;
    server->writeInt32(area, 0, address, value, device, &result);
    return result != 0;
}

bool ModbusServerChannel::writeFloat(int area, int address, float value, int device) const {
    BYTE result = 0;
    server->writeFloat(area, 0, address, value, device, &result);
    return result != 0;
}

bool ModbusServerChannel::writeBoolean(int area, int bitAddress, bool state, int device) const {
    BYTE result = 0;
    server->writeBoolean(area, 0, bitAddress, state ? 1 : 0, device, &result);
    return result != 0;
}

std::string ModbusServerChannel::lastWriteError() const {
    // Zero-filled, so the result is a terminated string even if the call writes nothing.
    char text[256] = {};
    server->getLastErrorForWrite(text, sizeof text);
    return text;
}
