#pragma once
// Transaction bookkeeping shared by every protocol driver: driver state, the common diagnostics
// registers 0xFC00 and 0xFC10 to 0xFC22, the per-second statistics and the synchronous write.
#include "plcvar/server/CommunicationAreaBase.h"
#include "plcvar/server/PlcProtocolDriverBase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class PlcProtocolDriverTransaction : public PlcProtocolDriverBase {
public:
    PlcProtocolDriverTransaction() = default;

    bool hasValidPolledBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                             int device) override;
    bool hasValidPolledByte(int area, int db, int address) override;
    bool isConnected() override;
    bool readBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                   int device) override;
    int readByte(int area, int db, int address) override;
    int readSystemRegister(int index) override;
    void requestShutdown() override;
    // Drivers call this first from their own process.
    void process(PlcConnectionBase* link, bool running) override;
    bool mayStop() override;
    void stopHook() override;
    bool writeSystemRegister(int index, int value) override;
    void afterLifeBitHook() override;
    void pollAddByte(int area, int db, int address) override;
    void pollAddBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                      int device) override;
    void pollAddInt32(int area, int db, int address, int device) override;
    void pollClearList() override;
    bool writeBoolean(int area, int db, int bitAddress, int state, int device) override;
    bool writeByte(int area, int db, int address, int value) override;
    void setOptimizerState(int state) override;
    bool setMaxBlockSize(int value) override;
    bool setEnableFC06State(int state) override;
    bool setAlwaysReadFullBytes(int state) override;
    bool setDisconnectOnRxTimeout(int state) override;
    bool getLastWriteError(char* buffer, int size) override;
    // A driver that cannot tell is run as often as a turn used to come, and watches no bytes.
    Clock::time_point nextProcessTime() override;
    bool awaitingAnswer() override;

    // No two poll requests start closer than this, whatever the poll interval; the engine keeps
    // the turn of 10 ms that a PLC has always seen at interval 0.
    void setLeastPollGap(int milliseconds) { leastPollGap.store(milliseconds); }

    // Per-second rates; drivers extend it to count down their own timers (never below 0).
    virtual void statisticsTick(std::uint32_t elapsedMilliseconds);

    // Common diagnostics registers.
    static constexpr int REG_DRIVER_STATE = 0xFC00;
    static constexpr int REG_COMPLETED_POLLS = 0xFC10;
    static constexpr int REG_POLLS_PER_SECOND = 0xFC11;
    static constexpr int REG_BYTES_PER_SECOND = 0xFC12;
    static constexpr int REG_CYCLE_TIME = 0xFC13;
    static constexpr int REG_LONGEST_CYCLE_TIME = 0xFC17;
    static constexpr int REG_COMPLETED_WRITES = 0xFC20;
    static constexpr int REG_LAST_WRITE_DURATION = 0xFC21;
    static constexpr int REG_LONGEST_WRITE_DURATION = 0xFC22;

protected:
    // The synchronous write, on the caller's thread. Under the write lock: refuses during a
    // shutdown, else runs fill (which sets the driver's request fields), notes the start time and
    // marks the request pending and not failed; then carries it out itself through the write
    // server, or, where there is none, wakes the communication thread and waits until that has
    // completed it. When the shutdown flag rises meanwhile it gives up with false; with
    // shutdownAreaName given it also sets the message "The variable area %s can not be written to
    // during shutdown of the driver.".
    bool placeWriteAndWait(CommunicationAreaBase& request, const std::function<void()>& fill,
                           const char* shutdownAreaName);
    // Communication thread: ends the write request. A success is counted with its duration.
    void completeWrite(CommunicationAreaBase& request, bool failed);
    // Communication thread: one completed poll answer with its received data bytes.
    void countPollAnswer(std::uint32_t receivedBytes);
    // Communication thread: the time between two starts of the plan's first request.
    void recordCycleTime(std::uint32_t milliseconds, bool updateLongest);
    // Communication thread: the plan cursor went back to its first entry. The first wrap only
    // notes the time; each later one records the cycle and the longest cycle.
    void planCycleWrapped();

    // Communication thread: the exchange with the PLC is lost (time-out, framing error, lost
    // link). The driver state drops to 0, so every value reads invalid, and invalidateValues
    // runs, so that each value stays invalid until a fresh answer delivers it. Process calls it
    // itself when the link goes down.
    void valuesLost();
    // Clears the validity of every cached value; drivers override it for their images.
    virtual void invalidateValues();

    bool isShuttingDown() const { return shutdownFlag.load() != 0; }

    // Poll pacing: a poll request may start once the interval (at least the least gap) has
    // passed since the previous one started.
    bool pollDue() const { return Clock::now() >= nextPollAt; }
    Clock::time_point pollDueAt() const { return nextPollAt; }
    void pollStarted(int intervalMilliseconds);

    // 1 while the exchange with the PLC works; read by every thread.
    std::atomic<int> driverState{0};

private:
    std::atomic<std::uint8_t> shutdownFlag{0};
    std::atomic<std::uint32_t> completedPolls{0};
    std::atomic<std::uint32_t> pollsPerSecond{0};
    std::atomic<std::uint32_t> bytesPerSecond{0};
    std::atomic<std::uint32_t> cycleTime{0};
    std::atomic<std::uint32_t> longestCycleTime{0};
    std::atomic<std::uint32_t> completedWrites{0};
    std::atomic<std::uint32_t> lastWriteDuration{0};
    std::atomic<std::uint32_t> longestWriteDuration{0};
    std::atomic<std::uint32_t> writeStartTime{0};

    std::atomic<int> leastPollGap{0};
    // Exchange only (the communication thread or a writer under the exchange lock).
    Clock::time_point nextPollAt{};
    std::uint32_t lastProcessTick = 0;
    std::uint32_t pollsThisSecond = 0;
    std::uint32_t bytesThisSecond = 0;
    std::uint64_t elapsedAccumulator = 0;
    std::uint32_t lastWrapTick = 0;
    bool wrappedOnce = false;
    bool linkWasUp = false;

    std::mutex writeLock;
    // The writer waits on this; completeWrite and requestShutdown wake it.
    std::mutex writeEndLock;
    std::condition_variable writeEnded;
};
