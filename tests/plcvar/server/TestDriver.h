#pragma once
// A protocol driver for the engine's tests: it speaks no protocol, counts as answering while its
// link is connected, serves 16-bit writes from its process turn and records life-bit words.
#include "plcvar/server/PlcProtocolDriverTransaction.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

class TestDriver : public PlcProtocolDriverTransaction {
public:
    TestDriver();
    ~TestDriver() override;

    // When false the driver never counts as connected to its PLC.
    std::atomic<bool> answering{true};
    // When false the communication thread leaves write requests pending.
    std::atomic<bool> serveWrites{true};
    // How long a served write takes, counted in process turns of about 10 ms.
    std::atomic<int> writeTurns{1};
    // Life-bit words go out as ordinary synchronous writes to register address >> 4.
    std::atomic<bool> lifeBitThroughWrite{false};
    // Served writes fail; one to register 1 leaves the text "Refused register 1", any other none.
    std::atomic<bool> failWrites{false};

    std::vector<std::pair<int, int>> lifeBitWords();
    std::vector<std::pair<int, int>> writes();
    // The driver built last, while the engine still owns it.
    static TestDriver* latest();

    void clearValidPolledBoolean(int area, int db, int bitAddress, int device) override;
    std::string getVariableDesignation(int area, int db, int size, int address,
                                       int device) override;
    bool hasValidPolledBoolean(int area, int db, int bitAddress, int device) override;
    bool hasValidPolledInt16(int area, int db, int address, int device) override;
    bool hasValidPolledInt32(int area, int db, int address, int device) override;
    bool hasValidPolledString(int area, int db, int address, int length, int device) override;
    void pollStart() override;
    void pollStop() override;
    bool readBoolean(int area, int db, int bitAddress, int device) override;
    int readInt32(int area, int db, int address, int device) override;
    int readInt16(int area, int db, int address, int device) override;
    void process(PlcConnectionBase* link, bool running) override;
    bool writeLifeBitWord(int area, int db, int lifeBitAddress, int value, int device) override;
    bool writeInt16(int area, int db, int address, int value, int device) override;
    bool writeInt32(int area, int db, int address, int value, int device) override;
    bool writeFloat(int area, int db, int address, float value, int device) override;
    void pollAddInt16(int area, int db, int address, int device) override;
    void setPollInterval(int milliseconds) override;
    void pollAddBoolean(int area, int db, int bitAddress, int device) override;
    void pollAddString(int area, int db, int address, int length, int device) override;
    std::string readString(int area, int db, int address, int length, int charSet,
                           int device) override;
    std::string protocolName() override;

private:
    CommunicationAreaBase writeRequest;
    int writeAddress = 0;
    int writeValue = 0;
    int turnsLeft = 0;

    std::mutex recordLock;
    std::vector<std::pair<int, int>> lifeBit;
    std::vector<std::pair<int, int>> written;
    // Registers "polled" by the driver: a registered register reads back its address.
    std::map<int, int> registers;
    std::atomic<bool> planned{false};
};
