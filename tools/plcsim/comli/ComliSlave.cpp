#include "ComliSlave.h"

namespace {

constexpr char STX = 0x02;
constexpr char ETX = 0x03;
constexpr char ACK = 0x06;
constexpr char NAK = 0x15;

// Returns -1 at the first character that is not 0-9 or A-F, so lower case is refused too. "1F"
// gives 1 * 16 + 15 = 31. The caller makes sure that the text is long enough.
int hexValue(const std::string& text, std::size_t position, std::size_t digits)
{
    int value = 0;
    for (std::size_t i = position; i < position + digits; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// Mirrors the 16 bits: 0x1234 becomes 0x2C48. Doing it twice gives the value back, so reading and
// writing registers share this function.
std::uint16_t reversed(std::uint16_t value)
{
    std::uint16_t result = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (value & (1u << bit))
            result |= static_cast<std::uint16_t>(1u << (15 - bit));
    return result;
}

// XOR of the bytes from index 1 up to, but not including, end: STX is left out and ETX is counted.
char checksum(const std::string& frame, std::size_t end)
{
    char sum = 0;
    for (std::size_t i = 1; i < end; ++i)
        sum = static_cast<char>(sum ^ frame[i]);
    return sum;
}

// Length of the frame whose first 11 bytes are known, or 0 for a type a master does not send.
std::size_t requestLength(const std::string& header)
{
    switch (header[4]) {
    case '0': {
        // 11 header bytes, the data, ETX and the checksum: size "04" makes 11 + 4 + 2 = 17.
        const int size = hexValue(header, 9, 2);
        return size < 0 ? 0 : 13 + static_cast<std::size_t>(size);
    }
    case '2': return 13;
    case '3': return 14;
    default: return 0;
    }
}

// One master's connection to a slave that serves several at once.
class ComliSession : public PlcSimProtocol {
public:
    explicit ComliSession(ComliSlave& slave) : slave(slave) {}
    std::vector<std::uint8_t> receive(const std::uint8_t* data, std::size_t size) override
    {
        pending.append(reinterpret_cast<const char*>(data), size);
        return slave.takeFrames(pending, repetitions);
    }
    int answerDelay() const override { return slave.answerDelay(); }

private:
    ComliSlave& slave;
    std::string pending;
    ComliSlave::Repetitions repetitions;
};

} // namespace

ComliSlave::ComliSlave(int slaveAddress)
    : slaveAddress(slaveAddress), ownMemory(std::make_unique<PlcMemory>(true)), memory(*ownMemory), plc(0),
      sessions(false)
{
}

ComliSlave::ComliSlave(PlcMemory& memory, int plc, int slaveAddress)
    : slaveAddress(slaveAddress), memory(memory), plc(plc), sessions(true)
{
}

std::unique_ptr<PlcSimProtocol> ComliSlave::newSession()
{
    return sessions ? std::make_unique<ComliSession>(*this) : nullptr;
}

// lastAnswer stays, so a request repeated over a new connection is still known as a repetition.
void ComliSlave::connectionStarted()
{
    std::lock_guard<std::mutex> guard(lock);
    pending.clear();
}

std::vector<std::uint8_t> ComliSlave::receive(const std::uint8_t* data, std::size_t size)
{
    std::string frames;
    {
        std::lock_guard<std::mutex> guard(lock);
        pending.append(reinterpret_cast<const char*>(data), size);
        frames.swap(pending);
    }
    std::vector<std::uint8_t> out = takeFrames(frames, lastAnswer);
    std::lock_guard<std::mutex> guard(lock);
    pending = frames + pending;
    return out;
}

std::vector<std::uint8_t> ComliSlave::takeFrames(std::string& in, Repetitions& repetitions)
{
    std::vector<std::uint8_t> out;
    std::string frame;
    for (const char c : in) {
        // Data bytes are binary: STX starts a frame only between frames.
        if (frame.empty() && c != STX)
            continue;
        frame.push_back(c);
        if (frame.size() < 11)
            continue;
        const std::size_t length = requestLength(frame);
        if (length == 0) {
            frame.clear();
            continue;
        }
        if (frame.size() < length)
            continue;
        const std::vector<std::uint8_t> reply = answer(frame, repetitions);
        out.insert(out.end(), reply.begin(), reply.end());
        frame.clear();
    }
    in = frame;
    return out;
}

std::vector<std::uint8_t> ComliSlave::answer(const std::string& frame, Repetitions& repetitions)
{
    std::lock_guard<std::mutex> guard(lock);
    const std::size_t end = frame.size() - 1;
    if (frame[end - 1] != ETX || frame[end] != checksum(frame, end))
        return {};
    const int address = hexValue(frame, 1, 2);
    if (address < 1 || address > 247 || (slaveAddress != 0 && address != slaveAddress))
        return {};
    received.push_back(frame);
    receivedAt.push_back(std::chrono::steady_clock::now());
    if (takeFault(Fault::Silence))
        return {};

    const char stamp = frame[3];
    auto previous = repetitions.find(address);
    std::vector<std::uint8_t> reply;
    if (stamp != '0' && previous != repetitions.end() && previous->second.first == stamp) {
        reply = previous->second.second;
    } else {
        const int comliAddress = hexValue(frame, 5, 4);
        const int size = hexValue(frame, 9, 2);
        if (frame[4] == '2')
            reply = dataAnswer(frame, comliAddress, size);
        else
            reply = acknowledge(frame, transfer(frame, comliAddress, size));
        repetitions[address] = {stamp, reply};
    }
    // Faults spoil this copy only, so a repetition can get a good answer.
    if (takeFault(Fault::WrongStamp)) {
        reply[3] = '7';
        reply.back() = static_cast<std::uint8_t>(checksum(std::string(reply.begin(), reply.end()),
                                                          reply.size() - 1));
    }
    if (takeFault(Fault::WrongChecksum))
        reply.back() ^= 0xFF;
    return reply;
}

std::vector<std::uint8_t> ComliSlave::dataAnswer(const std::string& frame, int comliAddress, int size)
{
    std::string out = frame.substr(0, 11);
    out[4] = '0';
    PlcMemory::Access access = memory.access();
    if (comliAddress < 0x4000) {
        const int first = comliAddress / 8;
        if (comliAddress % 8 != 0 || first + size > IO_BYTES)
            return acknowledge(frame, false);
        for (int i = 0; i < size; ++i)
            out.push_back(static_cast<char>(access.get(ioSpace(), first + i)));
    } else {
        const int first = comliAddress / 16 - 1024;
        if (comliAddress % 16 != 0 || size % 2 != 0 || first + size / 2 > REGISTERS)
            return acknowledge(frame, false);
        for (int i = 0; i < size / 2; ++i) {
            const std::uint16_t wire = reversed(static_cast<std::uint16_t>(access.get(registerSpace(), first + i)));
            out.push_back(static_cast<char>(wire & 0xFF));
            out.push_back(static_cast<char>(wire >> 8));
        }
    }
    return finish(out);
}

bool ComliSlave::transfer(const std::string& frame, int comliAddress, int size)
{
    PlcMemory::Access access = memory.access();
    if (frame[4] == '3') {
        if (comliAddress >= IO_BYTES * 8 || (frame[11] != '0' && frame[11] != '1'))
            return false;
        const auto mask = static_cast<std::uint8_t>(1u << (comliAddress & 7));
        const std::uint32_t byte = access.get(ioSpace(), comliAddress >> 3);
        access.set(ioSpace(), comliAddress >> 3, frame[11] == '1' ? (byte | mask) : (byte & ~mask));
        access.written(ioSpace(), comliAddress >> 3, 1);
        return true;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(frame.data()) + 11;
    if (comliAddress < 0x4000) {
        const int first = comliAddress / 8;
        if (comliAddress % 8 != 0 || first + size > IO_BYTES)
            return false;
        for (int i = 0; i < size; ++i)
            access.set(ioSpace(), first + i, data[i]);
        access.written(ioSpace(), first, size);
        return true;
    }
    const int first = comliAddress / 16 - 1024;
    if (comliAddress % 16 != 0 || size % 2 != 0 || first + size / 2 > REGISTERS)
        return false;
    for (int i = 0; i < size / 2; ++i)
        access.set(registerSpace(), first + i, reversed(static_cast<std::uint16_t>(data[2 * i] | data[2 * i + 1] << 8)));
    access.written(registerSpace(), first, size / 2);
    return true;
}

std::vector<std::uint8_t> ComliSlave::acknowledge(const std::string& frame, bool accepted)
{
    std::string out = frame.substr(0, 4);
    out.push_back('1');
    out.push_back(accepted ? ACK : NAK);
    return finish(out);
}

std::vector<std::uint8_t> ComliSlave::finish(std::string frame)
{
    frame.push_back(ETX);
    // The sum is worked out before the push, so it covers ETX but not itself.
    frame.push_back(checksum(frame, frame.size()));
    return std::vector<std::uint8_t>(frame.begin(), frame.end());
}

// A negative count is left as it is and so does not run out; a positive one falls by one with each
// use.
bool ComliSlave::takeFault(Fault fault)
{
    int& count = faultCounts[static_cast<std::size_t>(fault)];
    if (count == 0)
        return false;
    if (count > 0)
        --count;
    return true;
}

void ComliSlave::setFault(Fault fault, int count)
{
    std::lock_guard<std::mutex> guard(lock);
    faultCounts[static_cast<std::size_t>(fault)] = count;
}

void ComliSlave::setRegister(int index, std::uint16_t value)
{
    memory.access().set(registerSpace(), index, value);
}

std::uint16_t ComliSlave::registerValue(int index) const
{
    return static_cast<std::uint16_t>(memory.access().get(registerSpace(), index));
}

void ComliSlave::setIOByte(int index, std::uint8_t value)
{
    memory.access().set(ioSpace(), index, value);
}

std::uint8_t ComliSlave::ioByte(int index) const
{
    return static_cast<std::uint8_t>(memory.access().get(ioSpace(), index));
}

// Bit address 10 is bit 2 of byte 1: 10 >> 3 is 1 and 10 & 7 is 2. ioByte() takes the lock, so it
// must not be held here.
bool ComliSlave::ioBit(int bitAddress) const
{
    return (ioByte(bitAddress >> 3) >> (bitAddress & 7)) & 1;
}

std::vector<std::string> ComliSlave::requests() const
{
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

std::size_t ComliSlave::requestCount() const
{
    std::lock_guard<std::mutex> guard(lock);
    return received.size();
}

std::vector<std::chrono::steady_clock::time_point> ComliSlave::requestTimes() const
{
    std::lock_guard<std::mutex> guard(lock);
    return receivedAt;
}
