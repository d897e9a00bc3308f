#pragma once
// Modbus RTU class 1 over a stream link (TCP or a Bluetooth serial port): the class 1 driver
// with RTU frames (unit, protocol data unit, CRC). Frames are told apart by their expected length
// and their CRC. Devices can be disabled, and silent devices lose their answered mark.
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusTCPClass1.h"

#include <array>
#include <atomic>
#include <cstdint>

class PlcProtocolDriverModbusRTUClass1 : public PlcProtocolDriverModbusTCPClass1 {
public:
    PlcProtocolDriverModbusRTUClass1(int slaveID, bool useWordSwap, bool use32bitReg);

    int readSystemRegister(int index) override;
    bool writeSystemRegister(int index, int value) override;
    std::string protocolName() override;
    // Accepted without effect: single registers are always written with function 16.
    bool setEnableFC06State(int state) override;
    bool setDisconnectOnRxTimeout(int state) override;

    // CRC-16/MODBUS: reflected polynomial 0xA001, initial value 0xFFFF, no final XOR.
    static std::uint16_t crc16(const std::uint8_t* bytes, int length);

    static constexpr int REG_DEVICES_ENABLED = 0xFC30;
    static constexpr int REG_DEVICES_ANSWERED = 0xFC40;

protected:
    bool useFunctionCode6() const override;
    bool deviceReady(int device) const override;
    int frameRequest(const std::uint8_t* pdu, int pduLength, int unit, std::uint8_t* frame) override;
    int answerHeaderSize() const override;
    int answerTrailerSize() const override;
    FrameCheck checkFrame(int frameLength) const override;
    bool unitAllowed(std::uint8_t function) const override;
    bool devicePollable(int device) const override;
    void pollAnswered(int unit) override;
    void responseTimeout(PlcConnectionBase* link) override;
    void answerOverflow(PlcConnectionBase* link) override;
    // A silent device's write says what the class has always said.
    std::string writeFailureText(Failure failure, const CommunicationAreaModbus& write) override;

private:
    // Sixteen devices per register: bit i of register n is device 16 × n + i.
    int deviceBits(int group, bool answeredToo) const;
    // Ends the outstanding request without an answer: its device is marked silent and, with
    // disconnect on time-out, the link is reset.
    void dropTransaction(PlcConnectionBase* link, Failure failure);

    std::atomic<std::uint8_t> disconnectOnTimeout{1};
    std::array<std::atomic<std::uint8_t>, 256> deviceEnabled;
    std::array<std::atomic<std::uint8_t>, 256> deviceAnswered = {};
};
