/*
 * Stands in for a real protocol driver: reads come from a map in memory and writes are completed
 * by the process turn. Adding an integer or Boolean to the poll plan enters its register in the
 * map, and reads and validity checks see it only between poll start and poll stop. A 16-bit write
 * places a request and waits, while process counts down turns, records the address and value and
 * completes the request. The records and the map share one mutex.
 */
#include "TestDriver.h"

#include "plcvar/links/PlcConnectionBase.h"

#include <string>

namespace {
std::mutex latestLock;
TestDriver* latestDriver = nullptr;
} // namespace

TestDriver::TestDriver()
{
    std::lock_guard<std::mutex> guard(latestLock);
    latestDriver = this;
}

TestDriver::~TestDriver()
{
    std::lock_guard<std::mutex> guard(latestLock);
    // An older driver may be destroyed after a newer one was built; the check keeps it from wiping
    // out the newer pointer.
    if (latestDriver == this)
        latestDriver = nullptr;
}

TestDriver* TestDriver::latest()
{
    std::lock_guard<std::mutex> guard(latestLock);
    return latestDriver;
}

std::vector<std::pair<int, int>> TestDriver::lifeBitWords()
{
    std::lock_guard<std::mutex> guard(recordLock);
    return lifeBit;
}

std::vector<std::pair<int, int>> TestDriver::writes()
{
    std::lock_guard<std::mutex> guard(recordLock);
    return written;
}

void TestDriver::clearValidPolledBoolean(int, int, int, int) {}

std::string TestDriver::getVariableDesignation(int, int, int size, int address, int)
{
    return "T" + std::to_string(size) + "." + std::to_string(address);
}

bool TestDriver::hasValidPolledBoolean(int, int, int bitAddress, int)
{
    // A bit address is the register times 16 plus the bit: 37 is bit 5 of register 2.
    return hasValidPolledInt16(0, 0, bitAddress >> 4, 0);
}

bool TestDriver::hasValidPolledInt16(int, int, int address, int)
{
    std::lock_guard<std::mutex> guard(recordLock);
    return planned.load() && registers.count(address) != 0;
}

bool TestDriver::hasValidPolledInt32(int, int, int address, int)
{
    return hasValidPolledInt16(0, 0, address, 0) && hasValidPolledInt16(0, 0, address + 1, 0);
}

bool TestDriver::hasValidPolledString(int, int, int, int, int) { return false; }

void TestDriver::pollStart() { planned.store(true); }

void TestDriver::pollStop() { planned.store(false); }

bool TestDriver::readBoolean(int, int, int bitAddress, int)
{
    // As a polled register holds its own address, bit 33 is bit 1 of register 2, whose value 2
    // makes it true.
    return (readInt16(0, 0, bitAddress >> 4, 0) >> (bitAddress & 15)) & 1;
}

int TestDriver::readInt32(int, int, int address, int)
{
    // The high word comes first: address 3 yields 3 * 65536 + 4 = 196612.
    return (readInt16(0, 0, address, 0) << 16) | readInt16(0, 0, address + 1, 0);
}

int TestDriver::readInt16(int, int, int address, int)
{
    // System registers bypass the map and the poll flag.
    if (address >= 0xFC00)
        return readSystemRegister(address);
    std::lock_guard<std::mutex> guard(recordLock);
    const auto found = registers.find(address);
    return planned.load() && found != registers.end() ? found->second : 0;
}

void TestDriver::process(PlcConnectionBase* link, bool running)
{
    PlcProtocolDriverTransaction::process(link, running);
    driverState.store(answering.load() && link->isConnected() ? 1 : 0);
    if (!writeRequest.pending.load() || !serveWrites.load())
        return;
    // The turn that first sees a request only loads the counter. With writeTurns at 1, the next
    // turn brings it to zero and serves the write, which leaves the counter ready for another
    // request.
    if (turnsLeft == 0) {
        turnsLeft = writeTurns.load();
        return;
    }
    if (--turnsLeft > 0)
        return;
    {
        std::lock_guard<std::mutex> guard(recordLock);
        // The write is recorded before it is completed, and also when it is about to fail.
        written.emplace_back(writeAddress, writeValue);
    }
    if (failWrites.load() && writeAddress == 1)
        setLastWriteError("Refused register %d", writeAddress);
    completeWrite(writeRequest, failWrites.load() || !link->isConnected());
}

bool TestDriver::writeLifeBitWord(int area, int db, int lifeBitAddress, int value, int device)
{
    {
        std::lock_guard<std::mutex> guard(recordLock);
        lifeBit.emplace_back(lifeBitAddress, value);
    }
    return !lifeBitThroughWrite.load() || writeInt16(area, db, lifeBitAddress >> 4, value, device);
}

bool TestDriver::writeInt16(int area, int, int address, int value, int)
{
    if (address >= 0xFC00)
        return writeSystemRegister(address, value);
    return placeWriteAndWait(
        writeRequest,
        [&] {
            writeAddress = address;
            writeValue = value;
        },
        areaMessageName(area));
}

bool TestDriver::writeInt32(int area, int db, int address, int value, int device)
{
    // The whole value goes out as one write, so the record holds one entry and not two words.
    return writeInt16(area, db, address, value, device);
}

bool TestDriver::writeFloat(int area, int db, int address, float value, int device)
{
    return writeInt16(area, db, address, static_cast<int>(value), device);
}

void TestDriver::pollAddInt16(int, int, int address, int)
{
    std::lock_guard<std::mutex> guard(recordLock);
    registers[address] = address;
}

void TestDriver::setPollInterval(int) {}

void TestDriver::pollAddBoolean(int, int, int bitAddress, int) { pollAddInt16(0, 0, bitAddress >> 4, 0); }

void TestDriver::pollAddString(int, int, int, int, int) {}

std::string TestDriver::readString(int, int, int, int length, int, int)
{
    // The result is longer than requested: a length of 10 gives 310 characters, and a negative
    // length counts as 0.
    return std::string(static_cast<std::size_t>(length > 0 ? length : 0) + 300, 'x');
}

std::string TestDriver::protocolName() { return "Test"; }
