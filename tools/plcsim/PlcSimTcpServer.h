#pragma once
// Serves one PlcSimProtocol over TCP on a thread of its own: several masters at once when the
// protocol gives each a session, else one at a time.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
    // Drops every master connection (the PLC went away).
    void dropConnection() { dropRequest.store(true); }
    // Connections accepted since the start.
    int connectionCount() const { return connections.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Piece {
        std::vector<std::uint8_t> bytes;
        Clock::time_point notBefore;
    };
    struct Connection {
        int socket = -1;
        std::unique_ptr<PlcSimProtocol> session;  // null: the shared protocol serves it
        std::deque<Piece> outgoing;
    };
    void run();
    void accept(std::vector<Connection>& clients);
    // False when the connection is to be closed.
    bool receive(Connection& client);
    bool send(Connection& client);
    void queueAnswer(Connection& client, PlcSimProtocol& protocol, std::vector<std::uint8_t> answer);

    PlcSimProtocol& protocol;
    int listener = -1;
    int wake = -1;  // an eventfd: a stop or drop ends the serving thread's wait at once
    int boundPort = 0;
    std::string error;
    std::atomic<bool> stopRequest{false};
    std::atomic<bool> dropRequest{false};
    std::atomic<int> connections{0};
    std::thread worker;
};
