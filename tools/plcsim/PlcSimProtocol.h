#pragma once
// One simulated PLC protocol: turns the bytes a master sent into the bytes to answer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class PlcSimProtocol {
public:
    virtual ~PlcSimProtocol() = default;
    // Bytes that arrived from the master; returns the answer bytes, possibly none.
    virtual std::vector<std::uint8_t> receive(const std::uint8_t* data, std::size_t size) = 0;
    // Milliseconds to hold back the next answer (a slow PLC).
    virtual int answerDelay() const { return 0; }
    // Bytes per send when answers go out in pieces with short pauses (a slow line); 0 sends
    // each answer at once.
    virtual std::size_t answerPieceSize() const { return 0; }
    // A new master connected: forget any half-received frame.
    virtual void connectionStarted() {}
    // A protocol that serves several masters at once gives each connection a session of its
    // own (its half-received frame, its connection state). Without one (nullptr) this object
    // serves one master at a time, and a master that connects takes over from the previous.
    virtual std::unique_ptr<PlcSimProtocol> newSession() { return nullptr; }
    // True once the connection must be closed, as a PLC drops a master that broke the protocol.
    virtual bool closeRequested() const { return false; }
};
