#include "plcvar/links/PlcConnectionBase.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr short hangUpEvents = POLLRDHUP | POLLHUP | POLLERR | POLLNVAL;
} // namespace

timespec PlcConnectionBase::timeUntil(Clock::time_point until)
{
    const auto left = std::max(until - Clock::now(), Clock::duration::zero());
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
    return {static_cast<time_t>(seconds.count()),
            static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
}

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

int PlcConnectionBase::eventHandle() const
{
    return -1;
}

short PlcConnectionBase::eventMask(bool) const
{
    return 0;
}

PlcConnectionBase::Clock::time_point PlcConnectionBase::nextServiceTime()
{
    // A link that cannot say when it needs the next call is serviced as often as a turn used to.
    return Clock::now() + std::chrono::milliseconds(10);
}

void PlcConnectionBase::serviceAfterWait(short revents)
{
    noteEvents(revents);
    service();
}

void PlcConnectionBase::signalAbort()
{
    aborted_.store(true);
    if (abortEvent_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(abortEvent_, &one, sizeof one);
    }
}

void PlcConnectionBase::beginTurn()
{
    turnBytes_ = 0;
    turnDeadline_ = Clock::now() + std::chrono::milliseconds(turnWaitBudgetMs);
}

bool PlcConnectionBase::turnBudgetSpent() const
{
    return turnBytes_ >= turnByteBudget && turnDeadline_ != Clock::time_point{};
}

void PlcConnectionBase::noteEvents(short revents)
{
    if (revents & (POLLIN | hangUpEvents))
        mayHaveData_ = true;
    if (revents & hangUpEvents)
        hangUp_ = true;
    if (revents & POLLOUT)
        writableSeen_ = true;
}

void PlcConnectionBase::connectionStarted()
{
    // A reset asked for belongs to the connection it was asked for.
    reset_.store(false);
    dropReceived();
    mayHaveData_ = true;
    hangUp_ = false;
    peerClosed_ = false;
    writableSeen_ = false;
}

bool PlcConnectionBase::takeWritableSeen()
{
    const bool seen = writableSeen_;
    writableSeen_ = false;
    return seen;
}

bool PlcConnectionBase::fill()
{
    const int fd = waitHandle();
    if (fd < 0 || !mayHaveData_)
        return false;
    if (head_ == tail_) {
        head_ = tail_ = 0;
    } else if (tail_ == capacity) {
        std::memmove(buffer_, buffer_ + head_, tail_ - head_);
        tail_ -= head_;
        head_ = 0;
    }
    if (tail_ == capacity)
        return false;
    const std::size_t room = capacity - tail_;
    const ssize_t got = recv(fd, buffer_ + tail_, room, MSG_DONTWAIT);
    if (got > 0) {
        tail_ += static_cast<std::size_t>(got);
        mayHaveData_ = static_cast<std::size_t>(got) == room;
        return true;
    }
    mayHaveData_ = false;
    // The end of the stream, or a connection that broke: the link takes the close.
    if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
        peerClosed_ = true;
    return false;
}

bool PlcConnectionBase::refill()
{
    return head_ == tail_ && fill();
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
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (turnDeadline_ != Clock::time_point{})
        deadline = std::min(deadline, turnDeadline_);
    for (;;) {
        if (aborted())
            return false;
        if (buffered() < count)
            fill();
        if (buffered() >= count)
            return true;
        const int fd = waitHandle();
        if (fd < 0 || peerClosed_ || Clock::now() >= deadline)
            return false;
        // What the buffer holds is out of the socket, so readable means new bytes.
        pollfd watch[2] = {{fd, POLLIN | POLLRDHUP, 0}, {abortEvent_, POLLIN, 0}};
        const timespec left = timeUntil(deadline);
        const int ready = ppoll(watch, abortEvent_ >= 0 ? 2 : 1, &left, nullptr);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && watch[1].revents != 0)
            return false;
        if (ready > 0)
            noteEvents(watch[0].revents);
        if (ready > 0 && (watch[0].revents & hangUpEvents) != 0) {
            while (buffered() < count && fill()) {
            }
            return buffered() >= count;
        }
    }
}

short PlcConnectionBase::waitForEvents(bool answerAwaited, Clock::time_point until)
{
    const int fd = eventHandle();
    const short events = fd >= 0 ? eventMask(answerAwaited) : 0;
    pollfd watch[2] = {{abortEvent_, POLLIN, 0}, {fd, events, 0}};
    const int count = events != 0 ? 2 : 1;
    const timespec left = timeUntil(until);
    const bool forever = until == Clock::time_point::max();
    if (ppoll(watch, count, forever ? nullptr : &left, nullptr) <= 0 || count == 1)
        return 0;
    return watch[1].revents;
}

bool PlcConnectionBase::resetInstead()
{
    if (!reset_.exchange(false))
        return false;
    disconnect();
    return true;
}

int PlcConnectionBase::takeWaitingByte()
{
    std::uint8_t byte = 0;
    return takeWaitingBytes(&byte, 1) == 1 ? byte : -1;
}

int PlcConnectionBase::takeWaitingBytes(std::uint8_t* out, int max)
{
    if (turnBudgetSpent() || max <= 0)
        return 0;
    if (head_ == tail_ && !fill())
        return 0;
    int count = std::min(buffered(), max);
    if (turnDeadline_ != Clock::time_point{})
        count = std::min(count, turnByteBudget - turnBytes_);
    std::memcpy(out, buffer_ + head_, static_cast<std::size_t>(count));
    head_ += static_cast<std::size_t>(count);
    turnBytes_ += count;
    return count;
}

int PlcConnectionBase::readBytes(std::uint8_t* out, int max)
{
    int count = 0;
    for (int byte; count < max && (byte = readByte()) >= 0;)
        out[count++] = static_cast<std::uint8_t>(byte);
    return count;
}

void PlcConnectionBase::discardWaiting(int limit)
{
    // A late answer can sit in the socket unseen while nobody waited for bytes; asking the size
    // is no receive, so a socket with nothing in it costs no empty one.
    int waiting = 0;
    const int fd = waitHandle();
    if (!mayHaveData_ && head_ == tail_ && fd >= 0 && ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0)
        mayHaveData_ = true;
    std::uint8_t scratch[512];
    for (int dropped = 0; dropped < limit;) {
        const int got = readBytes(scratch, std::min<int>(sizeof scratch, limit - dropped));
        if (got <= 0)
            return;
        dropped += got;
    }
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
