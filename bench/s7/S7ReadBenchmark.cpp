// Reads per second and bytes per second from the node-snap7 S7 server: our driver (on its own
// link as fast as it goes, and through the server library at its 10 ms cycle) against the
// node-snap7 client reading the same ranges, in one run. Prints figures and ratios only.
#include "PlcServerChannel.h"
#include "S7PeerProcess.h"
#include "plcvar/drivers/s7/PlcProtocolDriverSiemensS7CommunicationIsoOnTCP.h"
#include "plcvar/links/PlcConnectionWiFi_NonBlocking.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr double SECONDS = 2.0;
constexpr int DB = 1;
constexpr int REG_COMPLETED_POLLS = 0xFC10;

// The first two members are set by every successful measurement, the other two only by
// throughServer. An empty result, all zeros, stands for a measurement that could not be made.
struct Figures {
    double readsPerSecond = 0;
    double bytesPerSecond = 0;
    double cpuPerRead = 0;   // microseconds, through the server
    double writeMedian = 0;  // milliseconds, through the server while polling
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Plan entries a range of bytes becomes (511 bytes at most each).
int entriesOf(int bytes) { return (bytes + 510) / 511; }

void registerRange(PlcProtocolDriverBase& driver, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        driver.pollAddByte(PLC_AREA_DATABLOCK, DB, i);
}

// Runs the driver without the server library and without a thread of its own: the connection and
// the polling advance only when this function calls service and then process.
Figures driverDirect(int port, int bytes)
{
    PlcConnectionWiFi_NonBlocking link("127.0.0.1", port);
    PlcProtocolDriverSiemensS7CommunicationIsoOnTCP driver(DB, 0, 2);
    registerRange(driver, bytes);
    driver.pollStart();
    const auto connectBy = Clock::now() + std::chrono::seconds(5);
    // The last byte of the range turning valid shows that polling has reached its end. The wait
    // stops after 5 seconds at the latest, and its short sleeps are outside the measured span.
    while (!driver.hasValidPolledByte(PLC_AREA_DATABLOCK, DB, bytes - 1) && Clock::now() < connectBy) {
        link.service();
        driver.process(&link, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int before = driver.readSystemRegister(REG_COMPLETED_POLLS);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(SECONDS);
    // No sleep here, unlike the loop above, because this figure is the top speed of the driver.
    while (Clock::now() < end) {
        link.service();
        driver.process(&link, true);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double entryReads = driver.readSystemRegister(REG_COMPLETED_POLLS) - before;
    // The counter advances per plan entry, while the node client is compared by whole ranges.
    // 2,000 bytes make (2000 + 510) / 511 = 4 entries, so 4,000 entry reads are 1,000 range reads;
    // over 2 s that is 500 reads and 1,000,000 bytes per second.
    const double blockReads = entryReads / entriesOf(bytes);
    return {blockReads / seconds, blockReads * bytes / seconds};
}

// The same range through the server library, which polls by itself while this thread sleeps. The
// writes come after the read figures are complete, so they do not disturb them, and polling goes
// on beneath them.
Figures throughServer(int port, int bytes)
{
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP;
    options.port = port;
    options.defaultDatablock = DB;
    PlcServerChannel channel(options);
    if (!channel.ready())
        return {};
    for (int i = 0; i < bytes; ++i)
        channel->pollAddByteVariable(PLC_AREA_DATABLOCK, DB, i);
    channel->pollStart();
    PlcServerChannel::waitUntil([&] { return channel.validByte(PLC_AREA_DATABLOCK, DB, bytes - 1); });
    // Counter, CPU and clock are read just before the sleep, so that the initial connection and
    // first poll are left out.
    const int before = channel.readRegister(PLC_AREA_SYSTEM, 0, REG_COMPLETED_POLLS);
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(SECONDS));
    const int after = channel.readRegister(PLC_AREA_SYSTEM, 0, REG_COMPLETED_POLLS);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double blockReads = static_cast<double>(after - before) / entriesOf(bytes);
    Figures f{blockReads / seconds, blockReads * bytes / seconds};
    // Divided by plan entries and not by ranges, unlike the read rate: for 2,000 bytes one range
    // read costs four times this figure.
    f.cpuPerRead = after > before ? (cpuSeconds() - cpu) * 1e6 / (after - before) : 0;
    std::vector<double> writes;
    for (int i = 0; i < 50; ++i) {
        const auto w = Clock::now();
        // Writes 10 bytes past the size of the range, where no polled byte lies. A failed write
        // ends the series; the median then uses the samples so far, or stays 0 if there are none.
        if (!channel.writeByte(PLC_AREA_DATABLOCK, DB, bytes + 10, i & 0xFF))
            break;
        writes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - w).count());
    }
    if (!writes.empty()) {
        std::sort(writes.begin(), writes.end());
        f.writeMedian = writes[writes.size() / 2];
    }
    return f;
}

// Runs the node client as a child process that does its own timing, so starting node is not part
// of what this function measures.
Figures nodeClient(int port, int bytes)
{
    // S7_PEER_DIR and NODE_READER are string literals joined at compile time. The single quotes
    // keep a path with spaces together in the shell.
    const std::string command = "NODE_PATH='" S7_PEER_DIR "/node_modules' node '" NODE_READER "' " +
                                std::to_string(port) + " " + std::to_string(DB) + " " +
                                std::to_string(bytes) + " " + std::to_string(SECONDS);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return {};
    long reads = 0, total = 0, ms = 0;
    const int fields = std::fscanf(pipe, "READS %ld BYTES %ld MS %ld", &reads, &total, &ms);
    ::pclose(pipe);
    // All three numbers must have been read, and the time must be above zero because it is the
    // divisor below.
    if (fields != 3 || ms <= 0)
        return {};
    return {reads * 1000.0 / ms, total * 1000.0 / ms};
}

} // namespace

int main()
{
    // A reason to skip ends with exit code 0, so a machine that lacks what the peer needs does not
    // report a failure. A peer that should start but does not gives 1.
    if (const std::string reason = S7PeerProcess::skipReason(); !reason.empty()) {
        std::printf("bench_s7: %s\n", reason.c_str());
        return 0;
    }
    S7PeerProcess peer;
    if (peer.port() == 0) {
        std::fprintf(stderr, "bench_s7: %s\n", peer.error().c_str());
        return 1;
    }
    std::printf("S7 reads of DB%d from the node-snap7 server on 127.0.0.1, %.0f s per figure\n", DB,
                SECONDS);
    std::printf("%6s | %12s %12s | %12s %12s | %8s | %12s %12s %12s\n", "bytes", "driver rd/s",
                "driver B/s", "node rd/s", "node B/s", "ratio", "server rd/s", "srv CPU/rd us",
                "srv write ms");
    // The first three sizes fit in one plan entry, while 2,000 needs four. The three measurements
    // run one after another, so they do not compete for the server.
    for (int bytes : {16, 200, 462, 2000}) {
        const Figures ours = driverDirect(peer.port(), bytes);
        const Figures node = nodeClient(peer.port(), bytes);
        const Figures server = throughServer(peer.port(), bytes);
        std::printf("%6d | %12.0f %12.0f | %12.0f %12.0f | %8.2f | %12.1f %12.1f %12.3f\n", bytes,
                    ours.readsPerSecond, ours.bytesPerSecond, node.readsPerSecond,
                    node.bytesPerSecond,
                    node.readsPerSecond > 0 ? ours.readsPerSecond / node.readsPerSecond : 0.0,
                    server.readsPerSecond, server.cpuPerRead, server.writeMedian);
    }
    std::printf("ratio = driver reads/s over node-snap7 client reads/s; \"server\" is the same read "
                "through the server library, paced by its 10 ms communication cycle (interval 0), "
                "with its CPU per plan entry read and the median writeByte round trip while "
                "polling\n");
    return 0;
}
