#pragma once
// TCP client link on a non-blocking socket. The connect and close notifications of the socket are
// derived inside service, so they happen on the communication thread that owns the socket.
#include "plcvar/links/PlcConnectionBase.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <netinet/in.h>

class HostLookup;

class PlcConnectionWiFi_NonBlocking : public PlcConnectionBase {
public:
    // host: dotted IPv4 address or host name, cut to 255 characters.
    PlcConnectionWiFi_NonBlocking(const char* host, int port);
    ~PlcConnectionWiFi_NonBlocking() override;

    bool isConnected() override;
    void abort() override;
    void disconnect() override;
    std::string describe() override;
    std::string typeName() override;
    void service() override;
    void requestReset() override;
    int readByte() override;
    int readSystemRegister(int index) override;
    bool send(const void* bytes, int length) override;
    int readBytes(std::uint8_t* out, int max) override;
    int eventHandle() const override;
    short eventMask(bool answerAwaited) const override;
    Clock::time_point nextServiceTime() override;
    void serviceAfterWait(short revents) override;

protected:
    int waitHandle() const override;

private:
    // Host names are looked up off this thread and kept for a while.
    enum class Resolution { ready, pending, failed };

    // The connect and close notifications, from what was seen on the socket.
    void deliverNotifications();
    Resolution resolveAddress(sockaddr_in& address);
    // The next attempt waits; each failure in a row doubles the wait up to maxBackoffMs.
    void backOff();
    void onConnect(int error);
    void onClose();
    void closeSocket();
    void startConnect();
    bool attemptDue() const;

    char host_[256] = {};
    int port_ = 0;
    int fd_ = -1;
    // The socket object's own state; read from other threads, hence atomic.
    std::atomic<bool> connected_{false};
    bool created_ = false;
    std::atomic<int> closeCount_{0};
    // An attempt whose outcome the socket has not reported yet.
    bool attemptPending_ = false;
    std::atomic<bool> abort_{false};
    bool connecting_ = false;

    std::shared_ptr<HostLookup> lookup_;
    sockaddr_in resolved_{};
    bool haveResolved_ = false;
    std::uint32_t resolvedAt_ = 0;
    std::uint32_t backoffMs_ = 0;
    std::uint32_t nextAttemptAt_ = 0;
    std::uint32_t connectedAt_ = 0;

public:
    static constexpr std::uint32_t maxBackoffMs = 1000;
    static constexpr std::uint32_t firstBackoffMs = 20;
    // A resolved name is used this long before it is looked up again.
    static constexpr std::uint32_t resolvedLifetimeMs = 60000;
    // A connection that ends sooner than this does not reset the back-off.
    static constexpr std::uint32_t stableConnectionMs = 1000;
};
