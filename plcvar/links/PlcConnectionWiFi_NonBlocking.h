#pragma once
// TCP client link on a non-blocking socket. The connect and close notifications of the socket are
// derived inside service, so they happen on the communication thread that owns the socket.
#include "plcvar/links/PlcConnectionBase.h"

#include <atomic>

struct sockaddr_in;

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

protected:
    int waitHandle() const override;

private:
    void deliverNotifications();
    void onConnect(int error);
    void onClose();
    void closeSocket();
    bool resolve(sockaddr_in& address);
    void startConnect();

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
    std::atomic<bool> reset_{false};
    bool connecting_ = false;
};
