#pragma once
// One channel of the real server library, driven as plcpoll drives it: create the DatabaseServer
// object, createDB, checkConnection_2023q1 over TCP to 127.0.0.1, start, wait for the
// registration notice. The test then registers, calls pollStart and reads. The destructor always
// shuts the channel down.
#include "ThreadCosts.h"
#include "plcvar/interface/IDatabaseServer.h"

#include <atomic>
#include <functional>
#include <string>

class PlcServerChannel {
public:
    struct Options {
        int protocol = PLC_PROTOCOL_COMLI;
        int port = 0;
        int slaveID = 1;
        int defaultDatablock = 0;
        int rack = 0;
        int slot = 2;
        // Octal bit address of the life-bit word; empty leaves the life bit off.
        std::string lifeBitAddress;
        bool use32bitReg = false;
        bool useWordSwap = false;
    };

    explicit PlcServerChannel(const Options& options);
    ~PlcServerChannel();
    PlcServerChannel(const PlcServerChannel&) = delete;
    PlcServerChannel& operator=(const PlcServerChannel&) = delete;

    // True once the registration notice has arrived (within 5 s).
    bool ready() const { return noticed.load(); }
    IDatabaseServer* operator->() const { return server; }

    // device is the Modbus unit; 0 is the channel's own.
    int readRegister(int area, int db, int address, int device = 0) const;
    int readDouble(int area, int db, int address, int device = 0) const;
    int readByte(int area, int db, int address) const;
    bool readBoolean(int area, int db, int bitAddress, int device = 0) const;
    std::string readString(int area, int db, int address, int maxLength) const;
    bool validInt16(int area, int db, int address, int device = 0) const;
    bool validInt32(int area, int db, int address, int device = 0) const;
    bool validByte(int area, int db, int address) const;
    bool validBoolean(int area, int db, int bitAddress, int device = 0) const;
    bool writeInt16(int area, int db, int address, int value, int device = 0) const;
    bool writeInt32(int area, int db, int address, int value, int device = 0) const;
    bool writeFloat(int area, int db, int address, float value, int device = 0) const;
    bool writeByte(int area, int db, int address, int value) const;
    bool writeBoolean(int area, int db, int bitAddress, bool state, int device = 0) const;
    std::string lastWriteError() const;

    // Polls condition every 5 ms for up to timeoutMs.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
    // What the threads that came with the channel (and any made after it) cost over the time:
    // their wake-ups, and their CPU time as a share of one core.
    struct Costs {
        long wakeUps = 0;
        double cpuShare = 0;
    };
    Costs costsOver(int milliseconds) const;

private:
    // The threads that were there before the channel made its own.
    std::set<int> threadsBefore = ThreadCosts::threadIds();
    IDatabaseServer* server = nullptr;
    HWND window = nullptr;
    std::atomic<bool> noticed{false};
};
