#pragma once
// The byte channel between the server and one PLC. Drivers see a link only through this class.
// Threads: the communication thread services, reads and sends; other threads read isConnected and
// the system registers (under the database's link lock), and teardown calls abort.
#include <string>

class PlcConnectionBase {
public:
    PlcConnectionBase() = default;
    PlcConnectionBase(const PlcConnectionBase&) = delete;
    PlcConnectionBase& operator=(const PlcConnectionBase&) = delete;
    virtual ~PlcConnectionBase() = default;

    virtual bool isConnected() = 0;
    // Asks the link to give up what it is doing; called at teardown before the threads stop.
    virtual void abort() = 0;
    // Closes the connection; later service calls reconnect.
    virtual void disconnect() = 0;
    virtual std::string describe() = 0;
    // "WiFi" or "Bluetooth SPP".
    virtual std::string typeName() = 0;
    // Advances connection establishment; the communication thread calls it every 10 ms.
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
    // peer has closed or there is no connection (false). For drivers that wait for an answer.
    virtual bool waitForBytes(int count, unsigned timeoutMs);

    static constexpr int registerConnected = 0xFF00;
    static constexpr int registerDisconnections = 0xFF05;

protected:
    // The descriptor bytesWaiting and waitForBytes watch, or -1 when there is none.
    virtual int waitHandle() const;

    // Shared by the links: one waiting byte from waitHandle, or -1.
    int takeWaitingByte();
    static int systemRegister(int index, bool connected, int disconnections);
    // One non-blocking send; true only when it took every byte.
    static bool sendWhole(int fd, const void* bytes, int length);
};
