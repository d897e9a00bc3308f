// Cost and latency of our Modbus/TCP channel through the server library against a libmodbus
// server process, with a libmodbus client measured in the same run. Our rounds and the client's
// alternate (ours, theirs, ours, theirs), so both see the same machine and the ratios hold still;
// during the client's rounds our channel polls nothing.
// Prints figures, ratios and the targets they are held to.
//   bench_modbus [seconds per window, default 2] [writes per round, default 100] [rounds, default 6]
#include "ModbusPeerProcess.h"
#include "PlcServerChannel.h"
#include "ThreadCosts.h"

#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
constexpr int blockRegisters = 125;
constexpr int writtenRegister = 200;

double cpuSeconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct Spread {
    double median = 0;
    double p99 = 0;
};

// Takes the samples by value because it sorts them. No samples give zeros, which is how a failed
// series shows up in the tables.
Spread spread(std::vector<double> samples) {
    if (samples.empty())
        return {};
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        // With 200 samples the median is index 100 and p99 is index 198. With the 3 set-up samples
        // they are 1 and 2. The min keeps the index inside the vector.
        return samples[std::min(samples.size() - 1, static_cast<std::size_t>(q * samples.size()))];
    };
    return {at(0.5), at(0.99)};
}

double median(std::vector<double> values) { return spread(std::move(values)).median; }

// The median of the ratios of rounds run side by side, which the machine's drift cancels out of.
double pairedRatio(const std::vector<double>& ours, const std::vector<double>& theirs) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size() && i < theirs.size(); ++i)
        if (theirs[i] > 0)
            ratios.push_back(ours[i] / theirs[i]);
    return median(ratios);
}

void row(const char* name, double ours, double theirs, double ratio, const char* target) {
    std::printf("%-46s %10.3f %10.3f %8.2f   %s\n", name, ours, theirs, ratio, target);
}

void row(const char* name, double ours, double theirs, const char* target) {
    row(name, ours, theirs, theirs != 0 ? ours / theirs : 0, target);
}

void single(const char* name, double value, const char* unit, const char* target = "") {
    std::printf("%-46s %10.3f %-21s %s\n", name, value, unit, target);
}

PlcServerChannel::Options modbusChannel(int port) {
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS1;
    options.port = port;
    return options;
}

// Registers 0 to registers - 1 polled at the interval; true once the last one is valid.
bool pollBlock(PlcServerChannel& channel, int interval, int registers) {
    channel->pollClearList();
    channel->setModbusMaxBlockSize(blockRegisters);
    for (int r = 0; r < registers; ++r)
        channel->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, r, 0);
    channel->setPollInterval(interval);
    channel->pollStart();
    return PlcServerChannel::waitUntil([&] { return channel.validInt16(PLC_AREA_DEFAULT, 0, registers - 1); });
}

// Our channel polls nothing (its driver keeps its working exchange), so that the libmodbus
// client meets a server that serves it alone, as an idle one would.
void silence(PlcServerChannel& channel) {
    channel->pollClearList();
    channel->pollStart();
}

// Returns nullptr when no connection is made. A returned context belongs to the caller, who closes
// and frees it.
modbus_t* connectLibmodbus(int port) {
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
    if (ctx == nullptr || modbus_connect(ctx) != 0)
        return nullptr;
    modbus_set_slave(ctx, 1);
    return ctx;
}

// Round trips of single-register writes (function code 6 on both sides) and the CPU they took:
// ours all threads of the process, theirs the one thread that runs the client.
struct Writes {
    std::vector<double> ours, theirs;
    // CPU per write of each round, in microseconds.
    std::vector<double> ourCpu, theirCpu;
};

bool writeRounds(PlcServerChannel& channel, const ThreadCosts& threads, modbus_t* ctx, int rounds,
                 int perRound, int interval, int registers, Writes& out) {
    const auto ourCpuSeconds = [&] { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID) + threads.cpuSeconds(); };
    for (int round = 0; round < rounds; ++round) {
        if (!pollBlock(channel, interval, registers))
            return false;
        double cpu = ourCpuSeconds();
        for (int i = 0; i < perRound; ++i) {
            const auto start = Clock::now();
            if (!channel.writeInt16(PLC_AREA_DEFAULT, 0, writtenRegister, i))
                return false;
            out.ours.push_back(msSince(start));
        }
        out.ourCpu.push_back((ourCpuSeconds() - cpu) * 1e6 / perRound);

        silence(channel);
        cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        for (int i = 0; i < perRound; ++i) {
            const auto start = Clock::now();
            if (modbus_write_register(ctx, writtenRegister, i) != 1)
                return false;
            out.theirs.push_back(msSince(start));
        }
        out.theirCpu.push_back((cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu) * 1e6 / perRound);
    }
    return true;
}

// CPU per read of a libmodbus client reading the block every paceMs for the window.
double libmodbusCpuPerRead(modbus_t* ctx, double seconds, int paceMs) {
    uint16_t values[blockRegisters];
    int reads = 0;
    const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = Clock::now();
    auto next = start;
    while (msSince(start) < seconds * 1e3) {
        if (modbus_read_registers(ctx, 0, blockRegisters, values) != blockRegisters)
            return 0;
        ++reads;
        next += std::chrono::milliseconds(paceMs);
        std::this_thread::sleep_until(next);
    }
    return reads > 0 ? (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu) * 1e6 / reads : 0;
}

// CPU per completed poll of our channel over the window.
double ourCpuPerRead(PlcServerChannel& channel, const ThreadCosts& threads, double seconds) {
    const int before = channel.readRegister(PLC_AREA_DEFAULT, 0, 0xFC10);
    const double cpu = threads.cpuSeconds();
    sleepSeconds(seconds);
    const int polls = channel.readRegister(PLC_AREA_DEFAULT, 0, 0xFC10) - before;
    return polls > 0 ? (threads.cpuSeconds() - cpu) * 1e6 / polls : 0;
}

struct Background {
    double cpuPercent = 0;
    double wakeUpsPerSecond = 0;
};

// What the channels cost over the window.
Background background(const ThreadCosts& threads, double seconds) {
    const double cpu = threads.cpuSeconds();
    const long wakeUps = threads.wakeUps();
    const auto start = Clock::now();
    sleepSeconds(seconds);
    const double elapsed = msSince(start) / 1e3;
    return {(threads.cpuSeconds() - cpu) * 100 / elapsed, (threads.wakeUps() - wakeUps) / elapsed};
}
}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int perRound = argc > 2 ? std::atoi(argv[2]) : 100;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 6;
    ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer({"--lifetime", "900", "--quiet"}));
    if (peer.port() == 0) {
        std::fprintf(stderr, "the libmodbus server did not start\n");
        return 1;
    }
    const int port = peer.port();
    modbus_t* ctx = connectLibmodbus(port);
    if (ctx == nullptr) {
        std::fprintf(stderr, "the libmodbus client did not connect\n");
        return 1;
    }
    // The benchmark's own threads and its peer's reader; every later one is a channel's.
    const std::set<int> harness = ThreadCosts::threadIds();

    struct WriteCase {
        const char* name;
        int interval;
        int registers;
        Writes writes;
    };
    // A write needs a driver that has had an answer: the idle channel polls one register a second.
    WriteCase writeCases[] = {
        {"idle", 1000, 1, {}},
        {"polling 125 registers at 100 ms", 100, blockRegisters, {}},
        {"polling 125 registers at interval 0", 0, blockRegisters, {}},
    };
    // CPU per read of each round, in microseconds.
    std::vector<double> ourReadCpu0, theirReadCpu10, ourReadCpu100, theirReadCpu100;
    {
        PlcServerChannel channel(modbusChannel(port));
        if (!channel.ready()) {
            std::fprintf(stderr, "our channel did not connect\n");
            return 1;
        }
        channel->setEnableFC06State(1);
        const ThreadCosts threads = ThreadCosts::since(harness);
        for (WriteCase& c : writeCases) {
            if (!writeRounds(channel, threads, ctx, rounds, perRound, c.interval, c.registers, c.writes)) {
                std::fprintf(stderr, "writes failed: %s\n", c.name);
                return 1;
            }
        }
        // Twice as many read rounds, half as long; at 100 ms longer ones, so each holds enough
        // reads.
        struct ReadCase {
            int interval, pace;
            double window;
            std::vector<double>*ours, *theirs;
        };
        for (const ReadCase c : {ReadCase{0, 10, seconds / 2, &ourReadCpu0, &theirReadCpu10},
                                 ReadCase{100, 100, 1.25 * seconds, &ourReadCpu100, &theirReadCpu100}}) {
            for (int round = 0; round < 2 * rounds; ++round) {
                if (!pollBlock(channel, c.interval, blockRegisters))
                    return 1;
                c.ours->push_back(ourCpuPerRead(channel, threads, c.window));
                silence(channel);
                c.theirs->push_back(libmodbusCpuPerRead(ctx, c.window, c.pace));
            }
        }
    }
    modbus_close(ctx);
    modbus_free(ctx);

    // Only the channel under measurement exists while its background is measured.
    const double backgroundSeconds = std::max(5.0, 3 * seconds);
    Background slow, idle, eight;
    {
        PlcServerChannel channel(modbusChannel(port));
        if (!channel.ready() || !pollBlock(channel, 1000, 1))
            return 1;
        sleepSeconds(1.0);
        slow = background(ThreadCosts::since(harness), backgroundSeconds);
    }
    {
        PlcServerChannel channel(modbusChannel(port));
        if (!channel.ready())
            return 1;
        sleepSeconds(1.0);
        idle = background(ThreadCosts::since(harness), backgroundSeconds);
    }
    {
        std::vector<std::unique_ptr<PlcServerChannel>> channels;
        for (int i = 0; i < 8; ++i) {
            channels.push_back(std::make_unique<PlcServerChannel>(modbusChannel(port)));
            if (!channels.back()->ready() || !pollBlock(*channels.back(), 100, blockRegisters))
                return 1;
        }
        sleepSeconds(0.5);
        eight = background(ThreadCosts::since(harness), seconds);
    }

    // Set-up (checkConnection_2023q1 to the registration notice) and shutdown (stop to release).
    std::vector<double> setups, shutdowns;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        auto channel = std::make_unique<PlcServerChannel>(modbusChannel(port));
        if (!channel->ready())
            return 1;
        setups.push_back(msSince(start));
        const auto down = Clock::now();
        channel.reset();
        shutdowns.push_back(msSince(down));
    }

    std::printf("Modbus/TCP class 1 on 127.0.0.1 against a libmodbus server process; writes with "
                "function code 6, %d rounds of %d per side; reads of %d registers, twice as many "
                "rounds of half of %.1f s (100 ms: 1.25 times); medians\n",
                rounds, perRound, blockRegisters, seconds);
    std::printf("%-46s %10s %10s %8s   %s\n", "", "ours", "libmodbus", "ratio", "target");
    for (WriteCase& c : writeCases) {
        const Spread ours = spread(c.writes.ours);
        const Spread theirs = spread(c.writes.theirs);
        std::printf("write round trip (ms), %s\n", c.name);
        row("  median", ours.median, theirs.median, "ratio <= 1.3");
        row("  p99", ours.p99, theirs.p99, "ratio <= 2");
    }
    // CPU figures: medians of the rounds, and the median of the rounds' ratios.
    const Writes& idleWrites = writeCases[0].writes;
    row("CPU per write, idle channel (us)", median(idleWrites.ourCpu), median(idleWrites.theirCpu),
        pairedRatio(idleWrites.ourCpu, idleWrites.theirCpu), "ratio <= 1.5");
    row("CPU per read, ours at 0, theirs every 10 ms (us)", median(ourReadCpu0), median(theirReadCpu10),
        pairedRatio(ourReadCpu0, theirReadCpu10), "ratio <= 1.2");
    row("CPU per read, both every 100 ms (us)", median(ourReadCpu100), median(theirReadCpu100),
        pairedRatio(ourReadCpu100, theirReadCpu100), "ratio <= 1.2");
    single("one register every 1000 ms: CPU", slow.cpuPercent, "% of a core", "< 0.05");
    single("one register every 1000 ms: wake-ups", slow.wakeUpsPerSecond, "per second", "<= 3");
    single("started, nothing to poll: CPU", idle.cpuPercent, "% of a core", "< 0.02");
    single("started, nothing to poll: wake-ups", idle.wakeUpsPerSecond, "per second");
    single("8 channels polling 125 registers at 100 ms", eight.cpuPercent, "% of a core");
    single("set-up, median of 3", median(setups), "ms");
    single("shutdown, median of 3", median(shutdowns), "ms");
    return 0;
}
