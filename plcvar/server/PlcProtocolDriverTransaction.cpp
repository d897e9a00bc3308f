#include "plcvar/server/PlcProtocolDriverTransaction.h"

#include "plcvar/links/PlcConnectionBase.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <chrono>
#include <climits>

bool PlcProtocolDriverTransaction::hasValidPolledBooleanRegisterOffset(int, int, int, int, int)
{
    return false;
}

bool PlcProtocolDriverTransaction::hasValidPolledByte(int, int, int) { return false; }

bool PlcProtocolDriverTransaction::isConnected() { return driverState.load() == 1; }

bool PlcProtocolDriverTransaction::readBooleanRegisterOffset(int, int, int, int, int)
{
    return false;
}

int PlcProtocolDriverTransaction::readByte(int, int, int) { return 0; }

// An unknown index reads 0, which a caller cannot tell from a counter that stands at zero.
int PlcProtocolDriverTransaction::readSystemRegister(int index)
{
    switch (index) {
    case REG_DRIVER_STATE: return driverState.load();
    case REG_COMPLETED_POLLS: return static_cast<int>(completedPolls.load());
    case REG_POLLS_PER_SECOND: return static_cast<int>(pollsPerSecond.load());
    case REG_BYTES_PER_SECOND: return static_cast<int>(bytesPerSecond.load());
    // Both cycle times are cut to their low 16 bits, so 70000 ms reads as 4464.
    case REG_CYCLE_TIME: return static_cast<int>(cycleTime.load() & 0xFFFF);
    case REG_LONGEST_CYCLE_TIME: return static_cast<int>(longestCycleTime.load() & 0xFFFF);
    case REG_COMPLETED_WRITES: return static_cast<int>(completedWrites.load());
    case REG_LAST_WRITE_DURATION: return static_cast<int>(lastWriteDuration.load());
    case REG_LONGEST_WRITE_DURATION: return static_cast<int>(longestWriteDuration.load());
    default: return 0;
    }
}

void PlcProtocolDriverTransaction::requestShutdown()
{
    {
        // The flag is raised under the lock of the waiting writer; otherwise the wake could fall
        // between the writer's test and its sleep.
        std::lock_guard<std::mutex> guard(writeEndLock);
        shutdownFlag.store(1);
    }
    writeEnded.notify_all();
}

void PlcProtocolDriverTransaction::process(PlcConnectionBase* link, bool)
{
    // A null link counts as down. Only the change from up to down drops the values, so a link that
    // stays down does not clear them again at each call.
    const bool linkUp = link != nullptr && link->isConnected();
    if (linkWasUp && !linkUp)
        valuesLost();
    linkWasUp = linkUp;
    const DWORD now = GetTickCount();
    // Absolute difference, so a wrap of the 32-bit tick count gives a small step, not 49 days.
    const auto forward = static_cast<std::uint32_t>(now - lastProcessTick);
    const auto backward = static_cast<std::uint32_t>(lastProcessTick - now);
    // With a last tick of 0xFFFFFFFA and a present one of 4, forward is 10 and backward is close
    // to 2^32, so 10 ms are counted. The first call measures from tick 0.
    statisticsTick(forward < backward ? forward : backward);
    lastProcessTick = now;
}

bool PlcProtocolDriverTransaction::mayStop() { return true; }

void PlcProtocolDriverTransaction::stopHook() {}

// Only the two totals and the two maxima can be set. Writing 0 restarts them, but another value is
// stored just as well and counting goes on from there.
bool PlcProtocolDriverTransaction::writeSystemRegister(int index, int value)
{
    const auto v = static_cast<std::uint32_t>(value);
    switch (index) {
    case REG_COMPLETED_POLLS: completedPolls.store(v); return true;
    case REG_LONGEST_CYCLE_TIME: longestCycleTime.store(v); return true;
    case REG_COMPLETED_WRITES: completedWrites.store(v); return true;
    case REG_LONGEST_WRITE_DURATION: longestWriteDuration.store(v); return true;
    default: return false;
    }
}

void PlcProtocolDriverTransaction::afterLifeBitHook() {}

void PlcProtocolDriverTransaction::pollAddByte(int, int, int) {}

void PlcProtocolDriverTransaction::pollAddBooleanRegisterOffset(int, int, int, int, int) {}

// A 32-bit value is polled as two neighbouring 16-bit registers: address 100 registers 100 and
// 101.
void PlcProtocolDriverTransaction::pollAddInt32(int area, int db, int address, int device)
{
    pollAddInt16(area, db, address, device);
    // The second register of the last address does not exist.
    if (address < INT_MAX)
        pollAddInt16(area, db, address + 1, device);
}

void PlcProtocolDriverTransaction::pollClearList() {}

bool PlcProtocolDriverTransaction::writeBoolean(int, int, int, int, int) { return false; }

bool PlcProtocolDriverTransaction::writeByte(int area, int, int, int)
{
    setLastWriteError("A byte variable can not be written to the variable area %s using the %s "
                      "protocol.",
                      areaMessageName(area), protocolName().c_str());
    return false;
}

void PlcProtocolDriverTransaction::setOptimizerState(int) {}

bool PlcProtocolDriverTransaction::setMaxBlockSize(int) { return false; }

bool PlcProtocolDriverTransaction::setEnableFC06State(int) { return false; }

bool PlcProtocolDriverTransaction::setAlwaysReadFullBytes(int) { return false; }

bool PlcProtocolDriverTransaction::setDisconnectOnRxTimeout(int) { return false; }

bool PlcProtocolDriverTransaction::getLastWriteError(char* buffer, int size)
{
    // The result is true even when there was no text to take.
    takeLastWriteError(buffer, size);
    return true;
}

PlcProtocolDriverTransaction::Clock::time_point PlcProtocolDriverTransaction::nextProcessTime()
{
    return Clock::now() + std::chrono::milliseconds(10);
}

bool PlcProtocolDriverTransaction::awaitingAnswer() { return false; }

void PlcProtocolDriverTransaction::pollStarted(int intervalMilliseconds)
{
    nextPollAt = Clock::now() + std::chrono::milliseconds(std::max(intervalMilliseconds, leastPollGap.load()));
}

void PlcProtocolDriverTransaction::statisticsTick(std::uint32_t elapsedMilliseconds)
{
    elapsedAccumulator += elapsedMilliseconds;
    if (elapsedAccumulator < 1000)
        return;
    // Dividing by the time that really passed corrects for a late call: 30 polls in 1200 ms give
    // 25 per second. The factor is 64 bits wide, so the product cannot overflow.
    pollsPerSecond.store(
        static_cast<std::uint32_t>(pollsThisSecond * 1000ull / elapsedAccumulator));
    bytesPerSecond.store(
        static_cast<std::uint32_t>(bytesThisSecond * 1000ull / elapsedAccumulator));
    pollsThisSecond = 0;
    bytesThisSecond = 0;
    elapsedAccumulator = 0;
}

bool PlcProtocolDriverTransaction::placeWriteAndWait(CommunicationAreaBase& request,
                                                     const std::function<void()>& fill,
                                                     const char* shutdownAreaName)
{
    std::lock_guard<std::mutex> guard(writeLock);
    // Only a shutdown leaves a request pending for the next writer.
    if (request.pending.load() || shutdownFlag.load()) {
        if (shutdownAreaName)
            setLastWriteError("The variable area %s can not be written to during shutdown of "
                              "the driver.",
                              shutdownAreaName);
        return false;
    }
    fill();
    writeStartTime.store(GetTickCount());
    request.failed.store(0);
    setWriteInFlight(true, threadRole() == ThreadRole::lifeBit);
    request.pending.store(1);
    const auto done = [&] { return request.pending.load() == 0 || shutdownFlag.load() != 0; };
    // The writer sends and reads itself where it can: no hand-off to another thread and back.
    if (!serveWriteHere(done)) {
        wakeCommunication();
        std::unique_lock<std::mutex> wait(writeEndLock);
        // The timed wake only guards against a pending mark cleared without completeWrite.
        while (!writeEnded.wait_for(wait, std::chrono::milliseconds(100), done)) {
        }
    }
    if (request.pending.load() != 0) {
        // The text first: teardown takes it over once no write is in flight.
        if (shutdownAreaName)
            setLastWriteError("The variable area %s can not be written to during shutdown of "
                              "the driver.",
                              shutdownAreaName);
        setWriteInFlight(false, false);
        return false;
    }
    setWriteInFlight(false, false);
    return request.failed.load() == 0;
}

void PlcProtocolDriverTransaction::completeWrite(CommunicationAreaBase& request, bool failed)
{
    if (!failed) {
        // Unsigned subtraction carries the duration over a wrap of the tick count: from 0xFFFFFFF0
        // to 0x10 is 32 ms.
        const std::uint32_t duration = GetTickCount() - writeStartTime.load();
        completedWrites.fetch_add(1);
        lastWriteDuration.store(duration);
        if (duration > longestWriteDuration.load())
            longestWriteDuration.store(duration);
    }
    // Set before the pending mark is cleared, since the writer reads the failure mark as soon as
    // it sees the request ended.
    request.failed.store(failed ? 1 : 0);
    {
        // Cleared under the lock, so the writer cannot miss the wake between its test and wait.
        std::lock_guard<std::mutex> guard(writeEndLock);
        request.pending.store(0);
    }
    writeEnded.notify_all();
}

void PlcProtocolDriverTransaction::valuesLost()
{
    // The state drops first, so isConnected already answers false while the driver clears its
    // values.
    driverState.store(0);
    invalidateValues();
}

void PlcProtocolDriverTransaction::invalidateValues() {}

void PlcProtocolDriverTransaction::countPollAnswer(std::uint32_t receivedBytes)
{
    completedPolls.fetch_add(1);
    ++pollsThisSecond;
    bytesThisSecond += receivedBytes;
}

void PlcProtocolDriverTransaction::recordCycleTime(std::uint32_t milliseconds, bool updateLongest)
{
    cycleTime.store(milliseconds);
    if (updateLongest && milliseconds > longestCycleTime.load())
        longestCycleTime.store(milliseconds);
}

void PlcProtocolDriverTransaction::planCycleWrapped()
{
    const std::uint32_t now = GetTickCount();
    // Before the first wrap lastWrapTick is still 0, and the difference would be recorded as a
    // huge longest cycle.
    if (wrappedOnce)
        recordCycleTime(now - lastWrapTick, true);
    wrappedOnce = true;
    lastWrapTick = now;
}
