#pragma once
// A COMLI slave: I/O bits and registers, answering request-data, transfer-data and
// transfer-bit messages, with switches that make it misbehave for tests.
#include "../PlcSimProtocol.h"
#include "memory/PlcMemory.h"

#include <array>
#include <atomic>
#include <memory>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class ComliSlave : public PlcSimProtocol {
public:
    enum class Fault { WrongChecksum, WrongStamp, Silence };

    static constexpr int IO_BYTES = 2048;
    static constexpr int REGISTERS = 3072;

    // slaveAddress 1 to 247 answers that address only; 0 answers every address 1 to 247.
    // This slave keeps its own memory and serves one master at a time.
    explicit ComliSlave(int slaveAddress = 0);
    // A slave of the simulated PLC plc in a shared memory, serving several masters at once.
    ComliSlave(PlcMemory& memory, int plc, int slaveAddress);

    std::vector<std::uint8_t> receive(const std::uint8_t* data, std::size_t size) override;
    int answerDelay() const override { return delay.load(); }
    void connectionStarted() override;
    std::unique_ptr<PlcSimProtocol> newSession() override;
    // Per slave address: the last stamp and answer of one master, so that a repetition is
    // answered again without carrying out a transfer twice.
    using Repetitions = std::map<int, std::pair<char, std::vector<std::uint8_t>>>;
    // Answers every complete request at the front of pending (a master's bytes so far).
    std::vector<std::uint8_t> takeFrames(std::string& pending, Repetitions& repetitions);

    // count < 0: every answer from now on; 0: off; n: the next n answers.
    void setFault(Fault fault, int count);
    void setDelay(int milliseconds) { delay.store(milliseconds); }

    void setRegister(int index, std::uint16_t value);
    std::uint16_t registerValue(int index) const;
    void setIOByte(int index, std::uint8_t value);
    std::uint8_t ioByte(int index) const;
    bool ioBit(int bitAddress) const;

    // Every well-formed request frame received, in order, as raw bytes.
    std::vector<std::string> requests() const;
    std::size_t requestCount() const;
    // When each of those requests arrived.
    std::vector<std::chrono::steady_clock::time_point> requestTimes() const;

private:
    std::vector<std::uint8_t> answer(const std::string& frame, Repetitions& repetitions);
    std::vector<std::uint8_t> dataAnswer(const std::string& frame, int comliAddress, int size);
    std::vector<std::uint8_t> acknowledge(const std::string& frame, bool accepted);
    bool transfer(const std::string& frame, int comliAddress, int size);
    bool takeFault(Fault fault);
    std::vector<std::uint8_t> finish(std::string frame);

    PlcMemory::SpaceKey ioSpace() const { return {plc, PlcMemory::SpaceKind::ComliIO, 0}; }
    PlcMemory::SpaceKey registerSpace() const { return {plc, PlcMemory::SpaceKind::ComliRegisters, 0}; }

    const int slaveAddress;
    std::unique_ptr<PlcMemory> ownMemory;
    PlcMemory& memory;
    const int plc;
    const bool sessions;
    mutable std::mutex lock;
    std::string pending;
    std::vector<std::string> received;
    std::vector<std::chrono::steady_clock::time_point> receivedAt;
    Repetitions lastAnswer;  // of the one master this slave serves without sessions
    std::array<int, 3> faultCounts{};
    std::atomic<int> delay{0};
};
