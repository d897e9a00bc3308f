#include "plcvar/links/PlcConnectionBase.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

int PlcConnectionBase::waitHandle() const
{
    return -1;
}

int PlcConnectionBase::bytesWaiting()
{
    const int fd = waitHandle();
    int count = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &count) != 0)
        return 0;
    return count;
}

bool PlcConnectionBase::waitForBytes(int count, unsigned timeoutMs)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    for (;;) {
        const int waiting = bytesWaiting();
        if (waiting >= count)
            return true;
        const int fd = waitHandle();
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (fd < 0 || left <= 0)
            return false;
        // With part of the answer waiting poll reports readable at once, so it only looks for a
        // hang-up then and the loop naps instead.
        pollfd watch{fd, POLLIN | POLLRDHUP, 0};
        const int ready = poll(&watch, 1, waiting > 0 ? 0 : static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && (watch.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0)
            return bytesWaiting() >= count;
        if (waiting > 0)
            std::this_thread::sleep_for(milliseconds(1));
    }
}

int PlcConnectionBase::takeWaitingByte()
{
    if (bytesWaiting() < 1)
        return -1;
    unsigned char byte;
    return recv(waitHandle(), &byte, 1, MSG_DONTWAIT) == 1 ? byte : -1;
}

int PlcConnectionBase::systemRegister(int index, bool connected, int disconnections)
{
    if (index == registerConnected)
        return connected ? 1 : 0;
    if (index == registerDisconnections)
        return disconnections;
    return 0;
}

bool PlcConnectionBase::sendWhole(int fd, const void* bytes, int length)
{
    if (fd < 0 || length < 0)
        return false;
    return ::send(fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT) == length;
}
