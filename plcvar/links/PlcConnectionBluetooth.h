#pragma once
// RFCOMM client link. The connect blocks the communication thread until it completes or abort
// releases it.
#include "plcvar/links/PlcConnectionBase.h"

#include <atomic>
#include <cstdint>

class PlcConnectionBluetooth : public PlcConnectionBase {
public:
    // mac: "xx:xx:xx:xx:xx:xx", most significant byte first. useSpp is accepted and not used.
    PlcConnectionBluetooth(const char* mac, bool useSpp);
    ~PlcConnectionBluetooth() override;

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

    // Parses "%02x:%02x:%02x:%02x:%02x:%02x" into six bytes, least significant first.
    static bool parseAddress(const char* text, std::uint8_t (&address)[6]);

protected:
    int waitHandle() const override;

private:
    void connectSocket();
    // Waits until a non-blocking connect on fd completes (true) or fails or abort is called.
    bool waitConnected(int fd);
    int lookupChannel();
    void closeSocket();

    std::string text_;
    std::uint8_t address_[6] = {};
    bool addressValid_ = false;
    int fd_ = -1;
    std::atomic<bool> connected_{false};
    bool socketExists_ = false;
    std::atomic<bool> abort_{false};
    std::atomic<int> disconnections_{0};
};
