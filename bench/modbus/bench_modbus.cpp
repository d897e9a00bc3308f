// Cost and latency of our Modbus/TCP driver through the server library against a libmodbus
// server, with a libmodbus client measured beside it in the same run. Prints tables and ratios.
//   bench_modbus [seconds per CPU figure, default 3] [writes per figure, default 200]
#include "ModbusPeerProcess.h"
#include "PlcServerChannel.h"

#include <modbus.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
// Used for our polled block and for the libmodbus reads alike, so the CPU figures per read compare
// equal payloads.
constexpr int blockRegisters = 125;

// User plus system time of the whole process. Work on the library's own threads is therefore
// counted, while a server in another process is not. It also means that nothing else in this
// process should be busy while a figure is taken.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

void row(const char* name, double ours, double theirs) {
    // A missing libmodbus figure is 0, and the ratio is then printed as 0 instead of being divided
    // by it.
    std::printf("%-44s %12.3f %12.3f %10.2f\n", name, ours, theirs, theirs != 0 ? ours / theirs : 0);
}

void single(const char* name, double value, const char* unit) {
    std::printf("%-44s %12.3f %s\n", name, value, unit);
}

PlcServerChannel::Options modbusChannel(int port) {
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_MODBUS_TCP_CLASS0;
    options.port = port;
    return options;
}

// Polls registers 0 up to registers - 1. The block size is raised to 125 first so that the full
// range can travel in one read. It only adds to the poll list; a caller that wants a different
// list on a running channel clears the old one before.
void registerBlock(PlcServerChannel& channel, int interval, int registers = blockRegisters) {
    channel->setModbusMaxBlockSize(blockRegisters);
    for (int r = 0; r < registers; ++r)
        channel->pollAddIntegerVariable(PLC_AREA_DEFAULT, 0, r, 0);
    channel->setPollInterval(interval);
    channel->pollStart();
}

// Times each write separately but takes CPU over the whole series. A failed write discards the
// series and leaves cpuPerWrite as the caller set it, so callers start it at 0.
std::vector<double> ourWrites(PlcServerChannel& channel, int writes, double& cpuPerWrite) {
    std::vector<double> samples;
    const double cpu = cpuSeconds();
    for (int i = 0; i < writes; ++i) {
        const auto start = Clock::now();
        // Register 200 lies outside the polled range 0 to 124, so the writes do not change what is
        // being polled.
        if (!channel.writeInt16(PLC_AREA_DEFAULT, 0, 200, i))
            return {};
        samples.push_back(msSince(start));
    }
    // Seconds to microseconds per write: 0.02 s over 200 writes gives 100.
    cpuPerWrite = (cpuSeconds() - cpu) * 1e6 / writes;
    return samples;
}

// The counterpart of ourWrites: same register, one value per request and the same handling of
// failure, so that both columns of the table compare like with like.
std::vector<double> libmodbusWrites(modbus_t* ctx, int writes, double& cpuPerWrite) {
    std::vector<double> samples;
    const double cpu = cpuSeconds();
    for (int i = 0; i < writes; ++i) {
        const uint16_t v = static_cast<uint16_t>(i);
        const auto start = Clock::now();
        // The call returns the number of registers written, so anything but 1 is a failure.
        if (modbus_write_registers(ctx, 200, 1, &v) != 1)
            return {};
        samples.push_back(msSince(start));
    }
    cpuPerWrite = (cpuSeconds() - cpu) * 1e6 / writes;
    return samples;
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

// CPU per read of a libmodbus client; paceMs 0 reads back to back.
double libmodbusCpuPerRead(modbus_t* ctx, double seconds, int paceMs) {
    uint16_t values[blockRegisters];
    int reads = 0;
    const double cpu = cpuSeconds();
    const auto start = Clock::now();
    // Bounded by wall time and not by a count, so the number of reads depends on speed and pace.
    // The last read may run slightly past the limit.
    while (msSince(start) < seconds * 1e3) {
        // A short or failed read gives up the whole figure, and 0 makes row print a ratio of 0.
        if (modbus_read_registers(ctx, 0, blockRegisters, values) != blockRegisters)
            return 0;
        ++reads;
        if (paceMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(paceMs));
    }
    return reads > 0 ? (cpuSeconds() - cpu) * 1e6 / reads : 0;
}

// A libmodbus server inside this process, so the arrival of a request frame is stamped on the
// same clock as the call that caused it.
class StampingServer {
public:
    // Port 0 lets the system choose a free port, which getsockname then reads back for the
    // clients. The thread starts last because serve uses the context, mapping and listener at
    // once. The 1,000 holding registers cover address 200, which the timed writes use.
    StampingServer() {
        ctx = modbus_new_tcp("127.0.0.1", 0);
        mapping = modbus_mapping_new(0, 0, 1000, 0);
        listener = modbus_tcp_listen(ctx, 1);
        sockaddr_in address{};
        socklen_t size = sizeof address;
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        worker = std::thread([this] { serve(); });
    }
    ~StampingServer() {
        // Set before the sockets are shut down, so that the worker, once woken from accept or
        // receive, finds the flag and leaves its loop.
        ending = true;
        ::shutdown(listener, SHUT_RDWR);
        if (client >= 0)
            ::shutdown(client, SHUT_RDWR);
        // The worker uses the context and the mapping until it ends, so both are freed only after
        // the join.
        worker.join();
        ::close(listener);
        modbus_mapping_free(mapping);
        modbus_free(ctx);
    }
    int port = 0;
    // Clock ticks since the epoch of Clock, stored by the worker and read by the measuring thread,
    // hence atomic.
    std::atomic<long long> lastWriteArrival{0};

private:
    // Serves one client at a time: a second connection is accepted only after the first has ended.
    // Each scope in main therefore starts a server of its own.
    void serve() {
        while (!ending) {
            client = modbus_tcp_accept(ctx, &listener);
            if (client < 0)
                return;
            std::uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
            for (;;) {
                // Zero or an error, such as the peer closing, ends this session and goes back to
                // accept.
                const int length = modbus_receive(ctx, query);
                if (length <= 0)
                    break;
                // Byte 7 follows the 7-byte Modbus/TCP header and holds the function code; 16 and
                // 6 are the register writes. Polling reads are left out, as they would overwrite
                // the stamp. It is taken before the reply, so it is already in place when a caller
                // that waits for the answer looks at it.
                if (query[7] == 16 || query[7] == 6)
                    lastWriteArrival.store(Clock::now().time_since_epoch().count());
                modbus_reply(ctx, query, length, mapping);
            }
            ::close(client);
            client = -1;
        }
    }
    modbus_t* ctx = nullptr;
    modbus_mapping_t* mapping = nullptr;
    int listener = -1;
    std::atomic<int> client{-1};
    std::atomic<bool> ending{false};
    std::thread worker;
};

// Measures from the call to the arrival of the frame at the server, leaving out the way back. It
// relies on write returning only after the server has answered; otherwise the load below could
// still see the stamp of the previous write.
template <typename Write> Spread requestToFrame(StampingServer& server, int writes, Write write) {
    std::vector<double> samples;
    for (int i = 0; i < writes; ++i) {
        const long long start = Clock::now().time_since_epoch().count();
        if (!write(i))
            return {};
        const long long arrival = server.lastWriteArrival.load();
        // The ticks are taken as nanoseconds: a difference of 250,000 becomes 0.25 ms.
        samples.push_back((arrival - start) / 1e6);
        // A pause outside the timed span, so that each write starts apart from the one before.
        std::this_thread::sleep_for(std::chrono::microseconds(2500));
    }
    return spread(samples);
}
}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int writes = argc > 2 ? std::atoi(argv[2]) : 200;
    ModbusPeerProcess peer(ModbusPeerProcess::libmodbusServer({"--lifetime", "300"}));
    if (peer.port() == 0) {
        std::fprintf(stderr, "the libmodbus server did not start\n");
        return 1;
    }
    const int port = peer.port();

    // Set-up (checkConnection_2023q1 to the registration notice) and shutdown (stop to release).
    std::vector<double> setups, shutdowns;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        auto channel = std::make_unique<PlcServerChannel>(modbusChannel(port));
        if (!channel->ready()) {
            std::fprintf(stderr, "our channel did not connect\n");
            return 1;
        }
        // Covers the constructor and the wait in ready, while the shutdown sample covers the
        // destructor alone.
        setups.push_back(msSince(start));
        const auto down = Clock::now();
        channel.reset();
        shutdowns.push_back(msSince(down));
    }

    modbus_t* ctx = connectLibmodbus(port);
    if (ctx == nullptr) {
        std::fprintf(stderr, "the libmodbus client did not connect\n");
        return 1;
    }
    double theirCpuPerWrite = 0;
    // The libmodbus figures are taken while no channel of ours exists, because cpuSeconds would
    // count its threads as well.
    const Spread theirWrites = spread(libmodbusWrites(ctx, writes, theirCpuPerWrite));
    const double theirCpuPerReadPaced = libmodbusCpuPerRead(ctx, seconds, 10);
    const double theirCpuPerReadLoop = libmodbusCpuPerRead(ctx, seconds, 0);

    double idleCpuPercent = 0, ourCpuPerWrite = 0, ourCpuPerRead = 0, pollingCpuPerWrite = 0;
    double readsPerSecond = 0;
    Spread idleWrites, pollingWrites, paced100Writes;
    {
        PlcServerChannel channel(modbusChannel(port));
        if (!channel.ready())
            return 1;
        // Lets the connection settle, so that start-up work stays out of the idle figure.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpu = cpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        // CPU seconds over elapsed milliseconds, as a percentage: 0.006 s in 3,000 ms gives 0.2.
        idleCpuPercent = (cpuSeconds() - cpu) * 1e5 / msSince(start);
        // A write needs a driver that has had an answer: one register, polled once a second.
        registerBlock(channel, 1000, 1);
        if (!PlcServerChannel::waitUntil([&] { return channel.validInt16(PLC_AREA_DEFAULT, 0, 0); }))
            return 1;
        idleWrites = spread(ourWrites(channel, writes, ourCpuPerWrite));

        // Without this the single register from the idle step would stay in the list beside the
        // new block.
        channel->pollClearList();
        registerBlock(channel, 0);
        // Waits for the last register of the block: register 0 was already polled in the step
        // before and would prove nothing about the new range.
        if (!PlcServerChannel::waitUntil(
                [&] { return channel.validInt16(PLC_AREA_DEFAULT, 0, blockRegisters - 1); }))
            return 1;
        // Read before and after the wait, so that only the polls completed in between count. 3,000
        // polls in 3,000 ms give 1,000 per second.
        const int pollsBefore = channel.readRegister(PLC_AREA_DEFAULT, 0, 0xFC10);
        const double pollCpu = cpuSeconds();
        const auto pollStart = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const int polls = channel.readRegister(PLC_AREA_DEFAULT, 0, 0xFC10) - pollsBefore;
        readsPerSecond = polls * 1e3 / msSince(pollStart);
        ourCpuPerRead = polls > 0 ? (cpuSeconds() - pollCpu) * 1e6 / polls : 0;
        // The channel keeps polling during these writes, so the CPU figure contains the polls too.
        // It is printed without a ratio for that reason.
        pollingWrites = spread(ourWrites(channel, writes, pollingCpuPerWrite));
        // Only the pace changes; the registered block stays as it is.
        channel->setPollInterval(100);
        double unused = 0;
        paced100Writes = spread(ourWrites(channel, writes, unused));
    }

    Spread ourFrame, theirFrame;
    {
        // Declared before the channel, so the channel is destroyed first and the server is still
        // running when it disconnects.
        StampingServer stamping;
        PlcServerChannel channel(modbusChannel(stamping.port));
        registerBlock(channel, 1000, 1);
        // If the channel does not come up, ourFrame stays zero and the run goes on with the other
        // figures.
        if (channel.ready() &&
            PlcServerChannel::waitUntil([&] { return channel.validInt16(PLC_AREA_DEFAULT, 0, 0); }))
            ourFrame = requestToFrame(stamping, writes, [&](int i) {
                return channel.writeInt16(PLC_AREA_DEFAULT, 0, 200, i);
            });
    }
    {
        StampingServer stamping;
        modbus_t* stampCtx = connectLibmodbus(stamping.port);
        if (stampCtx != nullptr) {
            theirFrame = requestToFrame(stamping, writes, [&](int i) {
                const uint16_t v = static_cast<uint16_t>(i);
                return modbus_write_registers(stampCtx, 200, 1, &v) == 1;
            });
            // Closed while the server still exists, as stamping is destroyed only at the end of
            // this scope.
            modbus_close(stampCtx);
            modbus_free(stampCtx);
        }
    }

    double eightCpuPercent = 0;
    {
        std::vector<std::unique_ptr<PlcServerChannel>> channels;
        for (int i = 0; i < 8; ++i) {
            channels.push_back(std::make_unique<PlcServerChannel>(modbusChannel(port)));
            registerBlock(*channels.back(), 100);
        }
        // Keeps the set-up of the eight connections out of the figure, which is the sum for all
        // eight and not a share per channel.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const double cpu = cpuSeconds();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        eightCpuPercent = (cpuSeconds() - cpu) * 1e5 / msSince(start);
    }
    modbus_close(ctx);
    modbus_free(ctx);

    std::printf("Modbus/TCP on 127.0.0.1 against a libmodbus server, %d registers per read, "
                "%.1f s per CPU figure, %d writes per figure\n",
                blockRegisters, seconds, writes);
    // All rows compare times or CPU costs, so a ratio above 1 means that ours is the more
    // expensive one.
    std::printf("%-44s %12s %12s %10s\n", "", "ours", "libmodbus", "ratio");
    row("writeInt16 round trip, idle, median (ms)", idleWrites.median, theirWrites.median);
    row("writeInt16 round trip, idle, p99 (ms)", idleWrites.p99, theirWrites.p99);
    row("writeInt16 round trip, polling 0 ms, median", pollingWrites.median, theirWrites.median);
    row("writeInt16 round trip, polling 0 ms, p99", pollingWrites.p99, theirWrites.p99);
    row("writeInt16 round trip, polling 100 ms, median", paced100Writes.median, theirWrites.median);
    row("writeInt16 round trip, polling 100 ms, p99", paced100Writes.p99, theirWrites.p99);
    row("request to frame, median (ms)", ourFrame.median, theirFrame.median);
    row("request to frame, p99 (ms)", ourFrame.p99, theirFrame.p99);
    // Both read rows use the same figure of ours, taken at interval 0; only the pace of the
    // libmodbus client differs.
    row("CPU per read, vs client paced 10 ms (us)", ourCpuPerRead, theirCpuPerReadPaced);
    row("CPU per read, vs client back to back (us)", ourCpuPerRead, theirCpuPerReadLoop);
    row("CPU per write, idle channel (us)", ourCpuPerWrite, theirCpuPerWrite);
    single("CPU per write while polling (us, with polls)", pollingCpuPerWrite, "");
    single("read transactions per second, interval 0", readsPerSecond, "");
    single("CPU of one idle connected channel", idleCpuPercent, "% of a core");
    single("set-up, median of 3 (ms)", spread(setups).median, "");
    single("shutdown, median of 3 (ms)", spread(shutdowns).median, "");
    single("8 channels polling at 100 ms", eightCpuPercent, "% of a core");
    return 0;
}
