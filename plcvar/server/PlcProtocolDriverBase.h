#pragma once
// The one interface through which the database reaches a protocol driver. The virtual operations
// keep their slot order; drivers derive from PlcProtocolDriverTransaction, not from this class.
// Threads: reads, validity tests, registrations and writes come from the client thread, process,
// mayStop and stopHook from the communication thread (or from a writer that carries out its own
// write, under the same exchange lock), the life-bit operations from the life-bit thread,
// requestShutdown from teardown.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class PlcConnectionBase;

class PlcProtocolDriverBase {
public:
    using Clock = std::chrono::steady_clock;

    PlcProtocolDriverBase() = default;
    PlcProtocolDriverBase(const PlcProtocolDriverBase&) = delete;
    PlcProtocolDriverBase& operator=(const PlcProtocolDriverBase&) = delete;
    virtual ~PlcProtocolDriverBase() = default;

    virtual void clearValidPolledBoolean(int area, int db, int bitAddress, int device) = 0;
    virtual std::string getVariableDesignation(int area, int db, int size, int address,
                                               int device) = 0;
    virtual bool hasValidPolledBoolean(int area, int db, int bitAddress, int device) = 0;
    virtual bool hasValidPolledBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                                     int device) = 0;
    virtual bool hasValidPolledInt16(int area, int db, int address, int device) = 0;
    virtual bool hasValidPolledInt32(int area, int db, int address, int device) = 0;
    virtual bool hasValidPolledByte(int area, int db, int address) = 0;
    virtual bool hasValidPolledString(int area, int db, int address, int length, int device) = 0;
    virtual bool isConnected() = 0;
    virtual void pollStart() = 0;
    virtual void pollStop() = 0;
    virtual bool readBoolean(int area, int db, int bitAddress, int device) = 0;
    virtual bool readBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                           int device) = 0;
    virtual int readByte(int area, int db, int address) = 0;
    virtual int readInt32(int area, int db, int address, int device) = 0;
    virtual int readInt16(int area, int db, int address, int device) = 0;
    virtual int readSystemRegister(int index) = 0;
    virtual void requestShutdown() = 0;
    // One turn of the request/response state machine; link is never null here.
    virtual void process(PlcConnectionBase* link, bool running) = 0;
    virtual bool mayStop() = 0;
    virtual void stopHook() = 0;
    virtual bool writeLifeBitWord(int area, int db, int lifeBitAddress, int value, int device) = 0;
    virtual bool writeInt16(int area, int db, int address, int value, int device) = 0;
    virtual bool writeInt32(int area, int db, int address, int value, int device) = 0;
    virtual bool writeFloat(int area, int db, int address, float value, int device) = 0;
    virtual bool writeSystemRegister(int index, int value) = 0;
    virtual void afterLifeBitHook() = 0;
    virtual void pollAddByte(int area, int db, int address) = 0;
    virtual void pollAddInt16(int area, int db, int address, int device) = 0;
    virtual void setPollInterval(int milliseconds) = 0;
    virtual void pollAddBoolean(int area, int db, int bitAddress, int device) = 0;
    virtual void pollAddBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                              int device) = 0;
    virtual void pollAddInt32(int area, int db, int address, int device) = 0;
    virtual void pollAddString(int area, int db, int address, int length, int device) = 0;
    virtual void pollClearList() = 0;
    virtual bool writeBoolean(int area, int db, int bitAddress, int state, int device) = 0;
    virtual std::string readString(int area, int db, int address, int length, int charSet,
                                   int device) = 0;
    virtual std::string protocolName() = 0;
    virtual bool writeByte(int area, int db, int address, int value) = 0;
    virtual void setOptimizerState(int state) = 0;
    virtual bool setMaxBlockSize(int value) = 0;
    virtual bool setEnableFC06State(int state) = 0;
    virtual bool setAlwaysReadFullBytes(int state) = 0;
    virtual bool setDisconnectOnRxTimeout(int state) = 0;
    // Copies the last write error (cut to size - 1 characters plus terminator) and clears it.
    virtual bool getLastWriteError(char* buffer, int size) = 0;
    // When process must run again though no byte arrives and no write is placed (a poll that
    // falls due, a time-out); Clock::time_point::max() when only such an event brings work.
    virtual Clock::time_point nextProcessTime() = 0;
    // True while an answer is awaited, so whoever runs the driver watches the link for bytes.
    virtual bool awaitingAnswer() = 0;

    // The area's name as write error messages use it; codes outside 0 to 15 give "Unknown".
    static const char* areaMessageName(int area);

    // Which of the database's threads the calling thread is. A write error text belongs to the
    // write that produced it: the life-bit thread's texts (and those the communication thread
    // sets while serving a life-bit write) never reach a client.
    enum class ThreadRole { client, communication, lifeBit };
    static void setThreadRole(ThreadRole role);
    static ThreadRole threadRole();

    // Called (from any thread) when the communication thread has new work: a write it is to
    // carry out, a registration. Set before the communication thread starts.
    void setWakeHandler(std::function<void()> wake) { wakeHandler = std::move(wake); }
    // Carries a placed write out on the writer's own thread: runs the exchange until done()
    // holds. False when it cannot run it there; the writer then waits for the communication
    // thread. Set before any write.
    using WriteServer = std::function<bool(const std::function<bool()>& done)>;
    void setWriteServer(WriteServer serve) { writeServer = std::move(serve); }
    // True from a write's placing until its outcome; the communication thread then also wakes
    // on arriving bytes.
    bool writeInFlight() const { return writeInFlightFlag.load(); }

protected:
    // Formats the last write error; at most 255 characters are kept. Safe from any thread.
    void setLastWriteError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void clearLastWriteError();
    // Copies and clears the text as getLastWriteError does.
    void takeLastWriteError(char* buffer, int size);
    void wakeCommunication() const;
    bool serveWriteHere(const std::function<bool()>& done) const;
    void setWriteInFlight(bool inFlight, bool fromLifeBit);

private:
    std::function<void()> wakeHandler;
    WriteServer writeServer;
    std::atomic<bool> writeInFlightFlag{false};
    std::atomic<bool> lifeBitWriteInFlight{false};

    // The text is set by the client and life-bit threads (checks) and by the communication thread
    // (error answers) and read by the client: a small lock keeps it whole.
    std::mutex lastWriteErrorLock;
    char lastWriteError[256] = {};
};
