#pragma once
// A Modbus/TCP server on 127.0.0.1 that misbehaves on request: it answers function codes 3, 6
// and 16, or stalls (reads and never answers), or closes every connection right after accepting
// it; it can be killed (nobody listens) and restarted on the same port. It stamps every request
// it receives, so tests measure timing from the peer's side.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class FaultyModbusPeer {
public:
    enum class Mode { answer, stall, closeAtAccept };
    struct Request {
        std::chrono::steady_clock::time_point at;
        // The kernel's arrival stamp (real-time clock, ns): spacing free of this thread's delays.
        long long kernelNs;
        int function;
        int address;
        int value; // first register written, else 0
    };

    FaultyModbusPeer();
    ~FaultyModbusPeer();
    FaultyModbusPeer(const FaultyModbusPeer&) = delete;
    FaultyModbusPeer& operator=(const FaultyModbusPeer&) = delete;

    int port() const { return port_.load(); }
    void setMode(Mode mode) { mode_.store(mode); }
    // Closes the listener and every connection: a PLC switched off.
    void kill();
    // Listens again on the same port.
    void restart();
    int accepted() const { return accepted_.load(); }
    std::vector<Request> requests();
    void clearRequests();
    void setRegister(int address, std::uint16_t value);

private:
    void listenOn(int port);
    void run();
    // Takes the complete frames of one connection; false when it must be closed.
    bool serve(int fd, std::vector<std::uint8_t>& pending);

    std::atomic<int> port_{0};
    int listenFd = -1;
    std::atomic<Mode> mode_{Mode::answer};
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted_{0};
    std::mutex lock;
    std::vector<Request> log;
    std::vector<std::uint16_t> registers = std::vector<std::uint16_t>(1024, 0);
    // Connections of the serving thread; kill asks it to drop them.
    std::atomic<bool> dropAll{false};
    std::thread server;
};
