#pragma once
// Siemens S7 communication over ISO-on-TCP. Polls the registered bytes of datablocks, I, M, Q,
// counters and timers into byte images and carries out writes; every exchange runs to its end
// inside one process call on the communication thread.
#include "plcvar/drivers/s7/CommunicationAreaS5FW.h"
#include "plcvar/drivers/s7/S5Datablock.h"
#include "plcvar/drivers/s7/S7Frame.h"
#include "plcvar/server/PlcProtocolDriverTransaction.h"
#include "platform/WinTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class PlcProtocolDriverSiemensS7CommunicationIsoOnTCP : public PlcProtocolDriverTransaction {
public:
    PlcProtocolDriverSiemensS7CommunicationIsoOnTCP(int defaultDatablock, int rack, int slot);
    ~PlcProtocolDriverSiemensS7CommunicationIsoOnTCP() override;

    void clearValidPolledBoolean(int area, int db, int bitAddress, int device) override;
    std::string getVariableDesignation(int area, int db, int size, int address,
                                       int device) override;
    bool hasValidPolledBoolean(int area, int db, int bitAddress, int device) override;
    bool hasValidPolledInt16(int area, int db, int address, int device) override;
    bool hasValidPolledInt32(int area, int db, int address, int device) override;
    bool hasValidPolledByte(int area, int db, int address) override;
    bool hasValidPolledString(int area, int db, int address, int length, int device) override;
    void pollStart() override;
    void pollStop() override;
    bool readBoolean(int area, int db, int bitAddress, int device) override;
    int readByte(int area, int db, int address) override;
    int readInt32(int area, int db, int address, int device) override;
    int readInt16(int area, int db, int address, int device) override;
    int readSystemRegister(int index) override;
    void process(PlcConnectionBase* link, bool running) override;
    bool writeLifeBitWord(int area, int db, int lifeBitAddress, int value, int device) override;
    bool writeInt16(int area, int db, int address, int value, int device) override;
    bool writeInt32(int area, int db, int address, int value, int device) override;
    bool writeFloat(int area, int db, int address, float value, int device) override;
    bool writeSystemRegister(int index, int value) override;
    void pollAddByte(int area, int db, int address) override;
    void pollAddInt16(int area, int db, int address, int device) override;
    void setPollInterval(int milliseconds) override;
    void pollAddBoolean(int area, int db, int bitAddress, int device) override;
    void pollAddInt32(int area, int db, int address, int device) override;
    void pollAddString(int area, int db, int address, int length, int device) override;
    bool writeBoolean(int area, int db, int bitAddress, int state, int device) override;
    std::string readString(int area, int db, int address, int length, int charSet,
                           int device) override;
    std::string protocolName() override;
    bool writeByte(int area, int db, int address, int value) override;

    Clock::time_point nextProcessTime() override;
    bool awaitingAnswer() override;

    // Exchange error codes.
    enum ErrorCode {
        ERROR_SEND = 2,
        ERROR_TIMEOUT = 4,
        ERROR_FRAME_LENGTH = 6,
        ERROR_NOT_CONFIRMED = 7,
        ERROR_SETUP = 8,
        ERROR_ANSWER_LENGTH = 9,
        ERROR_READ_DATA = 10,
        ERROR_WRITE_ANSWER = 11,
        ERROR_RACK_SLOT = 14,
    };
    static constexpr int PLAN_ENTRIES = 32;
    static constexpr int DATABLOCKS = 2048;
    static constexpr int RECEIVE_TIMEOUT_MS = 3000;

private:
    // False, with the message for the kind of variable, when the area, the address or the
    // datablock of a word, double word or float cannot be written.
    bool writableWord(const char* variable, int area, int db, int address);
    int connect(PlcConnectionBase& link);
    // One frame within the deadline (a tick count); empty frames are skipped, a few per call.
    int receiveFrame(PlcConnectionBase& link, DWORD deadline);
    bool receiveBytes(PlcConnectionBase& link, std::uint8_t* into, int count, DWORD deadline);
    // Sends and takes the answer. A job gets the next PDU reference, and an answer carrying
    // another one (a late answer to an earlier job) is dropped.
    int exchange(PlcConnectionBase& link, S7Frame::Bytes request, bool job = true);
    int readEntry(PlcConnectionBase& link, const CommunicationAreaS5FW& entry,
                  std::vector<std::uint8_t>& data);
    int writeEntry(PlcConnectionBase& link, const CommunicationAreaS5FW& entry);
    void pollTransaction(PlcConnectionBase& link, CommunicationAreaS5FW& entry);
    void writeTransaction(PlcConnectionBase& link);
    void buildPlan();
    CommunicationAreaS5FW* nextPlanEntry();
    void dropConnection(PlcConnectionBase& link);
    void invalidateAll();

    // The image of an area (datablock 0 meaning the default one), or null.
    S5Datablock* image(int area, int db);
    // As image, creating a datablock's image and flagging an explicitly named datablock.
    S5Datablock* markImage(int area, int db);
    S5Datablock* imageOfLetter(char letter, int datablock);
    int resolveDatablock(int db) const { return db == 0 ? defaultDatablock : db; }
    bool bytesValid(S5Datablock* block, int address, int count) const;
    std::uint32_t bigEndian(S5Datablock* block, int address, int count) const;
    bool placeWrite(char letter, int datablock, int start, int count, std::uint32_t value,
                    int byteCount, int bitAddress = -1, bool bitState = false,
                    bool lifeBit = false);
    // The byte of a bit write, read fresh; 0 or the exchange's error code.
    int readBitWriteByte(PlcConnectionBase& link, CommunicationAreaS5FW& write);

    const int defaultDatablock;
    std::atomic<int> rack;
    std::atomic<int> slot;
    const int connectionType = 2;

    // Communication thread state; the atomics are also read as diagnostics registers.
    std::atomic<std::uint8_t> connected{0};
    std::atomic<int> lastErrorCode{0};
    std::atomic<int> lastConnectError{0};
    std::atomic<int> negotiatedPduSize{0};
    std::atomic<int> pollInterval{0};
    std::atomic<std::uint8_t> rebuildRequest{0};
    // Set by a rack or slot change: the next process call drops the connection.
    std::atomic<std::uint8_t> reconnectRequest{0};
    // A reset of the link was asked for; wait until the link has really gone down.
    bool awaitingReset = false;
    // The last look through the plan found every entry withdrawn.
    bool nothingToPoll = false;

    std::mutex imagesLock;
    std::array<std::atomic<S5Datablock*>, DATABLOCKS> datablocks{};
    std::array<std::atomic<std::uint8_t>, DATABLOCKS> datablockUsed{};
    S5Datablock inputs, marks, outputs, counters, timers;

    // 0 the write request, 1 to 32 the poll plan, 33 unused.
    std::array<CommunicationAreaS5FW, 34> requests;
    std::atomic<int> planCursor{PLAN_ENTRIES};
    std::atomic<int> planSize{0};

    std::vector<std::uint8_t> frame;
    std::uint16_t pduReference = 0x0500;
};
