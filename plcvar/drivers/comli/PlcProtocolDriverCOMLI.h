#pragma once
// COMLI master over a byte link: polls I/O bits and registers of one slave into images and
// writes registers, I/O bytes and single bits, one request/answer transaction at a time, spread
// over the 10 ms process calls.
#include "plcvar/drivers/comli/ComliIORam.h"
#include "plcvar/drivers/comli/ComliRegRam.h"
#include "plcvar/drivers/comli/CommunicationAreaComli.h"
#include "plcvar/server/PlcProtocolDriverTransaction.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class PlcProtocolDriverCOMLI : public PlcProtocolDriverTransaction {
public:
    explicit PlcProtocolDriverCOMLI(int slaveID);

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
    int readSystemRegister(int index) override;
    void process(PlcConnectionBase* link, bool running) override;
    bool writeLifeBitWord(int area, int db, int lifeBitAddress, int value, int device) override;
    bool writeInt16(int area, int db, int address, int value, int device) override;
    bool writeInt32(int area, int db, int address, int value, int device) override;
    bool writeFloat(int area, int db, int address, float value, int device) override;
    bool writeSystemRegister(int index, int value) override;
    void pollAddInt16(int area, int db, int address, int device) override;
    void pollAddInt32(int area, int db, int address, int device) override;
    void setPollInterval(int milliseconds) override;
    void pollAddBoolean(int area, int db, int bitAddress, int device) override;
    void pollAddString(int area, int db, int address, int length, int device) override;
    bool writeBoolean(int area, int db, int bitAddress, int state, int device) override;
    std::string readString(int area, int db, int address, int length, int charSet,
                           int device) override;
    std::string protocolName() override;

    void statisticsTick(std::uint32_t elapsedMilliseconds) override;
    Clock::time_point nextProcessTime() override;
    bool awaitingAnswer() override;

    static constexpr int PLAN_ENTRIES = 32;
    static constexpr int RESPONSE_TIMEOUT_MS = 3000;
    static constexpr int ATTEMPTS = 5;
    static constexpr int RECEIVE_LIMIT = 200;

private:
    // Why a transaction ended without its answer; none when it was answered.
    enum class Failure { none, noAnswer, linkLost, notSent, badSlave };

    void startTransaction(PlcConnectionBase& link, int record);
    void sendPiece(PlcConnectionBase& link);
    void receive(PlcConnectionBase& link);
    // One received byte into the frame being collected; a complete frame is handled.
    void receiveByte(PlcConnectionBase& link, char c);
    void handleAnswer(PlcConnectionBase& link, const std::string& answer);
    // The register of a register bit write has arrived: transfer it with the bit changed.
    void continueRegisterBit(PlcConnectionBase& link, CommunicationAreaComli& record);
    void refuseWrite(const std::string& answer);
    void storeData(const std::string& answer);
    void endTransaction(Failure failure);
    // The last write error of the write request that failed for this reason.
    void failWriteText(Failure failure);
    void loseValidity(const CommunicationAreaComli& record);
    void buildPlan();
    int nextPendingRecord();
    // target names what is written in error texts, as the operator writes it.
    bool placeWrite(CommunicationAreaComli::Kind kind, char type, int first, int last,
                    std::uint8_t bitState, const std::string& target, int area,
                    const std::function<void()>& fillData);
    // The two I/O bytes of the word at a bit address: the byte that holds it and the next.
    bool writeIOBytes(int bitAddress, std::uint8_t first, std::uint8_t second, int area);
    bool writeRegisters(int reg, std::uint32_t value, int count, int area);
    // Registers in decimal ("R5", a double register "DR10"), I/O bits in octal ("M17").
    static std::string registerName(int reg, int count);
    static std::string ioName(int bitAddress);

    // Const, so it can be read from either thread without protection, and a driver object serves
    // the same slave for its whole life.
    const int slaveAddress;
    ComliIORam ioPolled, ioOut;
    ComliRegRam registersPolled, registersOut;
    // Record 0 is the write request and plan records follow it, so the array has to be larger than
    // PLAN_ENTRIES: 32 plan records already need 33 elements, and the valid indices end at 33.
    std::array<CommunicationAreaComli, 34> requests;
    std::array<char, 248> stamps;

    // Communication thread state.
    bool transactionInProgress = false;
    bool linkWasUp = false;
    // The record of the transaction under way: 0 the write request, else a plan record.
    int activeRecord = 0;
    std::atomic<int> currentRecord{1};
    std::string receiveText;
    std::string lastAnswer;
    std::string lastRequest;
    std::size_t expectedLength = 255;
    int responseTimer = 0;
    int retryCounter = 0;
    // Some byte came while the transaction was under way (even one that made no answer).
    bool answerSeen = false;
    // What the write request writes, for its error texts; set with the request.
    std::string writeTarget;
    // Elements (bytes or registers) that the request under way carries.
    int pieceElements = 0;
    bool moreToCome = false;
    // COMLI address and size of the request under way, which its data answer must repeat.
    int sentAddress = 0;
    int sentSize = 0;
    std::uint32_t lastElapsed = 0;
    std::uint32_t receivedFrames = 0;

    std::atomic<int> pollInterval{0};
    // The running flag of the last process call: stopped, no request starts.
    bool lastRunning = false;
    std::atomic<std::uint8_t> rebuildRequest{0};
    std::atomic<int> planSize{0};

    // Counters are atomic one by one, so a caller that reads several of them may see values from
    // different moments.
    std::atomic<int> wrongSlave{0};
    std::atomic<int> wrongAddress{0};
    std::atomic<int> wrongStamp{0};
    std::atomic<int> wrongChecksum{0};
    std::atomic<int> badType{0};
    std::atomic<int> unexpectedAnswers{0};
    std::atomic<int> totalRetries{0};
    std::atomic<int> lastUnexpectedPoll{0};
    std::atomic<int> lastUnexpectedWrite{0};
};
