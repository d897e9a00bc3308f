/*
 * Keeps the receive buffer, the abort event and the per-turn limits that the concrete links share.
 * Bytes go from the socket through one non-blocking recv in fill into the buffer, and
 * takeWaitingByte hands them out singly from head_ up to tail_. A derived class supplies the
 * descriptor through waitHandle; the default of -1 means there is nothing to read from. beginTurn
 * restarts the byte count and the deadline against which later reads and waits are measured.
 */
#include "plcvar/links/PlcConnectionBase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

PlcConnectionBase::PlcConnectionBase() : abortEvent_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PlcConnectionBase::~PlcConnectionBase()
{
    if (abortEvent_ >= 0)
        close(abortEvent_);
}

int PlcConnectionBase::waitHandle() const
{
    return -1;
}

bool PlcConnectionBase::aborted() const
{
    if (abortEvent_ < 0)
        return false;
    pollfd watch{abortEvent_, POLLIN, 0};
    return poll(&watch, 1, 0) == 1;
}

void PlcConnectionBase::signalAbort()
{
    if (abortEvent_ >= 0) {
        const std::uint64_t one = 1;
        // Nothing here reads the event back, so its counter stays above zero and later polls on it
        // report readable at once.
        [[maybe_unused]] const ssize_t written = write(abortEvent_, &one, sizeof one);
    }
}

void PlcConnectionBase::beginTurn()
{
    turnBytes_ = 0;
    turnDeadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(turnWaitBudgetMs);
}

bool PlcConnectionBase::fill()
{
    const int fd = waitHandle();
    if (fd < 0)
        return false;
    if (head_ == tail_) {
        head_ = tail_ = 0;
    } else if (tail_ == capacity) {
        // Unread bytes move to the front to free space at the end: with head_ 100 and tail_ 16384,
        // 16284 bytes move and 100 become free. The ranges can overlap, hence memmove.
        std::memmove(buffer_, buffer_ + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    if (tail_ == capacity)
        return false;
    const ssize_t got = recv(fd, buffer_ + tail_, capacity - tail_, MSG_DONTWAIT);
    if (got <= 0)
        return false;
    tail_ += static_cast<std::size_t>(got);
    return true;
}

void PlcConnectionBase::dropReceived()
{
    head_ = tail_ = 0;
}

int PlcConnectionBase::bytesWaiting()
{
    if (waitHandle() < 0)
        return 0;
    fill();
    return buffered();
}

bool PlcConnectionBase::waitForBytes(int count, unsigned timeoutMs)
{
    using namespace std::chrono;
    auto deadline = steady_clock::now() + milliseconds(timeoutMs);
    // The earlier limit wins: a 5000 ms wait begun 1000 ms into a turn ends after 2000 ms.
    if (turnDeadline_ != steady_clock::time_point{})
        deadline = std::min(deadline, turnDeadline_);
    for (;;) {
        if (aborted())
            return false;
        if (buffered() < count)
            fill();
        if (buffered() >= count)
            return true;
        const int fd = waitHandle();
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (fd < 0 || left <= 0)
            return false;
        // What the buffer holds is out of the socket, so readable means new bytes.
        pollfd watch[2] = {{fd, POLLIN | POLLRDHUP, 0}, {abortEvent_, POLLIN, 0}};
        const int ready = poll(watch, abortEvent_ >= 0 ? 2 : 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR)
            return false;
        // Without an event descriptor only the first entry is polled, and this revents keeps its
        // initial 0.
        if (ready > 0 && watch[1].revents != 0)
            return false;
        // The peer may have sent its last bytes before closing, so they are drained before the
        // wait is judged.
        if (ready > 0 && (watch[0].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0) {
            while (buffered() < count && fill()) {
            }
            return buffered() >= count;
        }
    }
}

int PlcConnectionBase::takeWaitingByte()
{
    // At the budget the caller sees an empty link, but the bytes stay in the buffer for a later
    // turn.
    if (turnBytes_ >= turnByteBudget && turnDeadline_ != std::chrono::steady_clock::time_point{})
        return -1;
    if (head_ == tail_ && !fill())
        return -1;
    ++turnBytes_;
    return buffer_[head_++];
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
    // Set before the outcome is known, so a failed send moves this time too.
    lastSend_ = std::chrono::steady_clock::now();
    return ::send(fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT) == length;
}
