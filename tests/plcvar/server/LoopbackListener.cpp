/*
 * Accepts TCP connections on a loopback port chosen by the system and holds them open on a
 * background thread, whose list of descriptors shares a mutex with the methods that send to the
 * connections or close them.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int boundSocket(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // With the port left at zero, bind takes a free one and getsockname tells which.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot bind a loopback socket");
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

LoopbackListener::LoopbackListener()
{
    listenFd = boundSocket(port_);
    if (listen(listenFd, 8) != 0)
        throw std::runtime_error("cannot listen on loopback");
    acceptor = std::thread(&LoopbackListener::run, this);
}

LoopbackListener::~LoopbackListener()
{
    stopping.store(true);
    // The join comes first, so the thread can neither add a connection after the list is emptied
    // nor poll a closed listener.
    acceptor.join();
    closeConnections();
    close(listenFd);
}

void LoopbackListener::run()
{
    while (!stopping.load()) {
        pollfd watch{listenFd, POLLIN, 0};
        if (poll(&watch, 1, 20) <= 0)
            continue;
        const int fd = accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> guard(lock);
        connections.push_back(fd);
        accepted_.fetch_add(1);
    }
}

void LoopbackListener::closeConnections()
{
    std::lock_guard<std::mutex> guard(lock);
    for (const int fd : connections)
        close(fd);
    connections.clear();
}

void LoopbackListener::sendToAll(const void* bytes, std::size_t length)
{
    std::lock_guard<std::mutex> guard(lock);
    for (const int fd : connections)
        ::send(fd, bytes, length, MSG_NOSIGNAL);
}

int LoopbackListener::unusedPort()
{
    int port = 0;
    // The socket never listens, and once it is closed the system may hand the port out again.
    close(boundSocket(port));
    return port;
}
