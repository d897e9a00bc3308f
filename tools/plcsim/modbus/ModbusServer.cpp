/*
 * Cuts a received byte stream into Modbus requests, runs each against the PLC memory and appends
 * the encoded answers to an output buffer. The server's own receive and a session's both end in
 * takeFrames, which finds frames by the TCP length field or the RTU check sum and hands the bare
 * PDU to answerPdu. That one checks unit, function and quantity in this order, then goes on to the
 * memory. Incomplete input stays in the buffer of its stream until more arrives, so buffer and
 * broken flag belong to one stream, while memory and options are shared.
 */
#include "modbus/ModbusServer.h"

#include <algorithm>

namespace {

using Kind = PlcMemory::SpaceKind;

constexpr std::uint8_t illegalFunction = 1;
constexpr std::uint8_t illegalAddress = 2;
constexpr std::uint8_t illegalValue = 3;
constexpr std::uint8_t gatewayTargetFailed = 0x0B;

// The result is an int from 0 to 65535, never negative: the bytes 0x12 0x34 give 0x1234.
int be16(const std::uint8_t* p) { return p[0] << 8 | p[1]; }

// The casts drop everything above bit 15, so a 32-bit value has to be split into words by the
// caller.
void put16(ModbusServer::Bytes& out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// Two bytes long, a size by which answerPdu tells a refused register write from a done one.
// Function 3 with code 2 gives 0x83 0x02.
ModbusServer::Bytes exception(std::uint8_t function, std::uint8_t code)
{
    return {std::uint8_t(function | 0x80), code};
}

// The length of an RTU request whose first bytes are known, 0 while it cannot be told yet, or
// -1 for a function whose length the frame does not say.
long rtuRequestLength(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    switch (data[1]) {
    case 1: case 2: case 3: case 4: case 5: case 6:
        return 8;
    case 15: case 16:
        // Seven bytes precede the data (unit, function, address, quantity, byte count) and two of
        // check sum follow. Writing two registers carries 4 data bytes, so the frame has 13;
        // before the seventh byte is in, the count cannot be read.
        return size < 7 ? 0 : 9 + long(data[6]);
    default:
        return -1;
    }
}

bool crcFits(const std::uint8_t* frame, std::size_t size)
{
    // The check sum travels low byte first, unlike the other 16-bit fields. The size test comes
    // first because size - 2 would wrap around for shorter input.
    return size >= 4 && ModbusServer::crc(frame, size - 2) == (frame[size - 2] | frame[size - 1] << 8);
}

// The length of the complete RTU request at the front of data, or 0 when there is none (yet).
// A function of unknown length ends where a check sum fits, as a slave finds the end of a
// frame by the pause after it.
std::size_t rtuFrameLength(const std::uint8_t* data, std::size_t size)
{
    const long length = rtuRequestLength(data, size);
    // A frame still arriving and one with a wrong check sum both give 0; takeFrames tells them
    // apart only by what follows.
    if (length > 0)
        return size >= std::size_t(length) && crcFits(data, std::size_t(length)) ? std::size_t(length) : 0;
    if (length == 0)
        return 0;
    // The check sum of the first k bytes, grown byte by byte, against the two bytes after them.
    std::uint16_t sum = 0xFFFF;
    // At the top of each pass sum covers bytes 0 to k - 1, so the comparison has to come before
    // the step. An RTU frame has at most 256 bytes, which also bounds the search.
    for (std::size_t k = 0; k + 2 <= size && k + 2 <= 256; ++k) {
        if (k >= 2 && sum == (data[k] | data[k + 1] << 8))
            return k + 2;
        sum = ModbusServer::crcStep(sum, data[k]);
    }
    return 0;
}

// Holds the partial frame and broken flag of one connection, so fragments from several masters
// never mix. It keeps a reference to the server, which must outlive it.
class ModbusSession : public PlcSimProtocol {
public:
    explicit ModbusSession(ModbusServer& server) : server(server) {}
    std::vector<std::uint8_t> receive(const std::uint8_t* data, std::size_t size) override
    {
        pending.insert(pending.end(), data, data + size);
        ModbusServer::Bytes out;
        server.takeFrames(pending, out, broken);
        return out;
    }
    bool closeRequested() const override { return broken; }

private:
    ModbusServer& server;
    ModbusServer::Bytes pending;
    bool broken = false;
};

}  // namespace

// The memory is kept by reference and must outlive the server. Inside the initializers the
// parameter hides the member of the same name, so the move takes from the argument.
ModbusServer::ModbusServer(PlcMemory& memory, Options options) : memory(memory), options(std::move(options)) {}

std::unique_ptr<PlcSimProtocol> ModbusServer::newSession()
{
    return std::make_unique<ModbusSession>(*this);
}

// Works on the server's own buffer and flag, so bytes given here never complete a frame begun in a
// session.
ModbusServer::Bytes ModbusServer::receive(const std::uint8_t* data, std::size_t size)
{
    pending.insert(pending.end(), data, data + size);
    Bytes out;
    takeFrames(pending, out, broken);
    return out;
}

// The bit-reversed form of the CRC: the lowest bit leaves first, and 0xA001 is the polynomial
// 0x8005 mirrored. A step from 0 with byte 1 gives 0xC0C1.
std::uint16_t ModbusServer::crcStep(std::uint16_t crc, std::uint8_t byte)
{
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        crc = (crc & 1) ? std::uint16_t((crc >> 1) ^ 0xA001) : std::uint16_t(crc >> 1);
    return crc;
}

std::uint16_t ModbusServer::crc(const std::uint8_t* data, std::size_t size)
{
    // The same start value as in rtuFrameLength, which grows the sum itself; the two must agree or
    // frames of unknown length are never found.
    std::uint16_t sum = 0xFFFF;
    for (std::size_t i = 0; i < size; ++i)
        sum = crcStep(sum, data[i]);
    return sum;
}

// Every pass removes at least one byte, returns or sets the broken flag, so the loop ends. Several
// requests received together are answered in their order.
void ModbusServer::takeFrames(Bytes& in, Bytes& out, bool& brokenStream)
{
    while (!in.empty() && !brokenStream) {
        if (options.framing == Framing::Tcp) {
            // The header is transaction, protocol, length (two bytes each) and the unit; nothing
            // can be decided before all seven are in.
            if (in.size() < 7)
                return;
            const int length = be16(&in[4]);
            // A length no Modbus frame has: the stream is out of step for good.
            if (length < 2 || length > 254) {
                // The limits are a unit with a function code, and a unit with the longest PDU of
                // 253 bytes. TCP framing has no mark to find the next frame by, so the flag stays
                // set and closeRequested reports it.
                brokenStream = true;
                return;
            }
            // The length counts from the unit byte on, so the six bytes before it are added. A
            // read request says 6, which makes a frame of 12 bytes with a PDU of 12 - 7 = 5.
            const std::size_t frame = 6 + std::size_t(length);
            if (in.size() < frame)
                return;
            // Another protocol on the port is ignored, frame by frame.
            if (be16(&in[2]) == 0) {
                const Bytes pdu = answerPdu(in[6], &in[7], frame - 7);
                if (!pdu.empty()) {
                    // The transaction number goes back unchanged, since the master pairs answers
                    // with requests by it. The length that follows counts the unit byte too, hence
                    // the + 1.
                    out.insert(out.end(), {in[0], in[1], 0, 0});
                    put16(out, std::uint32_t(pdu.size() + 1));
                    out.push_back(in[6]);
                    out.insert(out.end(), pdu.begin(), pdu.end());
                }
            }
            in.erase(in.begin(), in.begin() + std::ptrdiff_t(frame));
            continue;
        }
        const std::size_t n = rtuFrameLength(in.data(), in.size());
        if (n == 0) {
            // Nothing complete here yet; a complete frame further on means the bytes before it
            // were noise.
            std::size_t skip = 1;
            while (skip + 4 <= in.size() && rtuFrameLength(&in[skip], in.size() - skip) == 0)
                ++skip;
            // With no complete frame at any offset, the front may be one still arriving, so it is
            // kept while the buffer is shorter than the longest frame. From 256 bytes on it is
            // dropped except for the last three, which are too short to have been tried: of 256
            // bytes, 253 go. This keeps the buffer from growing on noise.
            if (skip + 4 > in.size() && in.size() < 256)
                return;
            in.erase(in.begin(), in.begin() + std::ptrdiff_t(std::min(skip, in.size())));
            continue;
        }
        const int unit = in[0];
        Bytes pdu;
        if (unit == 0) {
            // A broadcast goes to every unit and is answered by none.
            for (const int each : options.units)
                answerPdu(each, &in[1], n - 3);
        } else {
            // The PDU leaves out the unit byte in front and the two check sum bytes behind, so an
            // 8-byte read request passes 5.
            pdu = answerPdu(unit, &in[1], n - 3);
        }
        if (!pdu.empty()) {
            // Earlier answers may already be in out, and the check sum must cover this one alone,
            // from its unit byte on.
            const std::size_t start = out.size();
            out.push_back(std::uint8_t(unit));
            out.insert(out.end(), pdu.begin(), pdu.end());
            const std::uint16_t sum = crc(&out[start], out.size() - start);
            out.push_back(std::uint8_t(sum));
            out.push_back(std::uint8_t(sum >> 8));
        }
        in.erase(in.begin(), in.begin() + std::ptrdiff_t(n));
    }
}

bool ModbusServer::serves(int unit) const
{
    return memory.isLenient() || options.units.count(unit) != 0;
}

// An empty result means that nothing is sent. The unit is checked before the function, so over TCP
// an unserved unit gets 0x0B even for an unsupported function.
ModbusServer::Bytes ModbusServer::answerPdu(int unit, const std::uint8_t* pdu, std::size_t size)
{
    if (size < 1)
        return {};
    const std::uint8_t function = pdu[0];
    if (!serves(unit))
        return options.framing == Framing::Tcp ? exception(function, gatewayTargetFailed) : Bytes{};
    const bool class0 = function == 3 || function == 16;
    const bool class1 = function == 1 || function == 2 || function == 4 || function == 5 ||
                        function == 6 || function == 15;
    if (!class0 && !(class1 && options.class1))
        return exception(function, illegalFunction);
    // Each function served has two 16-bit fields after its code, and this test keeps the two reads
    // below inside the PDU.
    if (size < 5)
        return exception(function, illegalValue);
    const int address = be16(pdu + 1);
    // The quantity for reads and multiple writes, but the value itself for the single writes 5 and
    // 6.
    const int second = be16(pdu + 3);
    // Taken once for the request, so the range check and the transfer after it go through the same
    // access object.
    PlcMemory::Access access = memory.access();
    const PlcMemory::SpaceKey coils{options.plc, Kind::Coils, unit};
    switch (function) {
    case 1:
    case 2:
        // 2000 bits fill 250 bytes, which still fits the one-byte count that readBits sends.
        if (second < 1 || second > 2000)
            return exception(function, illegalValue);
        return readBits(access, {options.plc, function == 1 ? Kind::Coils : Kind::DiscreteInputs, unit},
                        address, second, function);
    case 3:
    case 4:
        return readRegisters(access, unit, function, address, second);
    case 5: {
        // A single coil write knows just these two values, on and off; others are refused rather
        // than taken as on.
        if (second != 0xFF00 && second != 0x0000)
            return exception(function, illegalValue);
        if (!access.covers(coils, address, 1))
            return exception(function, illegalAddress);
        access.set(coils, address, second ? 1 : 0);
        access.written(coils, address, 1);
        return Bytes(pdu, pdu + 5);
    }
    case 6: {
        // The value sits where a multiple write has its quantity, so it is passed as a list of
        // one. A done write is answered by echoing the request.
        const Bytes answer = writeRegisters(access, unit, function, address, pdu + 3, 1);
        return answer.size() == 2 ? answer : Bytes(pdu, pdu + 5);
    }
    case 15: {
        const int bytes = (second + 7) / 8;
        // The size has to be tested before pdu[5] is read. The byte count must match both the
        // quantity and the bytes present: 10 coils need a count of 2 and a PDU of 8 bytes.
        if (second < 1 || second > 1968 || size < 6 || pdu[5] != bytes || size != 6 + std::size_t(bytes))
            return exception(function, illegalValue);
        if (!access.covers(coils, address, second))
            return exception(function, illegalAddress);
        // Coils are packed lowest bit first: the tenth, i = 9, is bit 1 of pdu[7].
        for (int i = 0; i < second; ++i)
            access.set(coils, address + i, (pdu[6 + i / 8] >> (i % 8)) & 1);
        access.written(coils, address, second);
        return Bytes(pdu, pdu + 5);
    }
    default: {  // 16
        // 123 registers are 246 data bytes, a PDU of 252. The exact size test guarantees that
        // writeRegisters finds all the words it reads.
        if (second < 1 || second > 123 || size < 6 || pdu[5] != 2 * second || size != 6 + 2 * std::size_t(second))
            return exception(function, illegalValue);
        const Bytes answer = writeRegisters(access, unit, function, address, pdu + 6, second);
        return answer.size() == 2 ? answer : Bytes(pdu, pdu + 5);
    }
    }
}

ModbusServer::Bytes ModbusServer::readBits(PlcMemory::Access& access, const PlcMemory::SpaceKey& key,
                                           int first, int count, std::uint8_t function)
{
    if (!access.covers(key, first, count))
        return exception(function, illegalAddress);
    Bytes out{function, std::uint8_t((count + 7) / 8)};
    // The zero fill also settles the unused high bits of the last byte: 10 bits take 2 bytes, and
    // the upper six of the second stay 0.
    out.resize(2 + std::size_t(out[1]), 0);
    for (int i = 0; i < count; ++i)
        if (access.get(key, first + i))
            out[2 + std::size_t(i / 8)] |= std::uint8_t(1u << (i % 8));
    return out;
}

ModbusServer::Bytes ModbusServer::readRegisters(PlcMemory::Access& access, int unit, std::uint8_t function,
                                                int first, int count)
{
    // 125 registers are 250 bytes, the most whose count still fits with the PDU limit.
    if (count < 1 || count > 125)
        return exception(function, illegalValue);
    Bytes out{function, 0};
    // The first address alone picks the layout, so a read is checked wholly against one space.
    // Function 4 never comes here, whatever the option says.
    if (function == 3 && options.longRegisters && first < longRegisterLimit) {
        // Two words per register, the low half first.
        const PlcMemory::SpaceKey key{options.plc, Kind::LongRegisters, unit};
        if (count % 2 != 0)
            return exception(function, illegalValue);
        if (!access.covers(key, first, count / 2))
            return exception(function, illegalAddress);
        // Addresses advance by one per pair of words: a read of 4 words at 10 returns registers 10
        // and 11. A value of 0x12345678 goes out as 56 78 12 34.
        for (int i = 0; i < count / 2; ++i) {
            const std::uint32_t value = access.get(key, first + i);
            put16(out, value & 0xFFFF);
            put16(out, value >> 16);
        }
    } else {
        const PlcMemory::SpaceKey key{options.plc, function == 3 ? Kind::HoldingRegisters : Kind::InputRegisters, unit};
        if (!access.covers(key, first, count))
            return exception(function, illegalAddress);
        for (int i = 0; i < count; ++i)
            put16(out, access.get(key, first + i));
    }
    // Filled in last, when the data is complete; the two bytes not counted are the function and
    // this count.
    out[1] = std::uint8_t(out.size() - 2);
    return out;
}

// An exception PDU, or {} when written.
ModbusServer::Bytes ModbusServer::writeRegisters(PlcMemory::Access& access, int unit, std::uint8_t function,
                                                 int first, const std::uint8_t* values, int count)
{
    if (options.longRegisters && first < longRegisterLimit) {
        // One word sets a whole register; each pair of words sets one, in the order read.
        const PlcMemory::SpaceKey key{options.plc, Kind::LongRegisters, unit};
        // A count of 1 is the exception to pairing: it sets the low half and clears the high one.
        // A count of 4 sets two registers.
        const int registers = count == 1 ? 1 : count / 2;
        if (count != 1 && count % 2 != 0)
            return exception(function, illegalValue);
        // The whole range is checked before the first set, so a refused write changes nothing.
        if (!access.covers(key, first, registers))
            return exception(function, illegalAddress);
        for (int i = 0; i < registers; ++i) {
            std::uint32_t value = std::uint32_t(be16(values + 4 * i));
            if (count != 1)
                value |= std::uint32_t(be16(values + 4 * i + 2)) << 16;
            access.set(key, first + i, value);
        }
        // Counted in registers, not in the words of the request.
        access.written(key, first, registers);
        return {};
    }
    const PlcMemory::SpaceKey key{options.plc, Kind::HoldingRegisters, unit};
    if (!access.covers(key, first, count))
        return exception(function, illegalAddress);
    for (int i = 0; i < count; ++i)
        access.set(key, first + i, std::uint32_t(be16(values + 2 * i)));
    access.written(key, first, count);
    return {};
}
