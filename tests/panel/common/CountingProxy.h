#pragma once
// A TCP proxy on 127.0.0.1 in front of a PLC peer that counts the connections the peer is asked
// for, so a test sees whether a page change made the channel connect again.
#include <atomic>
#include <thread>

class CountingProxy {
public:
    explicit CountingProxy(int targetPort);
    ~CountingProxy();
    CountingProxy(const CountingProxy&) = delete;
    CountingProxy& operator=(const CountingProxy&) = delete;

    int port() const { return port_; }
    int connections() const { return connections_.load(); }

private:
    void run();

    int targetPort_;
    int listener_ = -1;
    int stopEvent_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::thread thread_;
};
