#pragma once
// A page in test run whose channel 0 is a real server talking Modbus/TCP to the libmodbus peer.
// Holding register a of the peer starts as (3a + 1) & 0xFFFF; each write the peer sees is kept.
#include "ModbusPeerProcess.h"
#include "PlcServerChannel.h"
#include "studio/document/TPanelPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

class PeerPage {
public:
    static int holdingAt(int a) { return (3 * a + 1) & 0xFFFF; }
    // The object's entry as the page file holds it: kind tag and record.
    static std::vector<std::uint8_t> entry(const TPanelObject& object);

    PeerPage();
    ~PeerPage();

    bool ready() const { return channel && channel->ready(); }
    IDatabaseServer* server() const;
    // Every object registers its variables, then polling starts; returns once the first poll
    // was answered.
    void startPolling();
    // One script cycle of channel 0 over every object.
    void cycle();
    // Runs cycles until condition holds (at most timeoutMs).
    bool cycleUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

    TPanelPage page{nullptr};
    ModbusPeerProcess peer;
    std::unique_ptr<PlcServerChannel> channel;
};

// Test suites on one shared peer page; each test's objects are deleted after it.
class PeerPageTest : public testing::Test {
protected:
    static void SetUpTestSuite() { shared = new PeerPage; }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }
    void TearDown() override;
    static PeerPage* shared;
};
