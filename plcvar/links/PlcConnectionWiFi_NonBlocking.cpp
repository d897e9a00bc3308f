#include "plcvar/links/PlcConnectionWiFi_NonBlocking.h"

#include "plcvar/links/SocketError.h"
#include "platform/HostLookup.h"
#include "platform/TickCount.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

PlcConnectionWiFi_NonBlocking::PlcConnectionWiFi_NonBlocking(const char* host, int port)
    : port_(port)
{
    if (host != nullptr)
        std::snprintf(host_, sizeof host_, "%s", host);
}

PlcConnectionWiFi_NonBlocking::~PlcConnectionWiFi_NonBlocking()
{
    closeSocket();
}

bool PlcConnectionWiFi_NonBlocking::isConnected()
{
    return connected_;
}

void PlcConnectionWiFi_NonBlocking::abort()
{
    abort_ = true;
    signalAbort();
}

void PlcConnectionWiFi_NonBlocking::disconnect()
{
    // Final at once: after stop nobody services the link to deliver a close notification.
    if (connected_) {
        shutdown(fd_, SHUT_RDWR);
        onClose();
    }
}

std::string PlcConnectionWiFi_NonBlocking::describe()
{
    char text[300];
    std::snprintf(text, sizeof text, "%s:%d", host_, port_);
    return text;
}

std::string PlcConnectionWiFi_NonBlocking::typeName()
{
    return "WiFi";
}

void PlcConnectionWiFi_NonBlocking::service()
{
    // Called now and then without a wait of its own: look at the socket first.
    short seen = 0;
    if (created_) {
        pollfd watch{fd_, eventMask(true), 0};
        if (poll(&watch, 1, 0) > 0)
            seen = watch.revents;
    }
    serviceAfterWait(seen);
}

void PlcConnectionWiFi_NonBlocking::serviceAfterWait(short revents)
{
    noteEvents(revents);
    if (!connected_)
        connecting_ = false;
    deliverNotifications();
    if (connected_ || connecting_ || !attemptDue())
        return;
    if (!created_) {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        const int on = 1;
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        created_ = true;
    }
    startConnect();
}

void PlcConnectionWiFi_NonBlocking::deliverNotifications()
{
    if (!created_)
        return;
    if (attemptPending_) {
        if (!takeWritableSeen())
            return;
        int error = 0;
        socklen_t size = sizeof error;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        attemptPending_ = false;
        onConnect(error);
        return;
    }
    if (!connected_)
        return;
    // After a hang-up the link reads on to learn whether the peer is gone; bytes it sent before
    // are handed out first, and the close is taken once they are.
    if (hangUpSeen() && !peerClosed())
        refill();
    if (peerClosed() && !hasBufferedBytes())
        onClose();
}

int PlcConnectionWiFi_NonBlocking::eventHandle() const
{
    return created_ ? fd_ : -1;
}

short PlcConnectionWiFi_NonBlocking::eventMask(bool answerAwaited) const
{
    if (attemptPending_)
        return POLLOUT;
    if (!connected_ || peerClosed())
        return 0;
    return static_cast<short>(POLLRDHUP | (answerAwaited ? POLLIN : 0));
}

PlcConnectionBase::Clock::time_point PlcConnectionWiFi_NonBlocking::nextServiceTime()
{
    const auto now = Clock::now();
    if (connected_)
        return peerClosed() ? now : Clock::time_point::max();
    if (attemptPending_)
        return Clock::time_point::max();
    // A host name being looked up is asked after as often as a turn used to come.
    if (lookup_)
        return now + std::chrono::milliseconds(10);
    const auto wait = static_cast<std::int32_t>(nextAttemptAt_ - GetTickCount());
    return backoffMs_ == 0 || wait <= 0 ? now : now + std::chrono::milliseconds(wait);
}

void PlcConnectionWiFi_NonBlocking::onConnect(int error)
{
    // A failed attempt may leave the socket unable to connect again; start the next one afresh.
    if (error == 0) {
        connectionStarted();
        connected_ = true;
        connectedAt_ = GetTickCount();
    } else {
        closeSocket();
        backOff();
    }
}

void PlcConnectionWiFi_NonBlocking::onClose()
{
    connected_ = false;
    closeSocket();
    ++closeCount_;
    // A peer that closes at once (or a gateway without its PLC) is not reconnected in a loop.
    if (GetTickCount() - connectedAt_ >= stableConnectionMs)
        backoffMs_ = 0;
    else
        backOff();
}

void PlcConnectionWiFi_NonBlocking::backOff()
{
    backoffMs_ = backoffMs_ == 0 ? firstBackoffMs : std::min(2 * backoffMs_, maxBackoffMs);
    nextAttemptAt_ = GetTickCount() + backoffMs_;
}

bool PlcConnectionWiFi_NonBlocking::attemptDue() const
{
    return backoffMs_ == 0 || static_cast<std::int32_t>(GetTickCount() - nextAttemptAt_) >= 0;
}

void PlcConnectionWiFi_NonBlocking::closeSocket()
{
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    created_ = false;
    attemptPending_ = false;
    dropReceived();
}

PlcConnectionWiFi_NonBlocking::Resolution
PlcConnectionWiFi_NonBlocking::resolveAddress(sockaddr_in& address)
{
    // Cut to 16 bits a bad port would name some other service.
    if (port_ < 1 || port_ > 65535)
        return Resolution::failed;
    address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port_));
    if (inet_pton(AF_INET, host_, &address.sin_addr) == 1)
        return Resolution::ready;
    if (haveResolved_ && GetTickCount() - resolvedAt_ < resolvedLifetimeMs) {
        address.sin_addr = resolved_.sin_addr;
        return Resolution::ready;
    }
    // A resolver that does not answer holds only its own thread, never this one.
    if (!lookup_) {
        lookup_ = HostLookup::start(host_);
        return lookup_ ? Resolution::pending : Resolution::failed;
    }
    in_addr found{};
    const HostLookup::State state = lookup_->state(found);
    if (state == HostLookup::State::pending)
        return Resolution::pending;
    lookup_.reset();
    const bool ok = state == HostLookup::State::resolved;
    if (ok) {
        resolved_.sin_addr = found;
        address.sin_addr = found;
        haveResolved_ = true;
        resolvedAt_ = GetTickCount();
    }
    return ok ? Resolution::ready : Resolution::failed;
}

void PlcConnectionWiFi_NonBlocking::startConnect()
{
    // A connect while one is under way would only be refused.
    if (attemptPending_)
        return;
    sockaddr_in address;
    switch (resolveAddress(address)) {
    case Resolution::pending: return;
    case Resolution::failed: backOff(); return;
    case Resolution::ready: break;
    }
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        onConnect(0);
        return;
    }
    switch (SocketError::fromErrno(errno)) {
    case SocketError::wouldBlock:
        connecting_ = true;
        attemptPending_ = true;
        break;
    case SocketError::alreadyConnected:
        onConnect(0);
        break;
    default:
        onConnect(errno);
        break;
    }
}

void PlcConnectionWiFi_NonBlocking::requestReset()
{
    if (connected_)
        resetOnNextRead();
}

int PlcConnectionWiFi_NonBlocking::readByte()
{
    return resetInstead() ? -1 : takeWaitingByte();
}

int PlcConnectionWiFi_NonBlocking::readBytes(std::uint8_t* out, int max)
{
    return resetInstead() ? 0 : takeWaitingBytes(out, max);
}

int PlcConnectionWiFi_NonBlocking::readSystemRegister(int index)
{
    return systemRegister(index, connected_, closeCount_);
}

bool PlcConnectionWiFi_NonBlocking::send(const void* bytes, int length)
{
    return sendWhole(fd_, bytes, length);
}

int PlcConnectionWiFi_NonBlocking::waitHandle() const
{
    return connected_ ? fd_ : -1;
}
