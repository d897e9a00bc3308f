#pragma once
// A link whose received bytes come from the fuzzer. The input is cut into pieces, one per
// process turn: a length byte, then that many bytes. Length bytes from 0xF0 up are events
// instead: 0xFF lets the response time-outs run out, 0xFE drops the connection, 0xFD connects
// again. What the driver sends is kept, so a harness can check it stays sane.
#include "plcvar/links/PlcConnectionBase.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class DriverFuzzLink : public PlcConnectionBase {
public:
    enum class Event { none, data, timeout, drop, reconnect, end };

    DriverFuzzLink(const std::uint8_t* data, std::size_t size);

    // Takes the next piece of input into the receive queue, or reports its event.
    Event nextPiece();

    bool isConnected() override { return connected; }
    void abort() override {}
    void disconnect() override;
    std::string describe() override { return "fuzz"; }
    std::string typeName() override { return "WiFi"; }
    void service() override {}
    void requestReset() override { resetRequested = connected; }
    int readByte() override;
    int readSystemRegister(int index) override;
    bool send(const void* bytes, int length) override;
    int bytesWaiting() override;
    // Never blocks: the bytes of this turn are all there is.
    bool waitForBytes(int count, unsigned timeoutMs) override;

    std::size_t sentFrames() const { return sends; }

private:
    const std::uint8_t* input;
    std::size_t left;
    std::vector<std::uint8_t> queue;
    std::size_t queueHead = 0;
    bool connected = true;
    bool resetRequested = false;
    int disconnections = 0;
    std::size_t sends = 0;
};
