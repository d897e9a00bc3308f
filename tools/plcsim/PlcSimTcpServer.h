#pragma once
// Serves one PlcSimProtocol over TCP, one master connection at a time, on a thread of its own.
#include <atomic>
#include <string>
#include <thread>

class PlcSimProtocol;

class PlcSimTcpServer {
public:
    explicit PlcSimTcpServer(PlcSimProtocol& protocol);
    ~PlcSimTcpServer();
    PlcSimTcpServer(const PlcSimTcpServer&) = delete;
    PlcSimTcpServer& operator=(const PlcSimTcpServer&) = delete;

    // Binds host:port (port 0 picks a free one) and starts serving; false with errorText set
    // when the address cannot be bound.
    bool start(const std::string& host, int port);
    void stop();
    int port() const { return boundPort; }
    const std::string& errorText() const { return error; }
    // Drops the current master connection (the PLC went away).
    void dropConnection() { dropRequest.store(true); }
    int connectionCount() const { return connections.load(); }

private:
    void run();
    void serve(int client);

    PlcSimProtocol& protocol;
    int listener = -1;
    int boundPort = 0;
    std::string error;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> dropRequest{false};
    std::atomic<int> connections{0};
    std::thread worker;
};
