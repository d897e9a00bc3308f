#pragma once
// The byte channel between the server and one PLC. Drivers see a link only through this class.
// Threads: whoever holds the database's exchange lock (the communication thread, or a writer
// that carries out its own write) services, reads and sends; other threads read isConnected and
// the system registers (under the database's link lock), and teardown calls abort.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <time.h>

class PlcConnectionBase {
public:
    using Clock = std::chrono::steady_clock;

    PlcConnectionBase();
    PlcConnectionBase(const PlcConnectionBase&) = delete;
    PlcConnectionBase& operator=(const PlcConnectionBase&) = delete;
    virtual ~PlcConnectionBase();

    virtual bool isConnected() = 0;
    // Asks the link to give up what it is doing; called at teardown before the threads stop.
    // Every wait of the link returns at once from then on.
    virtual void abort() = 0;
    // Closes the connection; later service calls reconnect.
    virtual void disconnect() = 0;
    virtual std::string describe() = 0;
    // "WiFi" or "Bluetooth SPP".
    virtual std::string typeName() = 0;
    // Advances connection establishment when called now and then: it looks at the socket itself.
    virtual void service() = 0;
    // When connected, makes the next readByte disconnect instead of reading.
    virtual void requestReset() = 0;
    // The next received byte (0 to 255), or -1 when none is waiting.
    virtual int readByte() = 0;
    // 0xFF00: 1 when connected; 0xFF05: number of disconnections; any other index: 0.
    virtual int readSystemRegister(int index) = 0;
    // True only when one send call accepted the whole block; nothing is retried.
    virtual bool send(const void* bytes, int length) = 0;

    // Bytes received and not yet read; 0 when there is no connection.
    virtual int bytesWaiting();
    // Blocks until at least count bytes are waiting (true), or until timeoutMs have passed, the
    // peer has closed, there is no connection, the link was aborted or the turn's time is spent
    // (false). For drivers that wait for an answer.
    virtual bool waitForBytes(int count, unsigned timeoutMs);
    // Up to max received bytes into out, the count (0 when none is waiting); like readByte, a
    // requested reset disconnects instead.
    virtual int readBytes(std::uint8_t* out, int max);
    // Reads and drops at most limit waiting bytes (stale answers before a new request).
    void discardWaiting(int limit);

    // For an owner that waits on the link itself instead of calling service now and then.
    // The descriptor to wait on while connecting or connected, or -1.
    virtual int eventHandle() const;
    // What to wait for on it: the outcome of a connect; while connected the peer's close, and
    // bytes when an answer is awaited.
    virtual short eventMask(bool answerAwaited) const;
    // When service must run again though nothing is seen on the descriptor: the next connect
    // attempt, or a close to be taken; Clock::time_point::max() when only an event brings work.
    virtual Clock::time_point nextServiceTime();
    // service without a look of its own at the socket: revents is what the owner's wait saw on
    // eventHandle (0 after a timer or another wake-up).
    virtual void serviceAfterWait(short revents);
    // Waits for the events of eventMask or the abort until the deadline; what was seen.
    short waitForEvents(bool answerAwaited, Clock::time_point until);
    // The time from now until then, never negative, for ppoll.
    static timespec timeUntil(Clock::time_point until);

    // The start of a turn of the exchange: a turn hands out at most turnByteBudget bytes and
    // waits at most turnWaitBudgetMs in all, so no peer can hold a thread in one driver call.
    void beginTurn();
    // Bytes already taken from the socket and not yet handed out.
    bool hasBufferedBytes() const { return head_ < tail_; }
    bool aborted() const { return aborted_.load(); }

    static constexpr int registerConnected = 0xFF00;
    static constexpr int registerDisconnections = 0xFF05;
    static constexpr int turnByteBudget = 64 * 1024;
    static constexpr unsigned turnWaitBudgetMs = 3000;

protected:
    // The descriptor bytesWaiting and waitForBytes read, or -1 when there is none.
    virtual int waitHandle() const;

    // A requested reset: the next read disconnects instead of reading.
    void resetOnNextRead() { reset_.store(true); }
    // True when a requested reset took the connection down (disconnect) instead of a read.
    bool resetInstead();
    // Shared by the links: received bytes from the buffer, which one recv on waitHandle
    // refills when it is empty and the socket may hold more; -1 or 0 when none is waiting.
    int takeWaitingByte();
    int takeWaitingBytes(std::uint8_t* out, int max);
    // What a wait saw on the socket: readable or hung up means a receive will not come back
    // empty-handed; a hang-up is kept until the close is taken.
    void noteEvents(short revents);
    // A new connection: nothing received yet, and the socket may already hold bytes.
    void connectionStarted();
    // The peer hung up (a wait saw it); the link learns whether it is gone by reading.
    bool hangUpSeen() const { return hangUp_; }
    // A receive found the end of the stream or a broken connection.
    bool peerClosed() const { return peerClosed_; }
    // Writable was seen (the outcome of a connect); reading it clears it.
    bool takeWritableSeen();
    // Fills the buffer once, when it is empty; false when nothing came.
    bool refill();
    // Forgets what the buffer holds (the connection it came from is gone).
    void dropReceived();
    // Wakes every wait of the link for good; the links call it from abort.
    void signalAbort();
    // Readable once abort was called; links wait on it beside their own descriptors.
    int abortHandle() const { return abortEvent_; }
    static int systemRegister(int index, bool connected, int disconnections);
    // One non-blocking send; true only when it took every byte.
    static bool sendWhole(int fd, const void* bytes, int length);

private:
    // One recv into the free end of the buffer, only when the socket may hold bytes; false when
    // nothing came. A receive that leaves room means the socket is empty for now.
    bool fill();
    int buffered() const { return static_cast<int>(tail_ - head_); }
    bool turnBudgetSpent() const;

    static constexpr std::size_t capacity = 16 * 1024;
    std::uint8_t buffer_[capacity];
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
    int abortEvent_ = -1;
    std::atomic<bool> aborted_{false};
    std::atomic<bool> reset_{false};
    bool mayHaveData_ = false;
    bool hangUp_ = false;
    bool peerClosed_ = false;
    bool writableSeen_ = false;
    int turnBytes_ = 0;
    // Zero outside the engine's turns: a driver driven directly has no turn budget.
    Clock::time_point turnDeadline_{};
};
