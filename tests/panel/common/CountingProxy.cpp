/*
 * Relays bytes between loopback clients and a target port and counts the clients it accepts. The
 * constructor opens the listener and then starts a thread in run, which alone handles the relayed
 * sockets and polls them together with the listener and an eventfd. The destructor writes to the
 * eventfd to end that loop and joins the thread before it closes the descriptors the loop uses.
 * The counter is atomic because run adds to it while a test may be reading it.
 */
#include "CountingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace {

// The caller owns the socket it gets and must close it; -1 means the target took no connection.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(std::uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

CountingProxy::CountingProxy(int targetPort) : targetPort_(targetPort)
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0 here, so the kernel picks a free one and getsockname reads it
    // back. When a step fails, port_ stays 0 and no thread starts, which a test sees through
    // port().
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    port_ = ntohs(address.sin_port);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC);
    // Started last, because run reads listener_ and stopEvent_ at once.
    thread_ = std::thread(&CountingProxy::run, this);
}

CountingProxy::~CountingProxy()
{
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(stopEvent_, &one, sizeof one);
        thread_.join();
    }
    ::close(listener_);
    if (stopEvent_ >= 0)
        ::close(stopEvent_);
}

void CountingProxy::run()
{
    // Pairs of sockets: a client and its connection to the peer; bytes go both ways as they come.
    std::vector<std::pair<int, int>> pairs;
    for (;;) {
        // Slots 0 and 1 are fixed and pair i takes slots 2 + 2i and 3 + 2i, so pair 1 sits in 4
        // and 5.
        std::vector<pollfd> fds = {{stopEvent_, POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const auto& [a, b] : pairs) {
            fds.push_back({a, POLLIN, 0});
            fds.push_back({b, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 1000) < 0)
            continue;
        if (fds[0].revents)
            break;
        // A pair accepted below has no slot in fds this turn. With one pair polled, fds ends at
        // slot 3, and a new pair at i = 1 would read slot 4.
        const std::size_t polled = pairs.size();
        if (fds[1].revents & POLLIN) {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                // Counted before the target is tried, so a client counts even when the target
                // refuses.
                connections_.fetch_add(1);
                const int peer = connectTo(targetPort_);
                if (peer < 0)
                    ::close(client);
                else
                    pairs.emplace_back(client, peer);
            }
        }
        std::vector<std::pair<int, int>> open;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            if (i >= polled) {
                open.push_back(pairs[i]);
                continue;
            }
            const auto [a, b] = pairs[i];
            bool closed = false;
            for (const auto& [from, to, fd] : {std::tuple{a, b, fds[2 + 2 * i]}, std::tuple{b, a, fds[3 + 2 * i]}}) {
                if (!(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[4096];
                // A hangup or an error is read too: recv then gives 0 or -1 once the data has run
                // out, and that marks the pair as closed. MSG_NOSIGNAL keeps a vanished receiver
                // from ending the process with SIGPIPE.
                const ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
                if (got <= 0 || ::send(to, buffer, std::size_t(got), MSG_NOSIGNAL) != got)
                    closed = true;
            }
            // The end of one direction closes both sockets, so the other side learns of it as
            // well.
            if (closed) {
                ::close(a);
                ::close(b);
            } else {
                open.emplace_back(a, b);
            }
        }
        pairs = std::move(open);
    }
    for (const auto& [a, b] : pairs) {
        ::close(a);
        ::close(b);
    }
}
