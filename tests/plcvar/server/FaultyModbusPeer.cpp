/*
 * Runs a small Modbus/TCP server on a background thread so that tests can provoke link failures.
 * The thread polls the listener and its connections, gathers the received bytes per connection,
 * cuts them into frames, logs each frame and answers it according to the current mode. Calling
 * threads steer it through atomics, while the listener descriptor, the request log and the
 * registers are shared under one mutex. Connections belong to the serving thread alone: killing
 * the peer closes the listener directly but only raises a flag for the connections.
 */
#include "FaultyModbusPeer.h"

#include <arpa/inet.h>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

FaultyModbusPeer::FaultyModbusPeer()
{
    // Port 0 lets the system pick a free port. Listening starts before the thread does, so the
    // port is known when the constructor returns.
    listenOn(0);
    server = std::thread(&FaultyModbusPeer::run, this);
}

FaultyModbusPeer::~FaultyModbusPeer()
{
    stopping.store(true);
    // The thread closes its own connections on the way out; the listener is closed only after the
    // join, when nobody polls it any more.
    server.join();
    std::lock_guard<std::mutex> guard(lock);
    if (listenFd >= 0)
        close(listenFd);
}

void FaultyModbusPeer::listenOn(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // A restart binds the port that was just in use; without this option, connections still
    // lingering in TIME_WAIT could make that bind fail.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd, 16);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    std::lock_guard<std::mutex> guard(lock);
    port_.store(ntohs(address.sin_port));
    listenFd = fd;
}

void FaultyModbusPeer::kill()
{
    // The flag stays up until restart; the serving thread closes its connections at the start of
    // its next pass, not within this call.
    dropAll.store(true);
    std::lock_guard<std::mutex> guard(lock);
    if (listenFd >= 0)
        close(listenFd);
    listenFd = -1;
}

void FaultyModbusPeer::restart()
{
    dropAll.store(false);
    listenOn(port_);
}

std::vector<FaultyModbusPeer::Request> FaultyModbusPeer::requests()
{
    std::lock_guard<std::mutex> guard(lock);
    return log;
}

void FaultyModbusPeer::clearRequests()
{
    std::lock_guard<std::mutex> guard(lock);
    log.clear();
}

void FaultyModbusPeer::setRegister(int address, std::uint16_t value)
{
    std::lock_guard<std::mutex> guard(lock);
    registers.at(static_cast<std::size_t>(address)) = value;
}

void FaultyModbusPeer::run()
{
    std::map<int, std::vector<std::uint8_t>> connections;
    while (!stopping.load()) {
        if (dropAll.load()) {
            for (auto& c : connections)
                close(c.first);
            connections.clear();
        }
        std::vector<pollfd> watch;
        int listener = -1;
        {
            std::lock_guard<std::mutex> guard(lock);
            listener = listenFd;
        }
        if (listener >= 0)
            watch.push_back({listener, POLLIN, 0});
        for (auto& c : connections)
            watch.push_back({c.first, POLLIN, 0});
        if (poll(watch.data(), watch.size(), 5) <= 0)
            continue;
        for (const pollfd& w : watch) {
            if (w.revents == 0)
                continue;
            if (w.fd == listener) {
                // The lock is held from the check through accept4, so kill cannot close the
                // descriptor in between.
                std::lock_guard<std::mutex> guard(lock);
                if (listenFd != listener)
                    continue; // killed meanwhile
                const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0)
                    continue;
                ++accepted_;
                if (mode_.load() == Mode::closeAtAccept) {
                    close(fd);
                } else {
                    const int on = 1;
                    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
                    connections[fd];
                }
                continue;
            }
            auto found = connections.find(w.fd);
            if (found == connections.end())
                continue;
            if (!serve(w.fd, found->second)) {
                close(w.fd);
                connections.erase(found);
            }
        }
    }
    for (auto& c : connections)
        close(c.first);
}

bool FaultyModbusPeer::serve(int fd, std::vector<std::uint8_t>& pending)
{
    std::uint8_t chunk[4096];
    iovec part{chunk, sizeof chunk};
    alignas(cmsghdr) char control[256];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(fd, &message, MSG_DONTWAIT);
    if (got <= 0)
        return false;
    long long kernelNs = 0;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            kernelNs = stamp.tv_sec * 1000000000LL + stamp.tv_nsec;
        }
    pending.insert(pending.end(), chunk, chunk + got);
    const auto now = std::chrono::steady_clock::now();
    while (pending.size() >= 8) {
        // Bytes 4 and 5 count what follows the first six bytes: a read request with 6 there is 12
        // bytes long. TCP may split or join frames, so an incomplete one stays pending for the
        // next read.
        const std::size_t length = 6u + static_cast<std::size_t>((pending[4] << 8) | pending[5]);
        if (pending.size() < length)
            break;
        const std::vector<std::uint8_t> frame(pending.begin(), pending.begin() + length);
        pending.erase(pending.begin(), pending.begin() + length);
        const int function = frame[7];
        const int address = frame.size() >= 10 ? (frame[8] << 8) | frame[9] : 0;
        int value = 0;
        if (function == 6 && frame.size() >= 12)
            value = (frame[10] << 8) | frame[11];
        // Function 16 carries the register count in bytes 10 and 11 and a byte count in byte 12,
        // so its first value starts at byte 13.
        if (function == 16 && frame.size() >= 15)
            value = (frame[13] << 8) | frame[14];
        std::vector<std::uint8_t> answer(frame.begin(), frame.begin() + 8);
        {
            std::lock_guard<std::mutex> guard(lock);
            log.push_back({now, kernelNs, function, address, value});
            if (function == 3 && frame.size() >= 12) {
                const int count = (frame[10] << 8) | frame[11];
                answer.push_back(static_cast<std::uint8_t>(2 * count));
                for (int i = 0; i < count; ++i) {
                    // Addresses wrap at the table's 1024 entries: two registers from 1023 are
                    // entries 1023 and 0.
                    const std::uint16_t v = registers.at(static_cast<std::size_t>(address + i) % registers.size());
                    answer.push_back(static_cast<std::uint8_t>(v >> 8));
                    answer.push_back(static_cast<std::uint8_t>(v));
                }
            } else if (function == 6 || function == 16) {
                registers.at(static_cast<std::size_t>(address) % registers.size()) =
                    static_cast<std::uint16_t>(value);
                answer.insert(answer.end(), frame.begin() + 8, frame.begin() + 12);
            } else {
                // A Modbus exception reply sets the top bit of the function code, so 4 becomes
                // 0x84; code 1 means illegal function.
                answer[7] = static_cast<std::uint8_t>(function | 0x80);
                answer.push_back(1);
            }
        }
        // By now the request is logged and a write has taken effect; stalling withholds only the
        // answer.
        if (mode_.load() == Mode::stall)
            continue;
        // The copied length is still the request's. Two registers read give 8 + 1 + 4 = 13 bytes,
        // so 7 goes into the field.
        const std::size_t pduLength = answer.size() - 6;
        answer[4] = static_cast<std::uint8_t>(pduLength >> 8);
        answer[5] = static_cast<std::uint8_t>(pduLength);
        if (send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
            return false;
    }
    return true;
}
