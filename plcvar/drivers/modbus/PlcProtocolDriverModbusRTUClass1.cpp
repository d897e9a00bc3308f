/*
 * Turns the class 1 driver's requests and answers into RTU frames and keeps two marks for each
 * unit, enabled and answered. The inherited receive loop takes the header and trailer sizes from
 * here to find a frame's end, then lets checkFrame compare the CRC and the unit. A good poll
 * answer raises the answered mark through pollAnswered, and dropTransaction clears it after a
 * time-out or an overflow. deviceReady needs both marks before cached values count, while
 * devicePollable looks at the enabled mark alone. System registers show the marks sixteen units at
 * a time and let the enabled ones be written.
 */
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusRTUClass1.h"

#include "plcvar/links/PlcConnectionBase.h"

#include <cstring>

PlcProtocolDriverModbusRTUClass1::PlcProtocolDriverModbusRTUClass1(int slaveID, bool useWordSwap,
                                                                   bool use32bitReg)
    : PlcProtocolDriverModbusTCPClass1(slaveID, useWordSwap, use32bitReg) {
    // The enabled array has no initial values in the class, so they are set here, unit 0 included.
    // The answered marks start at 0: no device is ready before its first good poll answer.
    for (auto& enabled : deviceEnabled)
        enabled.store(1);
}

// Works low bit first. Starting from 0xFFFF, a set low bit gives 0x7FFF ^ 0xA001 = 0xDFFE after
// one step. A length of 0 returns 0xFFFF.
std::uint16_t PlcProtocolDriverModbusRTUClass1::crc16(const std::uint8_t* bytes, int length) {
    std::uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

std::string PlcProtocolDriverModbusRTUClass1::protocolName() { return "Modbus RTU Class 1"; }

bool PlcProtocolDriverModbusRTUClass1::setEnableFC06State(int) { return true; }

bool PlcProtocolDriverModbusRTUClass1::useFunctionCode6() const { return false; }

bool PlcProtocolDriverModbusRTUClass1::setDisconnectOnRxTimeout(int state) {
    disconnectOnTimeout.store(state != 0);
    return true;
}

// The range test guards the array index: a device outside 1 to 255 maps to the driver's own unit,
// which the constructor takes as given.
bool PlcProtocolDriverModbusRTUClass1::deviceReady(int device) const {
    const int mapped = unitFor(device);
    return mapped >= 0 && mapped <= 255 && deviceEnabled[mapped].load() &&
           deviceAnswered[mapped].load();
}

// The answered mark is left out on purpose: if a silent device were skipped, no answer could ever
// raise its mark again.
bool PlcProtocolDriverModbusRTUClass1::devicePollable(int device) const {
    const int mapped = unitFor(device);
    return mapped >= 0 && mapped <= 255 && deviceEnabled[mapped].load();
}

void PlcProtocolDriverModbusRTUClass1::pollAnswered(int unit) {
    if (unit >= 0 && unit <= 255)
        deviceAnswered[unit].store(1);
}

// Bit 3 of group 2 is device 35. The callers keep group within 0 to 15, so the index stays below
// 256.
int PlcProtocolDriverModbusRTUClass1::deviceBits(int group, bool answeredToo) const {
    int bits = 0;
    for (int i = 0; i < 16; ++i) {
        const int device = 16 * group + i;
        if (deviceEnabled[device].load() && (!answeredToo || deviceAnswered[device].load()))
            bits |= 1 << i;
    }
    return bits;
}

int PlcProtocolDriverModbusRTUClass1::readSystemRegister(int index) {
    if (index == REG_DRIVER_STATE) {
        // One enabled device that answers is enough to report the driver as running; unit 0 is not
        // counted.
        for (int device = 1; device <= 255; ++device)
            if (deviceEnabled[device].load() && deviceAnswered[device].load())
                return 1;
        return 0;
    }
    if (index >= REG_DEVICES_ENABLED && index < REG_DEVICES_ENABLED + 16)
        return deviceBits(index - REG_DEVICES_ENABLED, false);
    if (index >= REG_DEVICES_ANSWERED && index < REG_DEVICES_ANSWERED + 16)
        return deviceBits(index - REG_DEVICES_ANSWERED, true);
    return PlcProtocolDriverModbusTCPClass1::readSystemRegister(index);
}

bool PlcProtocolDriverModbusRTUClass1::writeSystemRegister(int index, int value) {
    if (index >= REG_DEVICES_ENABLED && index < REG_DEVICES_ENABLED + 16) {
        const int group = index - REG_DEVICES_ENABLED;
        // One write replaces all sixteen marks: the value 5 in group 0 leaves devices 0 and 2
        // enabled and disables the other fourteen. Higher bits of the value are ignored.
        for (int i = 0; i < 16; ++i)
            deviceEnabled[16 * group + i].store((value >> i) & 1);
        return true;
    }
    if (index >= REG_DEVICES_ANSWERED && index < REG_DEVICES_ANSWERED + 16)
        return false;
    return PlcProtocolDriverModbusTCPClass1::writeSystemRegister(index, value);
}

// The CRC covers the unit byte and the protocol data unit and goes out low byte first. A 5 byte
// unit of data makes an 8 byte frame, so the buffer needs pduLength + 3 bytes.
int PlcProtocolDriverModbusRTUClass1::frameRequest(const std::uint8_t* pdu, int pduLength, int unit,
                                                   std::uint8_t* frame) {
    frame[0] = static_cast<std::uint8_t>(unit);
    std::memcpy(frame + 1, pdu, static_cast<std::size_t>(pduLength));
    const std::uint16_t crc = crc16(frame, pduLength + 1);
    frame[pduLength + 1] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[pduLength + 2] = static_cast<std::uint8_t>(crc >> 8);
    return pduLength + 3;
}

int PlcProtocolDriverModbusRTUClass1::answerHeaderSize() const { return 1; }

int PlcProtocolDriverModbusRTUClass1::answerTrailerSize() const { return 2; }

// Expects frameLength bytes to be in the buffer already, which testAnswer checks before it calls.
// The CRC is compared before the unit, since a unit byte from a damaged frame says nothing.
PlcProtocolDriverModbusTCP::FrameCheck PlcProtocolDriverModbusRTUClass1::checkFrame(
    int frameLength) const {
    const std::uint16_t crc = crc16(receiveBuffer, frameLength - 2);
    const std::uint16_t carried = static_cast<std::uint16_t>(receiveBuffer[frameLength - 2] |
                                                             (receiveBuffer[frameLength - 1] << 8));
    // A damaged frame cannot be skipped reliably: keep collecting until the time-out.
    if (crc != carried)
        return FrameCheck::incomplete;
    return receiveBuffer[0] == sentUnit ? FrameCheck::accepted : FrameCheck::foreign;
}

bool PlcProtocolDriverModbusRTUClass1::unitAllowed(std::uint8_t function) const {
    // Function 16 tests the driver's own unit, even when the record addresses another device.
    if (function == 16) {
        const int own = unit.load();
        return own >= 1 && own <= 247;
    }
    return PlcProtocolDriverModbusTCPClass1::unitAllowed(function);
}

void PlcProtocolDriverModbusRTUClass1::responseTimeout(PlcConnectionBase* link) {
    // Every time-out leaves the text, a poll's too; a write's own text follows when it is current.
    setLastWriteError("Modbus response timeout");
    dropTransaction(link, timeoutFailure());
}

void PlcProtocolDriverModbusRTUClass1::answerOverflow(PlcConnectionBase* link) {
    dropTransaction(link, Failure::unreadable);
}

std::string PlcProtocolDriverModbusRTUClass1::writeFailureText(Failure failure,
                                                               const CommunicationAreaModbus& write) {
    if (failure == Failure::noAnswer)
        return "Modbus response timeout";
    return PlcProtocolDriverModbusTCPClass1::writeFailureText(failure, write);
}

void PlcProtocolDriverModbusRTUClass1::dropTransaction(PlcConnectionBase* link, Failure failure) {
    const int index = currentTransaction.load();
    const int device = requests[index].device;
    const int mapped = currentUnit();
    countFailedTransaction();
    if (mapped >= 0 && mapped <= 255)
        deviceAnswered[mapped].store(0);
    // A silent device's values are stale: they count again only after its next good answer.
    clearDeviceValidity(device);
    // Both numbers are cleared: a record may name device 0 while its answered mark sits under the
    // driver's own unit.
    clearDeviceValidity(mapped);
    endTransaction(failure);
    discardInput(link, discardLimit);
    // Without this setting the link stays up, other devices keep their values and polling goes on
    // with the next plan entry.
    if (disconnectOnTimeout.load()) {
        driverState.store(0);
        invalidateAll();
        requestLinkReset(link);
        restartPlan();
    }
}
