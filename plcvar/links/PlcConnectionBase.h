#pragma once
// The byte channel between the server and one PLC. Drivers see a link only through this class.
// Threads: the communication thread services, reads and sends; other threads read isConnected and
// the system registers (under the database's link lock), and teardown calls abort.
#include <chrono>
#include <cstdint>
#include <string>

class PlcConnectionBase {
public:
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
    // Advances connection establishment; the communication thread calls it every turn.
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

    // Communication thread, at the start of every turn: the budget of one turn begins. A turn
    // hands out at most turnByteBudget bytes and waits at most turnWaitBudgetMs in all, so no
    // peer can hold the thread in one driver call.
    void beginTurn();
    // The descriptor that becomes readable when bytes arrive, or -1; for the thread's own wait.
    int readableHandle() const { return waitHandle(); }
    // Bytes already taken from the socket and not yet handed out.
    bool hasBufferedBytes() const { return head_ < tail_; }
    bool aborted() const;
    // When the last block was handed to the socket (the epoch when none was).
    std::chrono::steady_clock::time_point lastSend() const { return lastSend_; }

    static constexpr int registerConnected = 0xFF00;
    static constexpr int registerDisconnections = 0xFF05;
    static constexpr int turnByteBudget = 64 * 1024;
    static constexpr unsigned turnWaitBudgetMs = 3000;

protected:
    // The descriptor bytesWaiting and waitForBytes watch, or -1 when there is none.
    virtual int waitHandle() const;

    // Shared by the links: one received byte from the buffer, which one recv on waitHandle
    // refills when it is empty; -1 when none is waiting.
    int takeWaitingByte();
    // Forgets what the buffer holds (the connection it came from is gone).
    void dropReceived();
    // Wakes every wait of the link for good; the links call it from abort.
    void signalAbort();
    // Readable once abort was called; links wait on it beside their own descriptors.
    int abortHandle() const { return abortEvent_; }
    static int systemRegister(int index, bool connected, int disconnections);
    // One non-blocking send; true only when it took every byte.
    bool sendWhole(int fd, const void* bytes, int length);

private:
    // One recv into the free end of the buffer; false when nothing came.
    bool fill();
    int buffered() const { return static_cast<int>(tail_ - head_); }

    static constexpr std::size_t capacity = 16 * 1024;
    std::uint8_t buffer_[capacity];
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
    int abortEvent_ = -1;
    int turnBytes_ = 0;
    std::chrono::steady_clock::time_point lastSend_{};
    // Zero outside the engine's turns: a driver driven directly has no turn budget.
    std::chrono::steady_clock::time_point turnDeadline_{};
};
