// Throughput, write round trip and CPU cost of our Modbus/TCP driver (through the server
// library, poll interval 0) and of a libmodbus client, both against one libmodbus server.
//   bench_modbus [seconds per read measurement, default 3] [writes, default 200]
#include "ModbusPeerProcess.h"
#include "PlcServerChannel.h"

#include <modbus.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int blockRegisters = 125;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Figures {
    double readsPerSecond = 0;
    double registersPerSecond = 0;
    double cpuPerRead = 0;   // microseconds
    double writeRoundTrip = 0;  // milliseconds
    double cpuPerWrite = 0;  // microseconds
};

bool measureOurs(int port, double seconds, int writes, Figures& f) {
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS0;
    options.port = port;
    PlcServerChannel channel(options);
    if (!channel.ready())
        return false;
    channel->setModbusMaxBlockSize(blockRegisters);
    for (int r = 0; r < blockRegisters; ++r)
        channel->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, r, 0);
    channel->setPollInterval(0);
    channel->pollStart();
    if (!PlcServerChannel::waitUntil(
            [&] { return channel.validInt16(PLC_AREA_DEFAULT, 0, blockRegisters - 1); }))
        return false;

    const int pollsBefore = channel.readRegister(PLC_AREA_DEFAULT, 0, 0xFC10);
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const int polls = channel.readRegister(PLC_AREA_DEFAULT, 0, 0xFC10) - pollsBefore;
    const double elapsed = secondsSince(start);
    f.readsPerSecond = polls / elapsed;
    f.registersPerSecond = f.readsPerSecond * blockRegisters;
    f.cpuPerRead = polls > 0 ? (cpuSeconds() - cpuBefore) * 1e6 / polls : 0;

    // Writes go ahead of the polls that keep running meanwhile.
    const double writeCpuBefore = cpuSeconds();
    const auto writeStart = Clock::now();
    for (int i = 0; i < writes; ++i)
        if (!channel.writeInt16(PLC_AREA_DEFAULT, 0, 200, i))
            return false;
    f.writeRoundTrip = secondsSince(writeStart) * 1e3 / writes;
    f.cpuPerWrite = (cpuSeconds() - writeCpuBefore) * 1e6 / writes;
    return true;
}

bool measureLibmodbus(int port, double seconds, int writes, Figures& f) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx == nullptr || modbus_connect(ctx) != 0)
        return false;
    modbus_set_slave(ctx, 1);
    uint16_t values[blockRegisters];
    int reads = 0;
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();
    while (secondsSince(start) < seconds) {
        if (modbus_read_registers(ctx, 0, blockRegisters, values) != blockRegisters)
            return false;
        ++reads;
    }
    const double elapsed = secondsSince(start);
    f.readsPerSecond = reads / elapsed;
    f.registersPerSecond = f.readsPerSecond * blockRegisters;
    f.cpuPerRead = (cpuSeconds() - cpuBefore) * 1e6 / reads;

    const double writeCpuBefore = cpuSeconds();
    const auto writeStart = Clock::now();
    for (int i = 0; i < writes; ++i) {
        const uint16_t v = static_cast<uint16_t>(i);
        if (modbus_write_registers(ctx, 200, 1, &v) != 1)
            return false;
    }
    f.writeRoundTrip = secondsSince(writeStart) * 1e3 / writes;
    f.cpuPerWrite = (cpuSeconds() - writeCpuBefore) * 1e6 / writes;
    modbus_close(ctx);
    modbus_free(ctx);
    return true;
}

void row(const char* name, double ours, double theirs) {
    std::printf("%-34s %14.2f %14.2f %12.4f\n", name, ours, theirs, theirs != 0 ? ours / theirs : 0);
}
}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int writes = argc > 2 ? std::atoi(argv[2]) : 200;
    ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer({"--lifetime", "120"}));
    if (peer.port() == 0) {
        std::fprintf(stderr, "the libmodbus server did not start\n");
        return 1;
    }
    Figures ours;
    Figures theirs;
    if (!measureOurs(peer.port(), seconds, writes, ours)) {
        std::fprintf(stderr, "our driver did not poll or write\n");
        return 1;
    }
    if (!measureLibmodbus(peer.port(), seconds, writes, theirs)) {
        std::fprintf(stderr, "the libmodbus client failed\n");
        return 1;
    }
    std::printf("Modbus/TCP on 127.0.0.1, %d registers per read, %.1f s per read run, %d writes\n",
                blockRegisters, seconds, writes);
    std::printf("%-34s %14s %14s %12s\n", "", "ours", "libmodbus", "ours/libm.");
    row("read transactions per second", ours.readsPerSecond, theirs.readsPerSecond);
    row("registers per second", ours.registersPerSecond, theirs.registersPerSecond);
    row("writeInt16 round trip (ms)", ours.writeRoundTrip, theirs.writeRoundTrip);
    row("CPU per read transaction (us)", ours.cpuPerRead, theirs.cpuPerRead);
    row("CPU per write (us)", ours.cpuPerWrite, theirs.cpuPerWrite);
    return 0;
}
