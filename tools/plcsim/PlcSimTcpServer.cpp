#include "PlcSimTcpServer.h"

#include "PlcSimProtocol.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The pause between the pieces of an answer sent in pieces.
constexpr auto piecePause = std::chrono::milliseconds(3);

}  // namespace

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
        || ::listen(listener, 8) != 0) {
        error = std::string("cannot listen on ") + host + ":" + std::to_string(port) + ": "
                + std::strerror(errno);
        ::close(listener);
        listener = -1;
        return false;
    }
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    stopRequest.store(false);
    worker = std::thread([this] { run(); });
    return true;
}

void PlcSimTcpServer::stop()
{
    stopRequest.store(true);
    if (wake >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
    }
    if (worker.joinable())
        worker.join();
    if (listener >= 0)
        ::close(listener);
    listener = -1;
    if (wake >= 0)
        ::close(wake);
    wake = -1;
}

void PlcSimTcpServer::run()
{
    std::vector<Connection> clients;
    const auto closeAll = [&] {
        for (Connection& c : clients)
            ::close(c.socket);
        clients.clear();
    };
    while (!stopRequest.load()) {
        if (dropRequest.exchange(false))
            closeAll();
        std::vector<pollfd> waits{{listener, POLLIN, 0}, {wake, POLLIN, 0}};
        auto wake = Clock::now() + std::chrono::milliseconds(20);
        for (const Connection& c : clients) {
            short events = POLLIN;
            if (!c.outgoing.empty()) {
                if (c.outgoing.front().notBefore <= Clock::now())
                    events |= POLLOUT;
                else
                    wake = std::min(wake, c.outgoing.front().notBefore);
            }
            waits.push_back({c.socket, events, 0});
        }
        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
        if (::poll(waits.data(), waits.size(), int(std::max<long long>(timeout.count(), 0)) + 1) < 0)
            continue;
        // Index i of the clients is entry i + 2 of the waits.
        std::vector<bool> keep(clients.size(), true);
        for (std::size_t i = 0; i < clients.size(); ++i) {
            const short revents = waits[i + 2].revents;
            if ((revents & (POLLIN | POLLHUP | POLLERR)) && !receive(clients[i]))
                keep[i] = false;
            else if (keep[i] && !send(clients[i]))
                keep[i] = false;
        }
        for (std::size_t i = clients.size(); i-- > 0;)
            if (!keep[i]) {
                ::close(clients[i].socket);
                clients.erase(clients.begin() + std::ptrdiff_t(i));
            }
        if (waits[0].revents & POLLIN)
            accept(clients);
    }
    closeAll();
}

void PlcSimTcpServer::accept(std::vector<Connection>& clients)
{
    const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0)
        return;
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Connection client;
    client.socket = socket;
    client.session = protocol.newSession();
    if (!client.session) {
        // One master at a time: a driver that connects again after a failure has given up
        // its old socket, so the new connection is the one to serve.
        for (Connection& c : clients)
            ::close(c.socket);
        clients.clear();
        protocol.connectionStarted();
    }
    connections.fetch_add(1);
    clients.push_back(std::move(client));
}

bool PlcSimTcpServer::receive(Connection& client)
{
    std::uint8_t buffer[1024];
    const ssize_t n = ::recv(client.socket, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (n < 0)
        return true;
    PlcSimProtocol& serving = client.session ? *client.session : protocol;
    std::vector<std::uint8_t> answer = serving.receive(buffer, static_cast<std::size_t>(n));
    if (!answer.empty())
        queueAnswer(client, serving, std::move(answer));
    return !serving.closeRequested() || !client.outgoing.empty();
}

void PlcSimTcpServer::queueAnswer(Connection& client, PlcSimProtocol& serving,
                                  std::vector<std::uint8_t> answer)
{
    auto at = Clock::now() + std::chrono::milliseconds(std::max(serving.answerDelay(), 0));
    if (!client.outgoing.empty())
        at = std::max(at, client.outgoing.back().notBefore);
    const std::size_t piece = serving.answerPieceSize();
    if (piece == 0) {
        client.outgoing.push_back({std::move(answer), at});
        return;
    }
    for (std::size_t offset = 0; offset < answer.size(); offset += piece) {
        const auto end = answer.begin() + std::ptrdiff_t(std::min(answer.size(), offset + piece));
        client.outgoing.push_back({{answer.begin() + std::ptrdiff_t(offset), end}, at});
        at += piecePause;
    }
}

bool PlcSimTcpServer::send(Connection& client)
{
    while (!client.outgoing.empty() && client.outgoing.front().notBefore <= Clock::now()) {
        Piece& next = client.outgoing.front();
        const ssize_t sent = ::send(client.socket, next.bytes.data(), next.bytes.size(),
                                    MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0)
            return errno == EAGAIN || errno == EINTR;
        next.bytes.erase(next.bytes.begin(), next.bytes.begin() + sent);
        if (!next.bytes.empty())
            return true;
        client.outgoing.pop_front();
    }
    const PlcSimProtocol& serving = client.session ? *client.session : protocol;
    return client.outgoing.empty() ? !serving.closeRequested() : true;
}
