#pragma once
// One channel of the real server library, driven as the studio and plcpoll drive it: create the
// DatabaseServer object, createDB, checkConnection_2023q1 over TCP to 127.0.0.1, start, wait for
// the registration notice. The test then registers, calls pollStart and reads. The destructor
// always shuts the channel down.
#include "plcvar/interface/IDatabaseServer.h"

#include <atomic>
#include <functional>
#include <string>

class ModbusServerChannel {
public:
    struct Options {
        int protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS0;
        int port = 0;
        int slaveID = 1;
        bool use32bitReg = false;
        bool useWordSwap = false;
    };

    explicit ModbusServerChannel(const Options& options);
    ~ModbusServerChannel();
    ModbusServerChannel(const ModbusServerChannel&) = delete;
    ModbusServerChannel& operator=(const ModbusServerChannel&) = delete;

    // True once the registration notice has arrived (within 5 s).
    bool ready() const { return noticed.load(); }
    IDatabaseServer* operator->() const { return server; }

    int readRegister(int area, int address, int device = 0) const;
    int readDouble(int area, int address, int device = 0) const;
    bool readBoolean(int area, int bitAddress, int device = 0) const;
    bool validInt16(int area, int address, int device = 0) const;
    bool validInt32(int area, int address, int device = 0) const;
    bool validBoolean(int area, int bitAddress, int device = 0) const;
    bool writeInt16(int area, int address, int value, int device = 0) const;
    bool writeInt32(int area, int address, int value, int device = 0) const;
    bool writeFloat(int area, int address, float value, int device = 0) const;
    bool writeBoolean(int area, int bitAddress, bool state, int device = 0) const;
    std::string lastWriteError() const;

    // Polls condition every 5 ms for up to timeoutMs.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

private:
    IDatabaseServer* server = nullptr;
    HWND window = nullptr;
    std::atomic<bool> noticed{false};
};
