#include "plcvar/links/PlcConnectionBase.h"

#include <cerrno>
#include <chrono>
#include <thread>
#include <poll.h>
#include <sys/ioctl.h>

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
