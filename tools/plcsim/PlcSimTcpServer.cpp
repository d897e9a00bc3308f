/*
 * Listens on an IPv4 address, passes the bytes of one connected master at a time to the protocol
 * and sends back what it returns. start() binds in the caller's thread, so a bind error is known
 * at once, then leaves the listener to the worker, where run() accepts a master and serve() stays
 * with it until it closes, is dropped or is replaced. The caller reaches the worker through atomic
 * flags, which the loops check between polls of 20 ms. stop() joins the worker before the listener
 * is closed.
 */
#include "PlcSimTcpServer.h"

#include "PlcSimProtocol.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

PlcSimTcpServer::PlcSimTcpServer(PlcSimProtocol& protocol) : protocol(protocol) {}

PlcSimTcpServer::~PlcSimTcpServer() { stop(); }

bool PlcSimTcpServer::start(const std::string& host, int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        error = "not an IPv4 address: " + host;
        return false;
    }
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0) {
        // The text is built before close(), which may change errno.
        error = std::string("cannot listen on ") + host + ":" + std::to_string(port) + ": "
                + std::strerror(errno);
        ::close(listener);
        listener = -1;
        return false;
    }
    // With port 0 the system picks the port, so the real one is read back from the socket.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    stopRequest.store(false);
    worker = std::thread([this] { run(); });
    return true;
}

void PlcSimTcpServer::stop()
{
    stopRequest.store(true);
    if (worker.joinable())
        worker.join();
    if (listener >= 0)
        ::close(listener);
    listener = -1;
}

void PlcSimTcpServer::run()
{
    while (!stopRequest.load()) {
        pollfd wait{listener, POLLIN, 0};
        if (::poll(&wait, 1, 20) <= 0)
            continue;
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connections.fetch_add(1);
        // Clears a drop asked for before this master came, so that it does not end the new
        // connection.
        dropRequest.store(false);
        protocol.connectionStarted();
        serve(client);
        ::close(client);
    }
}

void PlcSimTcpServer::serve(int client)
{
    std::uint8_t buffer[512];
    while (!stopRequest.load() && !dropRequest.load()) {
        // A master that connects again while we serve another one gets the new connection:
        // the driver reconnects after failures and the old socket is dead then.
        pollfd waits[2] = {{client, POLLIN, 0}, {listener, POLLIN, 0}};
        if (::poll(waits, 2, 20) <= 0)
            continue;
        if (waits[1].revents & POLLIN)
            return;
        // poll() also wakes for a hang-up or an error; recv() then gives 0 or -1 and the
        // connection ends.
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        const std::vector<std::uint8_t> answer = protocol.receive(buffer, static_cast<std::size_t>(n));
        if (answer.empty())
            continue;
        // Only a stop cuts this wait short; a drop or a new master is noticed after the answer is
        // sent.
        if (const int delay = protocol.answerDelay(); delay > 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
            while (std::chrono::steady_clock::now() < until && !stopRequest.load())
                ::usleep(2000);
        }
        const std::size_t piece = protocol.answerPieceSize();
        for (std::size_t at = 0; at < answer.size();) {
            // A 10 byte answer with piece 4 goes out as 4, 4 and 2 bytes with two pauses.
            const std::size_t n = piece ? std::min(piece, answer.size() - at) : answer.size() - at;
            if (::send(client, answer.data() + at, n, MSG_NOSIGNAL) < 0)
                return;
            at += n;
            if (piece && at < answer.size())
                ::usleep(3000);
        }
    }
}
