#pragma once
// Modbus/TCP class 0: holding registers over a TCP link. Polls the plan built from the marked
// registers block after block into the register image; writes go ahead of the next poll.
// The class 1 and RTU drivers derive from it and change areas and framing through the hooks.
#include "plcvar/drivers/modbus/CommunicationAreaModbus.h"
#include "plcvar/server/ModbusVariablesManagerInt16.h"
#include "plcvar/server/ModbusVariablesPlanBuilder.h"
#include "plcvar/server/PlcProtocolDriverTransaction.h"

#include <atomic>
#include <cstdint>
#include <string>

class PlcProtocolDriverModbusTCP : public PlcProtocolDriverTransaction {
public:
    PlcProtocolDriverModbusTCP(int slaveID, bool useWordSwap);

    void clearValidPolledBoolean(int area, int db, int bitAddress, int device) override;
    std::string getVariableDesignation(int area, int db, int size, int address,
                                       int device) override;
    bool hasValidPolledBoolean(int area, int db, int bitAddress, int device) override;
    bool hasValidPolledBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                             int device) override;
    bool hasValidPolledInt16(int area, int db, int address, int device) override;
    bool hasValidPolledInt32(int area, int db, int address, int device) override;
    bool hasValidPolledString(int area, int db, int address, int length, int device) override;
    void pollStart() override;
    void pollStop() override;
    bool readBoolean(int area, int db, int bitAddress, int device) override;
    bool readBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                   int device) override;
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
    void setPollInterval(int milliseconds) override;
    void pollAddBoolean(int area, int db, int bitAddress, int device) override;
    void pollAddBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                      int device) override;
    void pollAddInt32(int area, int db, int address, int device) override;
    void pollAddString(int area, int db, int address, int length, int device) override;
    void pollClearList() override;
    bool writeBoolean(int area, int db, int bitAddress, int state, int device) override;
    std::string readString(int area, int db, int address, int length, int charSet,
                           int device) override;
    std::string protocolName() override;
    void setOptimizerState(int state) override;
    bool setMaxBlockSize(int value) override;
    void statisticsTick(std::uint32_t elapsedMilliseconds) override;
    Clock::time_point nextProcessTime() override;
    bool awaitingAnswer() override;

    static constexpr int responseTimeoutMs = 3000;
    // Waiting bytes read and dropped before a request and after a time-out.
    static constexpr int discardLimit = 300;
    static constexpr int planEntries = ModbusVariablesPlanBuilder::maxEntries;
    static constexpr int systemRegisterBase = 0xFC00;

    // Driver registers besides the common diagnostics.
    static constexpr int REG_TRANSACTION_OUTSTANDING = 0xFC03;
    static constexpr int REG_POLL_INTERVAL = 0xFC04;
    static constexpr int REG_UNIT = 0xFC05;
    static constexpr int REG_REQUESTED_UNIT = 0xFC06;
    static constexpr int REG_TRANSACTION_OUTSTANDING_2 = 0xFC0B;
    static constexpr int REG_PLAN_SIZE = 0xFC15;
    static constexpr int REG_PLAN_INDEX = 0xFC16;
    static constexpr int REG_READ_EXCEPTION = 0xFC18;
    static constexpr int REG_READ_FUNCTION = 0xFC19;
    static constexpr int REG_ENTRY_FIRST = 0xFC1A;
    static constexpr int REG_ENTRY_LENGTH = 0xFC1B;
    static constexpr int REG_OPTIMIZER = 0xFC1D;
    static constexpr int REG_LAST_BIT_UNIT = 0xFC1E;
    static constexpr int REG_WRITE_EXCEPTION = 0xFC28;
    static constexpr int REG_WRITE_FUNCTION = 0xFC29;
    static constexpr int REG_WRITE_ADDRESS = 0xFC2A;
    static constexpr int REG_WRITE_COUNT = 0xFC2B;
    static constexpr int REG_WRITE_UNIT = 0xFC2C;
    // Transactions that ended in error: exception answers, time-outs, answers too long to frame.
    static constexpr int REG_FAILED_TRANSACTIONS = 0xFC50;

    // System-area status bits.
    static constexpr int BIT_DRIVER_STATE = 0xFC00;
    static constexpr int BIT_TRANSACTION_OUTSTANDING = 0xFC0B;
    static constexpr int BIT_READ_OUTSTANDING = 0xFC10;
    static constexpr int BIT_WRITE_OUTSTANDING = 0xFC20;

protected:
    // What an answer frame says about the outstanding request.
    enum class FrameCheck { incomplete, foreign, accepted };
    // Why a transaction ended without its answer; none when it was answered.
    enum class Failure { none, noAnswer, unreadable, linkLost, notSent };

    // Areas. Class 0 knows holding registers in Default and Register only.
    virtual ModbusVariablesManagerInt16* registerImages(int area);
    virtual ModbusVariablesManagerBoolean* booleanImages(int area);
    // Whether the register holds 32 bits (class 1 option, holding registers below 512).
    virtual bool is32BitRegister(int area, int address) const;
    virtual bool useFunctionCode6() const;
    virtual bool readFullBytes() const;
    virtual void buildPlan(ModbusVariablesPlanBuilder& builder, bool fullBytes);
    virtual void clearImages();
    virtual void clearDeviceValidity(int device);
    // Whether values of the device may count as valid at all.
    virtual bool deviceReady(int device) const;

    // Framing. TCP: the MBAP header before the protocol data unit; RTU overrides.
    virtual int frameRequest(const std::uint8_t* pdu, int pduLength, int unit, std::uint8_t* frame);
    virtual int answerHeaderSize() const;
    virtual int answerTrailerSize() const;
    // The frame of frameLength bytes is collected: does it answer the outstanding request?
    virtual FrameCheck checkFrame(int frameLength) const;
    // False when a request with this function may not be sent under the driver's unit.
    virtual bool unitAllowed(std::uint8_t function) const;
    // Plan entries of this device are skipped.
    virtual bool devicePollable(int device) const;
    virtual void pollAnswered(int unit);
    // The response timer ran out while a request was outstanding.
    virtual void responseTimeout(PlcConnectionBase* link);
    // The last write error of a write that failed for this reason.
    virtual std::string writeFailureText(Failure failure, const CommunicationAreaModbus& write);
    // More bytes arrived than any answer holds.
    virtual void answerOverflow(PlcConnectionBase* link);

    bool holdingArea(int area) const;
    int unitFor(int device) const;
    // The unit of the outstanding request.
    int currentUnit() const;
    // Ends the outstanding transaction: its plan entry is no longer pending, and a current write
    // fails with the text of the failure.
    void endTransaction(Failure failure);
    // Fails the placed write with the text of the failure.
    void failWrite(Failure failure);
    // A time-out after bytes that made no answer: something came, but it could not be read.
    Failure timeoutFailure() const { return receivedCount > 0 ? Failure::unreadable : Failure::noAnswer; }
    void discardInput(PlcConnectionBase* link, int limit);
    // The link is reset at the next read, which the next process call makes at once.
    void requestLinkReset(PlcConnectionBase* link);
    void restartPlan() { nextIndexOverride = 1; }
    // Reads the remaining waiting bytes (at most 300), resets the link and restarts the plan.
    void resetAfterTimeout(PlcConnectionBase* link);
    // Ends the outstanding transaction for good: every value is invalid and the link is reset.
    void dropExchange(PlcConnectionBase* link, Failure failure);
    // The values of a plan entry, or of every image, no longer count as valid.
    void invalidateEntry(const CommunicationAreaModbus& entry);
    void invalidateAll();
    void countFailedTransaction() { failedTransactions.fetch_add(1); }

    ModbusVariablesManagerInt16 holdingRegisters;
    std::atomic<int> unit;
    const bool wordSwap;
    std::atomic<int> lastBitUnit{0};
    std::atomic<int> transactionOutstanding{0};
    std::atomic<int> currentTransaction{0};
    CommunicationAreaModbus requests[planEntries + 2];
    std::uint8_t receiveBuffer[512] = {};
    int receivedCount = 0;
    // What the outstanding request asked, for matching its answer.
    std::uint8_t sentFunction = 0;
    // Address and value or quantity of the request, which a write's answer repeats.
    std::uint8_t sentEcho[4] = {};
    int sentUnit = 0;

private:
    void rebuildPlan();
    void nextTransaction(PlcConnectionBase* link);
    bool sendRequest(PlcConnectionBase* link, CommunicationAreaModbus& record);
    int buildPdu(const CommunicationAreaModbus& record, std::uint8_t* pdu, std::uint8_t& function);
    void receive(PlcConnectionBase* link);
    // True when the answer completed the transaction.
    bool testAnswer();
    bool takeReadAnswer(CommunicationAreaModbus& entry, const std::uint8_t* pdu);
    bool storeRegisters(CommunicationAreaModbus& entry, const std::uint8_t* data, int byteCount);
    bool storeBits(CommunicationAreaModbus& entry, const std::uint8_t* data, int byteCount);
    void applyUnitChange();

    bool writeRegisters(int area, int address, int device, int count, std::uint32_t value);
    // False, with the reason as the last write error, when the unit or the registers do not exist.
    bool writableTarget(int address, int device, int count);
    bool placeWrite(CommunicationAreaModbus::Type type, const char* areaName, int address,
                    int device, int count, int value);
    void failWriteWithException(int code);
    // What the write request writes, as the operator names it: "register 200", "coil 5", "bit 3
    // of register 40", with the unit when the variable gives one.
    static std::string writeTarget(const CommunicationAreaModbus& write);
    // The register of a bit write has been read: the write goes on with the changed word.
    void takeBitWriteWord(CommunicationAreaModbus& record, const std::uint8_t* pdu);
    bool validRegisters(int address, int count) const {
        return address >= 0 && count >= 0 && address <= registerCountLimit - count;
    }
    static constexpr int registerCountLimit = 65536;

    std::atomic<int> maxBlockSize{55};
    std::atomic<int> optimizerOn{1};
    std::atomic<int> requestedUnit{0};
    std::atomic<int> pollInterval{0};
    std::atomic<int> planSize{0};
    std::atomic<int> lastReadFunction{0};
    std::atomic<int> lastReadException{0};
    std::atomic<int> lastWriteFunction{0};
    std::atomic<int> lastWriteAddress{0};
    std::atomic<int> lastWriteCount{0};
    std::atomic<int> lastWriteUnit{0};
    std::atomic<int> lastWriteException{0};
    std::atomic<int> currentPlanIndex{planEntries};
    std::atomic<int> entryFirst{0};
    std::atomic<int> entryLength{0};
    std::atomic<std::uint8_t> rebuildRequest{0};
    std::atomic<int> failedTransactions{0};
    // Communication thread only.
    bool linkWasUp = false;
    int nextIndexOverride = -1;
    int responseTimer = 0;
    // A reset of the link was asked for; the next process call carries it out.
    bool resetPending = false;
    // The last look through the plan found no entry that may be polled.
    bool nothingToPoll = false;
    std::uint32_t lastWrapTick = 0;
    std::uint16_t transactionId = 0;
    std::uint16_t sentTransactionId = 0;
    std::uint8_t requestFrame[260] = {};
};
