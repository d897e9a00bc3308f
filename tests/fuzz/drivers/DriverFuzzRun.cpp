/*
 * Registers the variables, starts polling, and then runs up to 400 process turns on the calling
 * thread, each fed by one piece from the link. An optional second thread calls the driver's write
 * methods meanwhile, so the driver is shared between two threads until the join. The reads at the
 * end come after shutdown and join and run on one thread again.
 */
#include "DriverFuzzRun.h"

#include "DriverFuzzLink.h"
#include "plcvar/server/PlcProtocolDriverTransaction.h"

#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

void registerVariable(PlcProtocolDriverTransaction& driver, const DriverFuzzVariable& v)
{
    // Sizes other than 1, 8, 16 and 32 take the string path, so a table entry of size 0 with
    // length 12 is a string.
    switch (v.size) {
    case 1: driver.pollAddBoolean(v.area, v.db, v.address, 0); break;
    case 8: driver.pollAddByte(v.area, v.db, v.address); break;
    case 16: driver.pollAddInt16(v.area, v.db, v.address, 0); break;
    case 32: driver.pollAddInt32(v.area, v.db, v.address, 0); break;
    default: driver.pollAddString(v.area, v.db, v.address, v.length, 0); break;
    }
}

void readVariable(PlcProtocolDriverTransaction& driver, const DriverFuzzVariable& v)
{
    // Storing to a volatile keeps the compiler from treating the results as unused.
    volatile int sink = 0;
    switch (v.size) {
    case 1:
        sink = driver.hasValidPolledBoolean(v.area, v.db, v.address, 0)
               + driver.readBoolean(v.area, v.db, v.address, 0);
        break;
    case 8:
        sink = driver.hasValidPolledByte(v.area, v.db, v.address)
               + driver.readByte(v.area, v.db, v.address);
        break;
    case 16:
        sink = driver.hasValidPolledInt16(v.area, v.db, v.address, 0)
               + driver.readInt16(v.area, v.db, v.address, 0);
        break;
    case 32:
        sink = driver.hasValidPolledInt32(v.area, v.db, v.address, 0)
               + driver.readInt32(v.area, v.db, v.address, 0);
        break;
    default: {
        const std::string text = driver.readString(v.area, v.db, v.address, v.length, 0, 0);
        if (text.size() > 255)
            std::abort();
        sink = driver.hasValidPolledString(v.area, v.db, v.address, v.length, 0);
        break;
    }
    }
    (void)sink;
}

} // namespace

int runDriverFuzz(PlcProtocolDriverTransaction& driver, const DriverFuzzVariable* variables,
                  std::size_t count, const std::uint8_t* data, std::size_t size)
{
    // Byte 0 holds the run's options, byte 1 the driver's (read by the caller).
    if (size < 2)
        return 0;
    // Bit 0 starts the writer thread and bit 1 makes the second argument of process() false, so 3
    // does both.
    const std::uint8_t options = data[0];
    DriverFuzzLink link(data + 2, size - 2);
    for (std::size_t i = 0; i < count; ++i)
        registerVariable(driver, variables[i]);
    driver.pollStart();

    // The first variable is the written one.
    std::atomic<bool> writerDone{false};
    // Stays unjoinable unless the option starts it, which is how the loop and the join tell
    // whether there is a writer.
    std::thread writer;
    if ((options & 1) && count > 0) {
        writer = std::thread([&] {
            const DriverFuzzVariable& v = variables[0];
            driver.writeInt16(v.area, v.db, v.address, 0x1234, 0);
            // Address 4 becomes 4 * 16 + 3 = 67 here, while the integer write uses 4 itself.
            driver.writeBoolean(v.area, v.db, v.address * 16 + 3, 1, 0);
            char text[256];
            driver.getLastWriteError(text, sizeof text);
            writerDone.store(true);
        });
    }

    for (int turn = 0; turn < 400; ++turn) {
        const DriverFuzzLink::Event event = link.nextPiece();
        // The end of input alone does not stop the loop while the writer is busy; further turns
        // with empty input go on until it is done or 400 turns have passed.
        if (event == DriverFuzzLink::Event::end && (!writer.joinable() || writerDone.load()))
            break;
        if (event == DriverFuzzLink::Event::timeout)
            driver.statisticsTick(3000);
        driver.process(&link, (options & 2) == 0);
        if (event == DriverFuzzLink::Event::end) {
            // No more input: let the writer's request run into its time-out.
            driver.statisticsTick(3000);
            std::this_thread::yield();
        }
    }
    // No turn serves the writer after the loop, so shutdown is requested before the join waits for
    // it.
    driver.requestShutdown();
    if (writer.joinable())
        writer.join();
    for (std::size_t i = 0; i < count; ++i)
        readVariable(driver, variables[i]);
    for (int reg = 0xFC00; reg < 0xFC60; ++reg)
        (void)driver.readSystemRegister(reg);
    return 0;
}
