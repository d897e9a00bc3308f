#pragma once
// A TCP listener on 127.0.0.1 at a free port that accepts every connection and keeps it open
// until it is stopped (or told to close the ones it has).
#include <atomic>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

class LoopbackListener {
public:
    LoopbackListener();
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    int accepted() const { return accepted_.load(); }
    void closeConnections();
    // Sends the bytes on every connection accepted so far.
    void sendToAll(const void* bytes, std::size_t length);

    // A port on 127.0.0.1 where nobody listens (bound once, then released).
    static int unusedPort();

private:
    void run();

    int listenFd = -1;
    int port_ = 0;
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted_{0};
    std::mutex lock;
    std::vector<int> connections;
    std::thread acceptor;
};
