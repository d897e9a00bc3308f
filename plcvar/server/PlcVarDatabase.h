#pragma once
// The database of one channel: parameter sets, local registers, the database's own system
// registers, the link and the protocol driver, and the three worker threads that build, drive and
// tear them down. Every interface call lands here first.
#include "plcvar/server/CommParam.h"

#include "platform/WinTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class PlcConnectionBase;
class PlcProtocolDriverBase;

class PlcVarDatabase {
public:
    static constexpr int LOCAL_REGISTERS = 4096;

    // System registers and bits owned by the database and the link.
    static constexpr int REG_DRIVER_STATE = 0xFC00;
    static constexpr int REG_PROTOCOL = 0xFC01;
    static constexpr int REG_LIFE_BIT_ENABLED = 0xFC02;
    static constexpr int REG_LIFE_BIT_REGISTER = 0xFC03;
    static constexpr int REG_TRANSACTION_OUTSTANDING = 0xFC0B;
    static constexpr int REG_LINK_CONNECTED = 0xFF00;
    static constexpr int REG_LINK_TICKS = 0xFF02;
    static constexpr int REG_FIRST_DRIVER = 0xFC00;
    static constexpr int REG_FIRST_LINK = 0xFF00;

    // Starts the supervisor thread.
    PlcVarDatabase();
    // Ends the supervisor (and with it the channel) if that has not happened yet.
    ~PlcVarDatabase();
    PlcVarDatabase(const PlcVarDatabase&) = delete;
    PlcVarDatabase& operator=(const PlcVarDatabase&) = delete;

    // Applying a parameter set; the window receives the registration notice (null: none).
    void applyParameters(const CommParam& given, int channel, HWND window, bool forceRebuild,
                         bool resetDefaultsFirst);
    // setupComm: the setup step on the caller's thread.
    void setupNow(bool loadDefaults);
    void start();
    void stop();
    void requestFinalShutdown();
    void waitForSupervisorEnd();
    bool supervisorHasEnded() const { return supervisorEnded.load() != 0; }

    bool readBoolean(int area, int db, int bitAddress, int device);
    int readRegister(int area, int db, int address, int device);
    int readDoubleRegister(int area, int db, int address, int device);
    std::string readString(int area, int db, int address, int maxLength, int charSet, int device);
    int readByte(int area, int db, int address);
    bool readBooleanRegisterOffset(int area, int db, int bitAddress, int offset, int device);

    bool hasValidPolledBoolean(int area, int db, int bitAddress, int device);
    bool hasValidPolledInt16(int area, int db, int address, int device);
    bool hasValidPolledInt32(int area, int db, int address, int device);
    bool hasValidPolledByte(int area, int db, int address);
    bool hasValidPolledBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                             int device);
    void clearValidPolledBoolean(int area, int db, int bitAddress, int device);

    void pollAddBoolean(int area, int db, int bitAddress, int device);
    void pollAddBooleanRegisterOffset(int area, int db, int bitAddress, int offset, int device);
    void pollAddInt16(int area, int db, int address, int device);
    void pollAddInt32(int area, int db, int address, int device);
    void pollAddString(int area, int db, int address, int maxLength, int device);
    void pollAddByte(int area, int db, int address);
    void pollStart();
    void pollStop();
    void pollClearList();

    bool writeBoolean(int area, int db, int bitAddress, int state, int device);
    bool writeInt16(int area, int db, int address, int value, int device);
    bool writeInt32(int area, int db, int address, int value, int device);
    bool writeFloat(int area, int db, int address, float value, int device);
    bool writeByte(int area, int db, int address, int value);

    void setPollInterval(int milliseconds);
    void setModbusMaxBlockSize(int value);
    void setModbusOptimizerState(int state);
    void setEnableFC06State(int state);
    void setAlwaysReadFullBytes(int state);
    void setDisconnectOnRxTimeout(int state);

    std::string variableDesignation(int area, int db, int size, int address, int device);
    // Copies the database's own error, else the driver's, and clears it; false when neither
    // exists (the buffer is left untouched then).
    bool takeLastErrorForWrite(char* buffer, int size);

    bool isSwitchingPLC() const { return notSetUp.load() != 0; }
    bool isReadyToRegisterPolling() const { return readyToRegister.load() != 0; }
    // Neither shutting down nor not set up, and the link exists and is connected.
    bool isConnected();
    bool isRunning() const;

    // The life-bit address as read at the last setup: octal text, -1 when it does not parse.
    static int parseLifeBitAddress(const char* text);

private:
    void supervisorThread();
    void communicationThread();
    void lifeBitThread();
    void setupStep(bool loadDefaults);
    // False when there was nothing to tear down.
    bool teardownStep();
    template <typename Wake> bool napUnless(std::condition_variable& signal, int ms, Wake wake);
    void notify(std::condition_variable& signal);
    void wakeCommunication();
    using Clock = std::chrono::steady_clock;
    // Under the exchange lock: when the link and the driver need the next turn.
    Clock::time_point nextExchangeTime(PlcProtocolDriverBase* current);
    // The communication thread's wait: until then, a wake-up or the events on the link's
    // descriptor; what was seen there.
    short waitForWork(int handle, short events, Clock::time_point until);
    // A writer's thread runs the exchange itself until done() holds (the driver's write server);
    // false when the write was placed with a driver that is not the channel's any more.
    bool serveWrite(PlcProtocolDriverBase& placedWith, const std::function<bool()>& done);
    void lifeBitTick();
    void postRegistrationNotice();

    // The write precheck: the driver when every test passes, else null with the last write error
    // set.
    std::shared_ptr<PlcProtocolDriverBase> precheckedDriver();
    // The common tail of the 16- and 32-bit writes: the link tick register, the link's read-only
    // registers, the driver's registers, then the precheck.
    bool writeRegister(int address, int value, const std::function<bool(PlcProtocolDriverBase&)>& write);
    void setLastWriteError(const char* text);
    // Every write starts with no error text, so the text read after it is its own.
    void beginClientWrite();
    // The driver has a working exchange (driver state 1).
    static bool driverAnswering(PlcProtocolDriverBase& current);
    std::shared_ptr<PlcProtocolDriverBase> currentDriver() const;
    // Runs call on the driver when one exists; exceptions from it are ignored.
    template <typename Call> void withDriver(Call call);
    bool lifeBitEnabled() const;
    void setLifeBitEnabled(bool enabled);
    int linkSystemRegister(int index);
    bool linkExists();
    int databaseSystemRegister(int index);
    bool systemBit(int bitAddress, bool& value);

    // Guards the four parameter sets (the client applies, the supervisor builds from the active).
    mutable std::mutex parameterLock;
    CommParam defaults;
    CommParam active;
    CommParam work;
    CommParam lastGiven;

    // The link pointer is read and replaced only under the link lock; the communication thread,
    // which alone destroys it while running (under both locks), and a writer that holds the
    // exchange lock use it without the link lock.
    std::mutex linkLock;
    // Whoever runs the exchange with the PLC holds it: the communication thread for its turns, a
    // writer that carries out its own write. The link's reading, sending and servicing and the
    // driver's process happen only under it.
    std::mutex exchangeLock;
    // When the communication thread means to wake next (steady clock ticks), so a writer can
    // wake it sooner when its exchange left work that cannot wait that long.
    std::atomic<Clock::rep> plannedWake{0};
    std::unique_ptr<PlcConnectionBase> link;
    // Taken only by teardown around the link's abort.
    std::mutex abortLock;
    // Guards the notification window and channel.
    std::mutex notificationLock;
    int notifyChannel = 0;
    HWND notifyWindow = nullptr;

    // The driver outlives a read that is still running on another thread when teardown drops it.
    mutable std::mutex driverLock;
    std::shared_ptr<PlcProtocolDriverBase> driver;

    // Setup and teardown never overlap (setupComm runs on the client's thread).
    std::mutex stepLock;

    // Written on a writer's thread while the client's reads run: relaxed atomics, since each
    // register stands alone.
    std::atomic<std::int32_t> local[LOCAL_REGISTERS] = {};
    // Writers on several client threads (and the life-bit switch) share the text.
    std::mutex errorLock;
    char lastWriteError[256] = {};

    std::atomic<std::uint8_t> shuttingDown{0};
    std::atomic<std::uint8_t> notSetUp{1};
    std::atomic<std::uint8_t> running{0};
    std::atomic<std::uint8_t> pollingEnabled{0};
    std::atomic<std::uint8_t> started{0};
    std::atomic<std::uint8_t> readyToRegister{0};
    std::atomic<std::uint16_t> lifeBitWord{0};
    std::atomic<int> lifeBitAddress{-1};
    std::atomic<int> linkTicks{0};
    std::atomic<std::uint8_t> wasConnected{0};

    std::atomic<std::uint8_t> reconfigurationRequest{0};
    std::atomic<std::uint8_t> finalShutdownRequest{0};
    std::atomic<std::uint8_t> supervisorEnded{0};
    std::atomic<std::uint8_t> stopCommunication{0};
    std::atomic<std::uint8_t> stopLifeBit{0};
    std::atomic<std::uint8_t> communicationEnded{0};
    std::atomic<std::uint8_t> lifeBitEnded{0};

    // No two polls start closer than the turn a PLC has always seen, at interval 0 too.
    static constexpr int leastPollGapMs = 10;
    // Longer than any single wait of a worker thread (a response time-out and a turn).
    static constexpr int teardownDeadlineMs = 3500;
    // Written by a placed write; wakes the communication thread.
    int wakeEvent = -1;
    // Set where the registration notice may have become due.
    std::atomic<std::uint8_t> supervisorPoke{0};
    // One lock for the threads' wake-ups and end signals, taken only around flag changes.
    std::mutex signalLock;
    std::condition_variable supervisorWake;
    std::condition_variable lifeBitWake;
    std::condition_variable endedSignal;

    std::thread communication;
    std::thread lifeBit;
    // Last member: starts once everything above is initialised.
    std::thread supervisor;
};
