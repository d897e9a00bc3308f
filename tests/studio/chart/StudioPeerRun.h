#pragma once
// A page in test run against a third-party Modbus server: starts the libmodbus (or pymodbus)
// peer, registers the built server module for the user, creates a DatabaseServer through the
// component system for channel 0 and connects it as the test run does. The test then lets the
// page's objects register and runs script cycles. The destructor stops everything.
#include "ModbusPeerProcess.h"

#include "plcvar/interface/IDatabaseServer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPanelPage;

class StudioPeerRun {
public:
    StudioPeerRun(TPanelPage& page, int protocol, const std::vector<std::string>& peerCommand);
    // A peer the test started itself, listening on the port.
    StudioPeerRun(TPanelPage& page, int protocol, int port);
    ~StudioPeerRun();
    StudioPeerRun(const StudioPeerRun&) = delete;
    StudioPeerRun& operator=(const StudioPeerRun&) = delete;

    // The libmodbus server with extra arguments.
    static std::vector<std::string> libmodbus(std::vector<std::string> arguments = {});

    // Empty when the channel is ready; otherwise what went wrong.
    const std::string& failure() const { return failure_; }
    IDatabaseServer* server() const { return server_; }
    ModbusPeerProcess& peer() { return *peer_; }

    // Every object registers its variables with channel 0, then polling starts.
    void registerObjects();
    // One script cycle of the page for every channel, as the run cycle makes it.
    void cycle();
    // Cycles every 20 ms, handling events, until the condition holds (false after timeoutMs).
    bool cycleUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

private:
    void connect(int protocol, int port);

    TPanelPage& page_;
    std::unique_ptr<ModbusPeerProcess> peer_;
    IDatabaseServer* server_ = nullptr;
    HWND window_ = nullptr;
    std::atomic<bool> noticed_{false};
    bool initialised_ = false;
    std::string failure_;
};
