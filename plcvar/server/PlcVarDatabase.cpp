#include "plcvar/server/PlcVarDatabase.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/server/BoundedText.h"
#include "plcvar/links/PlcConnectionBluetooth.h"
#include "plcvar/links/PlcConnectionWiFi_NonBlocking.h"
#include "plcvar/server/PlcProtocolDriverBase.h"
#include "plcvar/server/PlcProtocolDriverFactory.h"
#include "plcvar/server/PlcProtocolDriverTransaction.h"
#include "platform/TickCount.h"

#include "platform/WindowHandles.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Exceptions from inside a driver or a link are swallowed where the caller has nothing to report:
// the value reads as its default and the worker thread goes on.
template <typename Result, typename Call> Result guarded(Result fallback, Call call)
{
    // Exceptions that do not derive from std::exception are not caught and travel on to the
    // caller.
    try {
        return call();
    } catch (const std::exception&) {
        return fallback;
    }
}

template <typename Call> void guarded(Call call)
{
    try {
        call();
    } catch (const std::exception&) {
    }
}

// The limit is inclusive. Callers pass LOCAL_REGISTERS - 1 for a single register and
// LOCAL_REGISTERS - 2 where the value also takes the following one.
bool isLocalRegister(int area, int address, int last)
{
    return area == PLC_AREA_LOCAL && address >= 0 && address <= last;
}

// Sixteen bits lie in each local register, so the highest bit address, 0xFFFF, is bit 15 of
// register 4095.
bool isLocalBit(int area, int bitAddress)
{
    return area == PLC_AREA_LOCAL && bitAddress >= 0 && bitAddress <= 0xFFFF;
}

bool isDatabaseRegisterArea(int area)
{
    return area == PLC_AREA_DEFAULT || area == PLC_AREA_REGISTER || area == PLC_AREA_SYSTEM;
}

} // namespace

// The supervisor starts before the constructor body, so the members it uses have to be initialised
// ahead of it. If eventfd fails, wakeEvent is negative: wakeCommunication then does nothing and
// poll skips the entry, which leaves the communication thread to its time-outs.
PlcVarDatabase::PlcVarDatabase()
    : wakeEvent(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      supervisor(&PlcVarDatabase::supervisorThread, this)
{
}

// The supervisor must have ended before the last teardown, or it could build a new channel
// afterwards. The event handle is closed last because the communication thread polls it until
// teardownStep has joined it.
PlcVarDatabase::~PlcVarDatabase()
{
    if (supervisor.joinable()) {
        requestFinalShutdown();
        supervisor.join();
    }
    // A setupComm after the final shutdown leaves threads that nobody else would end.
    teardownStep();
    if (wakeEvent >= 0)
        close(wakeEvent);
}

// ---- parameter sets ----

void PlcVarDatabase::applyParameters(const CommParam& given, int channel, HWND window,
                                     bool forceRebuild, bool resetDefaultsFirst)
{
    {
        std::lock_guard<std::mutex> guard(parameterLock);
        lastGiven = given;
        if (resetDefaultsFirst)
            defaults.resetDefaults();
        // The set is built from the defaults each time, so a parameter not selected in this call
        // falls back to its default and not to the value of the previous call.
        work = defaults;
        work.takeSelected(given);
        // With the same connection and no forced rebuild, active stays untouched and the running
        // threads carry on; only the window for the notice is renewed below.
        if (forceRebuild || !work.sameConnection(active)) {
            active = work;
            reconfigurationRequest.store(1);
        }
    }
    // Taking the notification lock also waits for a notice being posted right now.
    std::lock_guard<std::mutex> guard(notificationLock);
    notifyChannel = channel;
    notifyWindow = window;
    // The window is recorded before the poke, so the supervisor finds it when it wakes and can
    // post the notice at once if the channel is already connected.
    supervisorPoke.store(1);
    notify(supervisorWake);
}

// Reads an octal bit address with optional blanks around it and returns -1 for null, empty or
// other text. "20" gives 16, while "18" gives -1 because strtol stops at the 8.
int PlcVarDatabase::parseLifeBitAddress(const char* text)
{
    if (!text)
        return -1;
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    // This also refuses a sign, which strtol would accept, so the result cannot be negative.
    if (*text < '0' || *text > '7')
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 8);
    while (std::isspace(static_cast<unsigned char>(*end)))
        ++end;
    // The upper bound keeps the value within an int for the cast.
    if (*end != '\0' || value > 0x7FFFFFFF)
        return -1;
    return static_cast<int>(value);
}

bool PlcVarDatabase::lifeBitEnabled() const
{
    std::lock_guard<std::mutex> guard(parameterLock);
    return active.enblLifeBit != 0;
}

// The address is copied under the lock, and parsing and reporting happen after its release. A bad
// address does not undo the switch: the life bit counts as enabled, but lifeBitTick writes
// nothing.
void PlcVarDatabase::setLifeBitEnabled(bool enabled)
{
    char address[sizeof active.lpszLifeBitAddress];
    {
        std::lock_guard<std::mutex> guard(parameterLock);
        // Changes the active set only. The next life bit tick reads it there, so no rebuild is
        // needed, and the setting lasts until active is replaced.
        active.enblLifeBit = enabled ? 1 : 0;
        copyBoundedText(address, sizeof address, active.lpszLifeBitAddress);
    }
    if (!enabled)
        return;
    // Switched on at run time the address must be read now, as a set-up would.
    const int parsed = parseLifeBitAddress(address);
    // A failed parse stores -1, which replaces an earlier address and keeps the life bit from
    // being written there.
    lifeBitAddress.store(parsed);
    if (parsed < 0) {
        char text[sizeof lastWriteError];
        std::snprintf(text, sizeof text,
                      "The life bit is on, but its address \"%.150s\" is not an octal bit address: "
                      "nothing is written.",
                      address);
        setLastWriteError(text);
    }
}

// ---- threads ----

// Waits up to ms or until wake is true; false when it timed out.
template <typename Wake>
bool PlcVarDatabase::napUnless(std::condition_variable& signal, int ms, Wake wake)
{
    // The condition is tested before the first sleep and after each wake, so a flag that is
    // already set returns at once and a spurious wake does not end the nap.
    std::unique_lock<std::mutex> guard(signalLock);
    return signal.wait_for(guard, std::chrono::milliseconds(ms), wake);
}

void PlcVarDatabase::notify(std::condition_variable& signal)
{
    // Taking the lock orders the flag store before the waiter's test.
    { std::lock_guard<std::mutex> guard(signalLock); }
    signal.notify_all();
}

void PlcVarDatabase::wakeCommunication()
{
    // The eventfd adds the ones up. Several wakes before the thread gets to its poll therefore end
    // one wait together, and a wake sent before the poll begins is not lost.
    if (wakeEvent >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(wakeEvent, &one, sizeof one);
    }
}

void PlcVarDatabase::supervisorThread()
{
    const auto requested = [this] {
        return reconfigurationRequest.load() != 0 || finalShutdownRequest.load() != 0;
    };
    for (;;) {
        if (reconfigurationRequest.load()) {
            reconfigurationRequest.store(0);
            const bool toreDown = teardownStep();
            // Nothing is built after a final teardown, so there is nothing to pause for.
            if (finalShutdownRequest.load())
                break;
            // The pause keeps a PLC from seeing a reconnect at once; a first set-up has
            // nothing to wait for.
            if (toreDown)
                napUnless(supervisorWake, 1000, [this] { return finalShutdownRequest.load() != 0; });
            if (reconfigurationRequest.load() && !finalShutdownRequest.load())
                continue;
            if (finalShutdownRequest.load())
                break;
            setupStep(false);
            napUnless(supervisorWake, 100, requested);
        }
        postRegistrationNotice();
        // The notice can only become due through a connection or a recorded window, and both
        // wake the supervisor, so the 100 ms turn becomes a wait on them and nothing else.
        std::unique_lock<std::mutex> guard(signalLock);
        supervisorWake.wait(guard, [&] { return requested() || supervisorPoke.exchange(0) != 0; });
        guard.unlock();
    }
    {
        std::lock_guard<std::mutex> guard(signalLock);
        supervisorEnded.store(1);
    }
    endedSignal.notify_all();
}

// Posts the notice at most once for each recorded window, and only when clients can register: the
// link is connected and a driver exists. Otherwise the window stays recorded for a later pass.
void PlcVarDatabase::postRegistrationNotice()
{
    std::lock_guard<std::mutex> guard(notificationLock);
    if (!notifyWindow || !isConnected() || !currentDriver())
        return;
    // Set before the message goes out, since the receiver may answer quickly with pollStart, which
    // clears the mark; the reverse order could leave it set.
    readyToRegister.store(1);
    // A window that has gone away makes the post fail; the notice is simply lost then.
    PostMessage(notifyWindow, WM_PLCVAR_REGISTER_POLLING, static_cast<WPARAM>(notifyChannel), 0);
    notifyWindow = nullptr;
}

void PlcVarDatabase::setupNow(bool loadDefaults)
{
    // A channel that is already set up is torn down first, so its threads are never orphaned.
    teardownStep();
    setupStep(loadDefaults);
}

void PlcVarDatabase::setupStep(bool loadDefaults)
{
    std::lock_guard<std::mutex> step(stepLock);
    CommParam params;
    {
        std::lock_guard<std::mutex> guard(parameterLock);
        if (loadDefaults) {
            defaults.resetDefaults();
            active = defaults;
        }
        params = active;
    }

    // Only this thread replaces the link while no communication thread runs; a writer of the
    // driver that went may still look at it under the exchange lock.
    std::lock_guard<std::mutex> exchange(exchangeLock);
    if (link)
        guarded([&] { link->disconnect(); });
    {
        std::lock_guard<std::mutex> guard(linkLock);
        switch (params.link) {
        case PLC_LINK_BLUETOOTH:
            link = std::make_unique<PlcConnectionBluetooth>(params.lpszMAC, params.useSpp != 0);
            break;
        case PLC_LINK_TCPIP:
            link = std::make_unique<PlcConnectionWiFi_NonBlocking>(params.lpszIp, params.portNo);
            break;
        case PLC_LINK_NONE:
        case PLC_LINK_UDPIP: link.reset(); break;
        default:
            // Serial and unknown links are not handled: the slot stays as it is.
            break;
        }
    }

    linkTicks.store(0);
    {
        std::shared_ptr<PlcProtocolDriverBase> created = PlcProtocolDriverFactory::create(params);
        if (created) {
            created->setWakeHandler([this] { wakeCommunication(); });
            created->setWriteServer([this, placedWith = created.get()](
                                        const std::function<bool()>& done) {
                return serveWrite(*placedWith, done);
            });
            if (auto* paced = dynamic_cast<PlcProtocolDriverTransaction*>(created.get()))
                paced->setLeastPollGap(leastPollGapMs);
        }
        std::lock_guard<std::mutex> guard(driverLock);
        driver = std::move(created);
    }
    if (params.enblLifeBit)
        lifeBitAddress.store(parseLifeBitAddress(params.lpszLifeBitAddress));

    stopCommunication.store(0);
    stopLifeBit.store(0);
    communicationEnded.store(0);
    lifeBitEnded.store(0);
    shuttingDown.store(0);
    communication = std::thread(&PlcVarDatabase::communicationThread, this);
    lifeBit = std::thread(&PlcVarDatabase::lifeBitThread, this);

    lifeBitWord.fetch_and(static_cast<std::uint16_t>(~1u));
    running.store(1);
    pollingEnabled.store(1);
    notSetUp.store(0);
    // The thread may have looked before the flags were up and gone to sleep as if stopped.
    wakeCommunication();
}

bool PlcVarDatabase::teardownStep()
{
    std::lock_guard<std::mutex> step(stepLock);
    if (!communication.joinable())
        return false;
    running.store(0);
    shuttingDown.store(1);
    notSetUp.store(1);

    // Lets a thread that waits for a write return: one that waits on the communication thread
    // is woken by the shutdown, one that carries out its own write by the link's abort, which
    // ends every wait of the link at once. Its failure text must outlive the driver, so the
    // writer is given the time the pause used to give it.
    const std::shared_ptr<PlcProtocolDriverBase> ending = currentDriver();
    if (ending)
        ending->requestShutdown();
    {
        // The communication thread destroys the link only after its stop request, so the pointer
        // stays good until then.
        PlcConnectionBase* current = nullptr;
        {
            std::lock_guard<std::mutex> guard(linkLock);
            current = link.get();
        }
        std::lock_guard<std::mutex> guard(abortLock);
        if (current)
            guarded([&] { current->abort(); });
    }
    if (ending) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (ending->writeInFlight() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    {
        std::lock_guard<std::mutex> guard(signalLock);
        stopCommunication.store(1);
        stopLifeBit.store(1);
    }
    lifeBitWake.notify_all();
    wakeCommunication();
    // Every wait of both threads is interruptible, so they end within a turn; the deadline only
    // keeps a hung peer call from going unnoticed in the wait itself.
    {
        std::unique_lock<std::mutex> guard(signalLock);
        endedSignal.wait_for(guard, std::chrono::milliseconds(teardownDeadlineMs), [this] {
            return communicationEnded.load() != 0 && lifeBitEnded.load() != 0;
        });
    }
    communication.join();
    lifeBit.join();

    // A writer of the driver that goes may still look at the link under the exchange lock.
    std::lock_guard<std::mutex> exchange(exchangeLock);
    {
        std::lock_guard<std::mutex> guard(linkLock);
        if (link)
            guarded([&] { link->disconnect(); });
    }

    if (ending) {
        // A text not yet handed out (a write that failed at shutdown) stays readable.
        char text[sizeof lastWriteError] = {};
        guarded([&] { ending->getLastWriteError(text, sizeof text); });
        std::lock_guard<std::mutex> guard(errorLock);
        if (text[0] != '\0' && lastWriteError[0] == '\0')
            copyBoundedText(lastWriteError, sizeof lastWriteError, text);
    }
    {
        std::lock_guard<std::mutex> guard(driverLock);
        driver.reset();
    }
    std::lock_guard<std::mutex> guard(linkLock);
    link.reset();
    return true;
}

void PlcVarDatabase::communicationThread()
{
    PlcProtocolDriverBase::setThreadRole(PlcProtocolDriverBase::ThreadRole::communication);
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    bool wasConnectedHere = false;
    // What the last wait saw on the link's descriptor.
    short seen = 0;
    while (!stopCommunication.load()) {
        // The thread sleeps until there is work: a poll or a time-out falls due, a write, a
        // registration or teardown wakes it, or the link shows an answer or the peer's close.
        // Writers carry out their own writes meanwhile, under the same exchange lock.
        auto until = Clock::time_point::max();
        int handle = -1;
        short events = 0;
        {
            std::lock_guard<std::mutex> exchange(exchangeLock);
            if (link) {
                link->beginTurn();
                if (pollingEnabled.load())
                    guarded([&] { link->serviceAfterWait(seen); });
                const bool connectedNow = link->isConnected();
                if (connectedNow && !wasConnectedHere) {
                    supervisorPoke.store(1);
                    notify(supervisorWake);
                }
                wasConnectedHere = connectedNow;
            }
            if (current && link)
                guarded([&] { current->process(link.get(), running.load() != 0); });
            if (!pollingEnabled.load()) {
                // Stopped: the link goes down and stays down until start wakes the thread.
                if (current) {
                    guarded([&] {
                        current->mayStop();
                        current->stopHook();
                    });
                }
                if (link)
                    guarded([&] { link->disconnect(); });
            } else if (link) {
                until = nextExchangeTime(current.get());
                handle = link->eventHandle();
                events = link->eventMask(current && current->awaitingAnswer());
            }
            plannedWake.store(until.time_since_epoch().count());
        }
        seen = waitForWork(handle, events, until);
    }
    {
        std::lock_guard<std::mutex> exchange(exchangeLock);
        if (link)
            guarded([&] { link->disconnect(); });
        std::lock_guard<std::mutex> guard(linkLock);
        link.reset();
    }
    {
        std::lock_guard<std::mutex> guard(signalLock);
        communicationEnded.store(1);
    }
    endedSignal.notify_all();
}

PlcVarDatabase::Clock::time_point PlcVarDatabase::nextExchangeTime(PlcProtocolDriverBase* current)
{
    // Without a connection only the link has work: its next attempt, or a close to take.
    const auto linkDue = guarded(Clock::now(), [&] { return link->nextServiceTime(); });
    if (!current || !link->isConnected())
        return linkDue;
    const bool awaiting = guarded(false, [&] { return current->awaitingAnswer(); });
    // Bytes a driver left in the buffer are its answer's, or stale ones that go at once.
    if (link->hasBufferedBytes()) {
        if (awaiting)
            return Clock::now();
        link->discardWaiting(PlcConnectionBase::turnByteBudget);
    }
    return std::min(linkDue, guarded(Clock::now(), [&] { return current->nextProcessTime(); }));
}

short PlcVarDatabase::waitForWork(int handle, short events, Clock::time_point until)
{
    if (stopCommunication.load())
        return 0;
    pollfd watch[2] = {{wakeEvent, POLLIN, 0}, {handle, events, 0}};
    const int count = handle >= 0 && events != 0 ? 2 : 1;
    const timespec left = PlcConnectionBase::timeUntil(until);
    const bool forever = until == Clock::time_point::max();
    if (ppoll(watch, count, forever ? nullptr : &left, nullptr) <= 0)
        return 0;
    if (watch[0].revents != 0) {
        std::uint64_t drained = 0;
        [[maybe_unused]] const ssize_t got = read(wakeEvent, &drained, sizeof drained);
    }
    return count == 2 ? watch[1].revents : 0;
}

bool PlcVarDatabase::serveWrite(PlcProtocolDriverBase& placedWith, const std::function<bool()>& done)
{
    std::lock_guard<std::mutex> exchange(exchangeLock);
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    // A channel being torn down, or built anew, leaves the write to the shutdown that ends it.
    if (!link || current.get() != &placedWith || stopCommunication.load() || shuttingDown.load())
        return false;
    short seen = 0;
    while (!done() && !link->aborted()) {
        link->beginTurn();
        // A peer that hangs up while the write waits ends it at once: the link takes the close.
        if (link->isConnected())
            guarded([&] { link->serviceAfterWait(seen); });
        guarded([&] { current->process(link.get(), running.load() != 0); });
        if (done())
            break;
        const bool awaiting = guarded(false, [&] { return current->awaitingAnswer(); });
        auto until = guarded(Clock::now(), [&] { return current->nextProcessTime(); });
        if (link->hasBufferedBytes() && awaiting)
            until = Clock::now();
        seen = link->waitForEvents(awaiting, std::min(until, link->nextServiceTime()));
    }
    // The exchange may need the communication thread sooner than it planned to wake: a poll
    // started here, a reset to take, a link to connect anew.
    if (pollingEnabled.load() &&
        nextExchangeTime(current.get()).time_since_epoch().count() < plannedWake.load())
        wakeCommunication();
    return done();
}

void PlcVarDatabase::lifeBitThread()
{
    PlcProtocolDriverBase::setThreadRole(PlcProtocolDriverBase::ThreadRole::lifeBit);
    while (!stopLifeBit.load()) {
        // A tick comes first and the pause after it. The stop request ends the pause early, so
        // teardown does not have to wait out the second.
        lifeBitTick();
        napUnless(lifeBitWake, 1000, [this] { return stopLifeBit.load() != 0; });
    }
    {
        std::lock_guard<std::mutex> guard(signalLock);
        lifeBitEnded.store(1);
    }
    endedSignal.notify_all();
}

// One tick counts the connected time and, if the life bit is on and start has been called, brings
// its word up to date and writes it. A failing write is swallowed and the next tick tries again.
void PlcVarDatabase::lifeBitTick()
{
    if (shuttingDown.load() || notSetUp.load())
        return;
    const bool connected = isConnected();
    // The first tick with a connection sets the count to 0 and later ones add 1, so four connected
    // ticks in a row leave 3. A lost connection keeps the last count until the link is back.
    if (connected) {
        if (wasConnected.load())
            linkTicks.fetch_add(1);
        else
            linkTicks.store(0);
    }
    wasConnected.store(connected ? 1 : 0);
    if (!lifeBitEnabled() || !started.load() || !connected)
        return;

    const bool isRunningNow = running.load() != 0;
    // Bit 2 changes with each running tick, and bit 1 marks a stopped channel. Starting from 0 the
    // words written are 4, 1, 5, 1, 5: bit 0 joins after the first write, while bit 2 alternates.
    if (isRunningNow) {
        lifeBitWord.fetch_and(static_cast<std::uint16_t>(~2u));
        lifeBitWord.fetch_xor(4);
    } else {
        lifeBitWord.fetch_or(2);
    }
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (!current)
        return;
    guarded([&] {
        // Without a valid address there is nowhere to write; address 0 is a PLC's real data.
        const int address = lifeBitAddress.load();
        if (isRunningNow && address >= 0) {
            current->writeLifeBitWord(0, 0, address, lifeBitWord.load(), 0);
            // Set only after the write call, so the first word goes out without it. A write that
            // throws skips this line and the hook below.
            lifeBitWord.fetch_or(1);
        }
        // The hook also runs when the channel is stopped or has no address, so a driver must not
        // conclude from it that a word was written.
        current->afterLifeBitHook();
    });
}

// ---- flags and state ----

void PlcVarDatabase::start()
{
    running.store(1);
    pollingEnabled.store(1);
    lifeBitWord.fetch_and(static_cast<std::uint16_t>(~1u));
    // The life bit stays silent until the first start. stop does not take this mark back, so it
    // tells only that start was called once.
    started.store(1);
    wakeCommunication();
}

// The threads and objects stay, and only the flags change. Reads fall back to their defaults
// because isRunning is false, and the wake makes the communication thread disconnect without
// waiting for its turn.
void PlcVarDatabase::stop()
{
    running.store(0);
    pollingEnabled.store(0);
    wakeCommunication();
}

void PlcVarDatabase::requestFinalShutdown()
{
    // The supervisor looks for the final shutdown only while handling a reconfiguration, so both
    // flags are needed. This one is stored first, so whoever sees the request also sees that it is
    // final.
    finalShutdownRequest.store(1);
    reconfigurationRequest.store(1);
    notify(supervisorWake);
}

void PlcVarDatabase::waitForSupervisorEnd()
{
    // Blocks without a time limit, so requestFinalShutdown has to be called before or by another
    // thread.
    std::unique_lock<std::mutex> guard(signalLock);
    endedSignal.wait(guard, [this] { return supervisorEnded.load() != 0; });
}

bool PlcVarDatabase::isConnected()
{
    // The flags are tested before linkLock is taken, so a channel that is ending or not set up
    // answers false without looking at the link.
    if (shuttingDown.load() || notSetUp.load())
        return false;
    std::lock_guard<std::mutex> guard(linkLock);
    return link && link->isConnected();
}

bool PlcVarDatabase::isRunning() const
{
    return !notSetUp.load() && !shuttingDown.load() && running.load();
}

// Returns a shared copy, not a reference, so a teardown on another thread cannot destroy the
// driver in the middle of a client's call.
std::shared_ptr<PlcProtocolDriverBase> PlcVarDatabase::currentDriver() const
{
    std::lock_guard<std::mutex> guard(driverLock);
    return driver;
}

template <typename Call> void PlcVarDatabase::withDriver(Call call)
{
    // Without a driver the call is dropped silently, so registrations and settings made before the
    // set-up have no effect later.
    if (const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver())
        guarded([&] { call(*current); });
}

bool PlcVarDatabase::linkExists()
{
    std::lock_guard<std::mutex> guard(linkLock);
    return link != nullptr;
}

int PlcVarDatabase::linkSystemRegister(int index)
{
    // The lock is held during the read, since the link is not shared by copies and could otherwise
    // be destroyed meanwhile.
    std::lock_guard<std::mutex> guard(linkLock);
    return link ? guarded(0, [&] { return link->readSystemRegister(index); }) : 0;
}

int PlcVarDatabase::databaseSystemRegister(int index)
{
    std::lock_guard<std::mutex> guard(parameterLock);
    switch (index) {
    case REG_PROTOCOL: return active.protocol;
    case REG_LIFE_BIT_ENABLED: return active.enblLifeBit ? 1 : 0;
    // The life bit address counts bits, and the result is in the protocol's own unit. Bit address
    // 16 is register 1 where registers hold 16 bits, but byte 2 for S7.
    case REG_LIFE_BIT_REGISTER: {
        const int address = lifeBitAddress.load();
        switch (active.protocol) {
        case PLC_PROTOCOL_COMLI:
        case PLC_PROTOCOL_MODBUS_TCP_CLASS0:
        case PLC_PROTOCOL_MODBUS_TCP_CLASS1:
        case PLC_PROTOCOL_MODBUS_RTU_CLASS1: return address >> 4;
        case PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP: return address >> 3;
        default: return address;
        }
    }
    default: return linkTicks.load(); // REG_LINK_TICKS
    }
}

// The system bits 0xFC00, 0xFC02 and 0xFF00 that the database answers itself.
bool PlcVarDatabase::systemBit(int bitAddress, bool& value)
{
    // False means that the bit is not one of these and value is unchanged; the caller then goes on
    // with its ordinary path.
    switch (bitAddress) {
    case REG_DRIVER_STATE: {
        const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
        // The driver state bit needs both sides: the driver must report 1 and the link must be
        // connected. A missing or throwing driver counts as down.
        const bool driverUp = current && guarded(0, [&] {
                                             return current->readSystemRegister(REG_DRIVER_STATE);
                                         }) == 1;
        value = driverUp && linkSystemRegister(REG_LINK_CONNECTED) == 1;
        return true;
    }
    case REG_LIFE_BIT_ENABLED: value = lifeBitEnabled(); return true;
    case REG_LINK_CONNECTED: value = linkSystemRegister(REG_LINK_CONNECTED) == 1; return true;
    default: return false;
    }
}

// ---- reads ----

bool PlcVarDatabase::readBoolean(int area, int db, int bitAddress, int device)
{
    if (area == PLC_AREA_CONST)
        return bitAddress != 0;
    if (isLocalBit(area, bitAddress))
        return (local[bitAddress >> 4].load(std::memory_order_relaxed) >> (bitAddress & 15)) & 1;
    bool value = false;
    if (area == PLC_AREA_SYSTEM && systemBit(bitAddress, value))
        return value;
    if (!isRunning() || !isConnected())
        return false;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    return current &&
           guarded(false, [&] { return current->readBoolean(area, db, bitAddress, device); });
}

int PlcVarDatabase::readRegister(int area, int db, int address, int device)
{
    if (isLocalRegister(area, address, LOCAL_REGISTERS - 1))
        return local[address].load(std::memory_order_relaxed) & 0xFFFF;
    if (isDatabaseRegisterArea(area) &&
        (address == REG_PROTOCOL || address == REG_LIFE_BIT_ENABLED ||
         address == REG_LIFE_BIT_REGISTER || address == REG_LINK_TICKS))
        return databaseSystemRegister(address);
    if (address >= REG_FIRST_LINK)
        return linkSystemRegister(address);
    if (!isRunning())
        return 0;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    return current ? guarded(0, [&] { return current->readInt16(area, db, address, device); }) : 0;
}

int PlcVarDatabase::readDoubleRegister(int area, int db, int address, int device)
{
    if (isLocalRegister(area, address, LOCAL_REGISTERS - 2))
        return static_cast<int>(
            (static_cast<std::uint32_t>(local[address].load(std::memory_order_relaxed)) << 16) |
            (static_cast<std::uint32_t>(local[address + 1].load(std::memory_order_relaxed)) & 0xFFFF));
    if (!isRunning() || !isConnected())
        return 0;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    return current ? guarded(0, [&] { return current->readInt32(area, db, address, device); }) : 0;
}

std::string PlcVarDatabase::readString(int area, int db, int address, int maxLength, int charSet,
                                       int device)
{
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (!isRunning() || !current)
        return {};
    return guarded(std::string(), [&] {
        return current->readString(area, db, address, maxLength, charSet, device);
    });
}

int PlcVarDatabase::readByte(int area, int db, int address)
{
    if (!isRunning())
        return 0;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    return current ? guarded(0, [&] { return current->readByte(area, db, address); }) : 0;
}

bool PlcVarDatabase::readBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                               int device)
{
    if (area == PLC_AREA_CONST)
        return bitAddress != 0;
    if (isLocalBit(area, bitAddress))
        return (local[bitAddress >> 4].load(std::memory_order_relaxed) >> (bitAddress & 15)) & 1;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (area == PLC_AREA_SYSTEM) {
        bool value = false;
        if (bitAddress != REG_LIFE_BIT_ENABLED && systemBit(bitAddress, value))
            return value;
        if (bitAddress == REG_TRANSACTION_OUTSTANDING)
            return current && guarded(0, [&] {
                                  return current->readSystemRegister(REG_TRANSACTION_OUTSTANDING);
                              }) == 1;
        const int reg = readRegister(PLC_AREA_SYSTEM, db, offset + (bitAddress >> 4), device);
        return (reg >> (bitAddress & 15)) & 1;
    }
    return current && guarded(false, [&] {
               return current->readBooleanRegisterOffset(area, db, bitAddress, offset, device);
           });
}

// ---- validity ----

bool PlcVarDatabase::driverAnswering(PlcProtocolDriverBase& current)
{
    // A driver that throws counts as not answering.
    return guarded(false, [&] { return current.isConnected(); });
}

bool PlcVarDatabase::hasValidPolledBoolean(int area, int db, int bitAddress, int device)
{
    // These values come from the database's own memory or state and do not age, so they are valid
    // without a PLC.
    if (area == PLC_AREA_SYSTEM || area == PLC_AREA_CONST || isLocalBit(area, bitAddress))
        return true;
    if (!isRunning() || !isConnected())
        return false;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    // A cached value is only as good as the exchange that keeps it fresh.
    if (!current || (bitAddress < REG_FIRST_DRIVER * 16 && !driverAnswering(*current)))
        return false;
    // The test above compares with sixteen times the register limit because this address counts
    // bits. Bits in the driver's own registers skip the test for a working exchange, as they do
    // not come from the PLC.
    return guarded(false, [&] { return current->hasValidPolledBoolean(area, db, bitAddress, device); });
}

bool PlcVarDatabase::hasValidPolledInt16(int area, int db, int address, int device)
{
    if (isLocalRegister(area, address, LOCAL_REGISTERS - 1))
        return true;
    // Diagnostics registers depend on whoever supplies them: the link range needs a link object,
    // the driver range a driver, and lower ones nothing. A connection is not needed, since they
    // are of most use when it fails.
    if (area == PLC_AREA_SYSTEM && address <= 0xFFFF) {
        if (address >= REG_FIRST_LINK)
            return linkExists();
        if (address >= REG_FIRST_DRIVER)
            return currentDriver() != nullptr;
        return true;
    }
    if (!isRunning() || !isConnected())
        return false;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (!current || (address < REG_FIRST_DRIVER && !driverAnswering(*current)))
        return false;
    return guarded(false, [&] { return current->hasValidPolledInt16(area, db, address, device); });
}

bool PlcVarDatabase::hasValidPolledInt32(int area, int db, int address, int device)
{
    if (isLocalRegister(area, address, LOCAL_REGISTERS - 1) ||
        (area == PLC_AREA_SYSTEM && address <= 0xFFFF))
        return true;
    if (!isRunning() || !isConnected())
        return false;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (!current || (address < REG_FIRST_DRIVER && !driverAnswering(*current)))
        return false;
    return guarded(false, [&] { return current->hasValidPolledInt32(area, db, address, device); });
}

bool PlcVarDatabase::hasValidPolledByte(int area, int db, int address)
{
    if (!isRunning() || !isConnected())
        return false;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (!current || !driverAnswering(*current))
        return false;
    return guarded(false, [&] { return current->hasValidPolledByte(area, db, address); });
}

bool PlcVarDatabase::hasValidPolledBooleanRegisterOffset(int area, int db, int bitAddress,
                                                         int offset, int device)
{
    if (area == PLC_AREA_SYSTEM)
        return true;
    if (!isRunning() || !isConnected())
        return false;
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    return current && driverAnswering(*current) && guarded(false, [&] {
               return current->hasValidPolledBooleanRegisterOffset(area, db, bitAddress, offset,
                                                                   device);
           });
}

void PlcVarDatabase::clearValidPolledBoolean(int area, int db, int bitAddress, int device)
{
    if (!isConnected())
        return;
    withDriver(
        [&](PlcProtocolDriverBase& d) { d.clearValidPolledBoolean(area, db, bitAddress, device); });
}

// ---- registrations and driver settings ----

void PlcVarDatabase::pollAddBoolean(int area, int db, int bitAddress, int device)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.pollAddBoolean(area, db, bitAddress, device); });
}

void PlcVarDatabase::pollAddBooleanRegisterOffset(int area, int db, int bitAddress, int offset,
                                                  int device)
{
    if (area == PLC_AREA_SYSTEM)
        return;
    withDriver([&](PlcProtocolDriverBase& d) {
        d.pollAddBooleanRegisterOffset(area, db, bitAddress, offset, device);
    });
}

void PlcVarDatabase::pollAddInt16(int area, int db, int address, int device)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.pollAddInt16(area, db, address, device); });
}

void PlcVarDatabase::pollAddInt32(int area, int db, int address, int device)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.pollAddInt32(area, db, address, device); });
}

void PlcVarDatabase::pollAddString(int area, int db, int address, int maxLength, int device)
{
    withDriver(
        [&](PlcProtocolDriverBase& d) { d.pollAddString(area, db, address, maxLength, device); });
}

void PlcVarDatabase::pollAddByte(int area, int db, int address)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.pollAddByte(area, db, address); });
}

// The plan and its pacing change: the communication thread works out its next wake-up anew.
void PlcVarDatabase::pollStart()
{
    withDriver([&](PlcProtocolDriverBase& d) { d.pollStart(); });
    readyToRegister.store(0);
    wakeCommunication();
}

void PlcVarDatabase::pollStop()
{
    withDriver([&](PlcProtocolDriverBase& d) { d.pollStop(); });
    wakeCommunication();
}

void PlcVarDatabase::pollClearList()
{
    withDriver([&](PlcProtocolDriverBase& d) { d.pollClearList(); });
    wakeCommunication();
}

void PlcVarDatabase::setPollInterval(int milliseconds)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.setPollInterval(milliseconds); });
    wakeCommunication();
}

// Like the setters after it, this reaches the present driver only and nothing is stored here.
// After a rebuild, callers have to set the values again.
void PlcVarDatabase::setModbusMaxBlockSize(int value)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.setMaxBlockSize(value); });
}

void PlcVarDatabase::setModbusOptimizerState(int state)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.setOptimizerState(state); });
}

void PlcVarDatabase::setEnableFC06State(int state)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.setEnableFC06State(state); });
}

void PlcVarDatabase::setAlwaysReadFullBytes(int state)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.setAlwaysReadFullBytes(state); });
}

void PlcVarDatabase::setDisconnectOnRxTimeout(int state)
{
    withDriver([&](PlcProtocolDriverBase& d) { d.setDisconnectOnRxTimeout(state); });
}

// ---- writes ----

void PlcVarDatabase::beginClientWrite()
{
    // What an earlier write left behind is not this write's failure.
    {
        std::lock_guard<std::mutex> guard(errorLock);
        lastWriteError[0] = '\0';
    }
    // The driver keeps its own text, so that is fetched too; the one-byte buffer has room for the
    // terminator alone and the text is thrown away.
    if (const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver()) {
        char discarded[1];
        guarded([&] { current->getLastWriteError(discarded, sizeof discarded); });
    }
}

void PlcVarDatabase::setLastWriteError(const char* text)
{
    std::lock_guard<std::mutex> guard(errorLock);
    // The text is passed as an argument and not as the format, so percent signs in it are
    // harmless. One that is too long is cut to the buffer.
    std::snprintf(lastWriteError, sizeof lastWriteError, "%s", text);
}

// Returns the driver only if a write has a chance to reach the PLC. Otherwise it returns null and
// leaves the reason as the error text, so callers need no message of their own.
std::shared_ptr<PlcProtocolDriverBase> PlcVarDatabase::precheckedDriver()
{
    bool exists = false;
    bool connected = false;
    {
        // Both answers are taken under one lock, so they describe the same link even when a
        // teardown runs at the same time.
        std::lock_guard<std::mutex> guard(linkLock);
        exists = link != nullptr;
        connected = exists && guarded(false, [&] { return link->isConnected(); });
    }
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    const char* failure = nullptr;
    // The tests run from the link inwards and the first failure is reported, so a broken link is
    // not hidden behind the driver failure it causes.
    if (!exists)
        failure = "No connection";
    else if (!connected)
        failure = "Not connected";
    else if (!current)
        failure = "No protocol driver";
    else if (!guarded(false, [&] { return current->isConnected(); }))
        failure = "Protocol driver not connected";
    else if (!running.load())
        failure = "Protocol driver not running";
    if (!failure)
        return current;
    setLastWriteError(failure);
    return nullptr;
}

bool PlcVarDatabase::writeRegister(int address, int value,
                                   const std::function<bool(PlcProtocolDriverBase&)>& write)
{
    if (address == REG_LINK_TICKS) {
        linkTicks.store(value);
        return true;
    }
    if (address >= REG_FIRST_LINK)
        return false;
    // The driver's own registers need no working exchange; one may change the pacing, the unit
    // or the connection, which the communication thread then takes up.
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (address >= REG_FIRST_DRIVER && current) {
        const bool written = guarded(false, [&] { return write(*current); });
        wakeCommunication();
        return written;
    }
    const std::shared_ptr<PlcProtocolDriverBase> checked = precheckedDriver();
    return checked && guarded(false, [&] { return write(*checked); });
}

bool PlcVarDatabase::writeBoolean(int area, int db, int bitAddress, int state, int device)
{
    beginClientWrite();
    if (isLocalBit(area, bitAddress)) {
        const std::int32_t mask = 1 << (bitAddress & 15);
        std::atomic<std::int32_t>& slot = local[bitAddress >> 4];
        if (state)
            slot.fetch_or(mask, std::memory_order_relaxed);
        else
            slot.fetch_and(~mask, std::memory_order_relaxed);
        return true;
    }
    const std::shared_ptr<PlcProtocolDriverBase> checked = precheckedDriver();
    return checked && guarded(false, [&] {
               return checked->writeBoolean(area, db, bitAddress, state, device);
           });
}

bool PlcVarDatabase::writeInt16(int area, int db, int address, int value, int device)
{
    beginClientWrite();
    if (isLocalRegister(area, address, LOCAL_REGISTERS - 1)) {
        local[address].store(value, std::memory_order_relaxed);
        return true;
    }
    if (isDatabaseRegisterArea(area) && address == REG_LIFE_BIT_ENABLED) {
        setLifeBitEnabled(value != 0);
        return true;
    }
    return writeRegister(address, value, [&](PlcProtocolDriverBase& target) {
        return target.writeInt16(area, db, address, value, device);
    });
}

bool PlcVarDatabase::writeInt32(int area, int db, int address, int value, int device)
{
    beginClientWrite();
    if (isLocalRegister(area, address, LOCAL_REGISTERS - 2)) {
        local[address].store(value >> 16, std::memory_order_relaxed);
        local[address + 1].store(value & 0xFFFF, std::memory_order_relaxed);
        return true;
    }
    if (address == REG_LIFE_BIT_ENABLED) {
        setLifeBitEnabled(value != 0);
        return true;
    }
    return writeRegister(address, value, [&](PlcProtocolDriverBase& target) {
        return target.writeInt32(area, db, address, value, device);
    });
}

bool PlcVarDatabase::writeFloat(int area, int db, int address, float value, int device)
{
    beginClientWrite();
    if (isLocalRegister(area, address, LOCAL_REGISTERS - 2)) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        local[address].store(static_cast<std::int32_t>(bits >> 16), std::memory_order_relaxed);
        local[address + 1].store(static_cast<std::int32_t>(bits & 0xFFFF), std::memory_order_relaxed);
        return true;
    }
    const std::shared_ptr<PlcProtocolDriverBase> checked = precheckedDriver();
    return checked &&
           guarded(false, [&] { return checked->writeFloat(area, db, address, value, device); });
}

bool PlcVarDatabase::writeByte(int area, int db, int address, int value)
{
    beginClientWrite();
    // As unsigned, a negative value becomes very large, so one comparison refuses both -1 and 256.
    if (static_cast<unsigned>(value) >= 256)
        return false;
    const std::shared_ptr<PlcProtocolDriverBase> checked = precheckedDriver();
    return checked && guarded(false, [&] { return checked->writeByte(area, db, address, value); });
}

bool PlcVarDatabase::takeLastErrorForWrite(char* buffer, int size)
{
    {
        std::lock_guard<std::mutex> guard(errorLock);
        // The database's own text goes first and is cleared as it is handed out, so it is reported
        // once. The driver is asked only when there is none.
        if (lastWriteError[0] != '\0') {
            copyBoundedText(buffer, size, lastWriteError);
            lastWriteError[0] = '\0';
            return true;
        }
    }
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    if (!current)
        return false;
    return guarded(false, [&] { return current->getLastWriteError(buffer, size); });
}

// ---- designations ----

std::string PlcVarDatabase::variableDesignation(int area, int db, int size, int address, int device)
{
    char text[64];
    if (area == PLC_AREA_SYSTEM) {
        std::snprintf(text, sizeof text, "System.R%d", address);
        return text;
    }
    if (area == PLC_AREA_LOCAL) {
        switch (size) {
        // Bit address 37 becomes "Local.R2:5", the register followed by the bit within it.
        case 1: std::snprintf(text, sizeof text, "Local.R%d:%d", address >> 4, address & 15); break;
        case 16: std::snprintf(text, sizeof text, "Local.R%d", address); break;
        case 32: std::snprintf(text, sizeof text, "Local.DR%d", address); break;
        default: std::snprintf(text, sizeof text, "Local.invalid_size %d", size); break;
        }
        return text;
    }
    const std::shared_ptr<PlcProtocolDriverBase> current = currentDriver();
    // Without a driver nobody knows the protocol's notation, so a fixed "NULL" is returned; a
    // driver that throws gives "?" below.
    if (!current)
        return "NULL";
    return guarded(std::string("?"), [&] {
        return current->getVariableDesignation(area, db, size, address, device);
    });
}
