/*
 * Answers S7 communication from the simulated PLC memory. Received bytes collect in a pending
 * buffer, whole frames are cut from it, and each is answered according to the stage of its
 * connection: 0 waits for the connection request, 1 for the setup job that fixes the PDU size, and
 * 2 serves reads and writes. Each item of a read or write is resolved to a range of memory cells
 * before any cell is touched. A malformed frame marks the connection for closing, while an item
 * that cannot be served only gets an error code of its own.
 */
#include "s7/S7Server.h"

namespace {

using Kind = PlcMemory::SpaceKind;
using Bytes = S7Server::Bytes;

constexpr std::uint8_t cotpConnectionRequest = 0xE0;
constexpr std::uint8_t cotpConnectionConfirm = 0xD0;
constexpr std::uint8_t cotpDisconnectRequest = 0x80;
constexpr std::uint8_t cotpData = 0xF0;
// Equal to cotpData but of another layer: this one is compared with the first parameter byte, the
// other with byte 5 of the frame.
constexpr std::uint8_t functionSetup = 0xF0;
constexpr std::uint8_t functionRead = 0x04;
constexpr std::uint8_t functionWrite = 0x05;
constexpr std::size_t s7Start = 7;       // after TPKT and the COTP data header
// The 7 bytes before the S7 part plus the 10 byte header of a job.
constexpr std::size_t parameterStart = 17;
constexpr std::size_t itemSize = 12;
// The largest frame a partner may send: TPKT and COTP around a PDU of at most 960 bytes.
constexpr std::size_t largestFrame = 7 + 960;

// Does no bounds check: the caller must know that at + 1 lies inside the buffer. Bytes 0x01 0xF4
// give 500.
int be16(const Bytes& b, std::size_t at) { return b[at] << 8 | b[at + 1]; }

void put16(Bytes& out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

// TPKT, COTP data and the S7 header of an acknowledgement with data, around params and data.
Bytes ackData(const Bytes& request, std::uint8_t errorClass, std::uint8_t errorCode, const Bytes& params,
              const Bytes& data)
{
    // Bytes 2 and 3 are filled in at the end, when the total length is known. Bytes 11 and 12 of
    // the request are its reference, returned so that the partner can match the answer to its job.
    Bytes out{0x03, 0x00, 0, 0, 0x02, cotpData, 0x80, 0x32, 0x03, 0x00, 0x00,
              request[11], request[12]};
    put16(out, std::uint32_t(params.size()));
    put16(out, std::uint32_t(data.size()));
    out.push_back(errorClass);
    out.push_back(errorCode);
    out.insert(out.end(), params.begin(), params.end());
    out.insert(out.end(), data.begin(), data.end());
    out[2] = std::uint8_t(out.size() >> 8);
    out[3] = std::uint8_t(out.size());
    return out;
}

// Where one request item points in the memory, or why it cannot be served.
struct Target {
    std::uint8_t code = S7Server::itemSuccess;
    PlcMemory::SpaceKey key;
    int first = 0;       // first cell (byte, or counter or timer)
    int cells = 0;
    int bit = -1;        // 0 to 7 for a single bit
    int bytes = 0;       // data bytes on the wire
    std::uint8_t transport = 0x04;  // of the answer's data: 0x03 bits, 0x04 bits, 0x07 and 0x09 bytes
};

// Bytes for each element of a request item; 0 marks a transport code that is not served.
int elementSize(std::uint8_t transport)
{
    switch (transport) {
    case 0x01: case 0x02: case 0x03: return 1;
    case 0x04: case 0x05: case 0x1C: case 0x1D: return 2;
    case 0x06: case 0x07: case 0x08: return 4;
    default: return 0;
    }
}

Target resolve(PlcMemory::Access& memory, int plc, const std::uint8_t* item)
{
    Target t;
    // Only the S7ANY form of an item is served: type 0x12, 10 more bytes, syntax 0x10.
    if (item[0] != 0x12 || item[1] != 0x0A || item[2] != 0x10) {
        t.code = S7Server::itemTypeNotSupported;
        return t;
    }
    const std::uint8_t transport = item[3];
    const int count = item[4] << 8 | item[5];
    const int db = item[6] << 8 | item[7];
    const std::uint8_t area = item[8];
    const int address = item[9] << 16 | item[10] << 8 | item[11];
    const bool counterOrTimer = area == 0x1C || area == 0x1D;
    switch (area) {
    case 0x84: t.key = {plc, Kind::Datablock, db}; break;
    case 0x81: t.key = {plc, Kind::Inputs, 0}; break;
    case 0x82: t.key = {plc, Kind::Outputs, 0}; break;
    case 0x83: t.key = {plc, Kind::Marks, 0}; break;
    case 0x1C: t.key = {plc, Kind::Counters, 0}; break;
    case 0x1D: t.key = {plc, Kind::Timers, 0}; break;
    default: t.code = S7Server::itemObjectMissing; return t;
    }
    const int size = elementSize(transport);
    // Counters and timers need a transport code of their own, and those codes are refused for the
    // other areas.
    if (size == 0 || counterOrTimer != (transport == 0x1C || transport == 0x1D)) {
        t.code = S7Server::itemTypeNotSupported;
        return t;
    }
    // A bit item names exactly one bit, and other memory items must start on a byte boundary:
    // address 83 is refused for a word but accepted for a bit.
    if (count < 1 || (transport == 0x01 && count != 1) || (!counterOrTimer && transport != 0x01 && (address & 7))) {
        t.code = S7Server::itemAddressOutOfRange;
        return t;
    }
    // The address is the plain number of the counter or timer. A cell here is two bytes on the
    // wire, so three timers make 3 cells but 6 bytes.
    if (counterOrTimer) {
        t.first = address;
        t.cells = count;
        t.transport = 0x09;
    } else {
        // The address counts bits: 83 is byte 10, bit 3. Cells are bytes in these areas, so four
        // words take 8 cells.
        t.first = address >> 3;
        t.cells = count * size;
        if (transport == 0x01) {
            t.bit = address & 7;
            t.transport = 0x03;
        } else if (transport == 0x08) {
            // Answers to transport 0x08 give their length in bytes, which lengthField derives from
            // this code.
            t.transport = 0x07;
        }
    }
    t.bytes = count * size;
    // Datablock 0 is refused without asking the memory. For the others, a datablock that does not
    // exist is told apart from one that is too short.
    if (area == 0x84 && db == 0)
        t.code = S7Server::itemObjectMissing;
    else if (!memory.covers(t.key, t.first, t.cells))
        t.code = area == 0x84 && !memory.exists(t.key) ? S7Server::itemObjectMissing
                                                        : S7Server::itemAddressOutOfRange;
    return t;
}

// The length field of a data item: in bits for 0x03 and 0x04, else in bytes.
int lengthField(const Target& t) { return t.transport == 0x03 ? 1 : t.transport == 0x04 ? 8 * t.bytes : t.bytes; }

// Holds what belongs to one partner: the stage, the PDU size and a frame still incomplete. Memory
// and options are shared through the server, which must outlive the session.
class S7Session : public PlcSimProtocol {
public:
    explicit S7Session(S7Server& server) : server(server) {}
    std::vector<std::uint8_t> receive(const std::uint8_t* data, std::size_t size) override
    {
        pending.insert(pending.end(), data, data + size);
        Bytes out;
        server.takeFrames(state, pending, out);
        return out;
    }
    bool closeRequested() const override { return state.close; }

private:
    S7Server& server;
    S7Server::Connection state;
    Bytes pending;
};

}  // namespace

S7Server::S7Server(PlcMemory& memory, Options options) : memory(memory), options(std::move(options)) {}

std::unique_ptr<PlcSimProtocol> S7Server::newSession()
{
    return std::make_unique<S7Session>(*this);
}

// The same path as in a session, but with the connection state and buffer of the server object
// itself.
Bytes S7Server::receive(const std::uint8_t* data, std::size_t size)
{
    pending.insert(pending.end(), data, data + size);
    Bytes out;
    takeFrames(connection, pending, out);
    return out;
}

void S7Server::takeFrames(Connection& state, Bytes& in, Bytes& out)
{
    // Four bytes are needed to read the length. The loop answers several frames that arrive
    // together, in order, and stops once the connection is to close.
    while (!state.close && in.size() >= 4) {
        const std::size_t length = std::size_t(be16(in, 2));
        // A wrong length leaves no way to find the next frame, so the connection ends. The minimum
        // of 7 also guarantees the bytes that answerFrame reads first.
        if (in[0] != 0x03 || length < 7 || length > largestFrame) {
            state.close = true;
            return;
        }
        // The rest of the frame has not arrived yet; the bytes stay in the buffer for the next
        // call.
        if (in.size() < length)
            return;
        const Bytes frame(in.begin(), in.begin() + std::ptrdiff_t(length));
        in.erase(in.begin(), in.begin() + std::ptrdiff_t(length));
        const Bytes answer = answerFrame(state, frame);
        out.insert(out.end(), answer.begin(), answer.end());
    }
}

Bytes S7Server::answerFrame(Connection& state, const Bytes& frame)
{
    // Counts the COTP header bytes that follow it, so the header ends at 5 + indicator. The value
    // 2 required for data puts the S7 part at s7Start.
    const std::size_t indicator = frame[4];
    if (frame.size() < 5 + indicator || indicator < 2) {
        state.close = true;
        return {};
    }
    const std::uint8_t type = frame[5];
    if (type == cotpConnectionRequest && state.stage == 0)
        return connectionConfirm(state, frame);
    if (type == cotpData && state.stage > 0 && indicator == 2 && frame.size() > s7Start)
        return job(state, frame);
    // A disconnect, or anything out of order: the partner is dropped.
    state.close = true;
    return {};
}

Bytes S7Server::connectionConfirm(Connection& state, const Bytes& frame)
{
    const std::size_t end = 5 + frame[4];
    // The fixed part of a connection request ends at byte 10, after the two references and the
    // class; parameters start at 11.
    if (end < 11) {
        state.close = true;
        return {};
    }
    Bytes params;
    int called = -1;
    // Each parameter is a code, a length and a value. One that runs past the header ends the loop
    // and is not echoed.
    for (std::size_t at = 11; at + 2 <= end;) {
        const std::size_t length = frame[at + 1];
        if (at + 2 + length > end)
            break;
        // The called TSAP. If it is absent, called stays -1, a value be16 cannot give.
        if (frame[at] == 0xC2 && length == 2)
            called = be16(frame, at + 2);
        params.insert(params.end(), frame.begin() + std::ptrdiff_t(at), frame.begin() + std::ptrdiff_t(at + 2 + length));
        at += 2 + length;
    }
    // Answered with the caller's reference as the destination and one of our own.
    if (!options.tsaps.empty() && !options.tsaps.count(called)) {
        state.close = true;
        return {0x03, 0x00, 0x00, 0x0B, 0x06, cotpDisconnectRequest, frame[8], frame[9], 0x00, 0x01, 0x00};
    }
    // The indicator counts the 6 fixed bytes after it plus the parameters. With 11 bytes of
    // parameters it is 17 and the frame is 22 bytes long.
    Bytes out{0x03, 0x00, 0, 0, std::uint8_t(6 + params.size()), cotpConnectionConfirm,
              frame[8], frame[9], 0x00, 0x01, 0x00};
    out.insert(out.end(), params.begin(), params.end());
    out[3] = std::uint8_t(out.size());
    state.stage = 1;
    return out;
}

Bytes S7Server::job(Connection& state, const Bytes& frame)
{
    // The size test comes first because the later tests read up to byte 16. Parameter and data
    // lengths must add up to the frame exactly.
    if (frame.size() < parameterStart + 1 || frame[s7Start] != 0x32 || frame[8] != 0x01 ||
        frame.size() != parameterStart + std::size_t(be16(frame, 13)) + std::size_t(be16(frame, 15))) {
        state.close = true;
        return {};
    }
    const std::size_t paramLength = std::size_t(be16(frame, 13));
    const std::uint8_t function = frame[parameterStart];
    if (function == functionSetup) {
        if (paramLength != 8) {
            state.close = true;
            return {};
        }
        const int asked = be16(frame, parameterStart + 6);
        // The smaller of the two sizes wins, and 0 counts as no wish. With 480 configured, a
        // partner asking for 960 gets 480 and one asking for 240 gets 240.
        state.pduSize = asked > 0 && asked < options.pduSize ? asked : options.pduSize;
        state.stage = 2;
        // The first six parameter bytes go back unchanged; only the PDU size after them is
        // replaced.
        Bytes params(frame.begin() + std::ptrdiff_t(parameterStart), frame.begin() + std::ptrdiff_t(parameterStart + 6));
        put16(params, std::uint32_t(state.pduSize));
        return ackData(frame, 0, 0, params, {});
    }
    if (state.stage < 2 || (function != functionRead && function != functionWrite)) {
        // A job before setup, or a service this CPU does not offer.
        return ackData(frame, 0x81, 0x04, {}, {});
    }
    const std::size_t items = paramLength >= 2 ? frame[parameterStart + 1] : 0;
    // Three items need 2 + 36 = 38 parameter bytes. This match is what lets the read and write
    // loops index every item without further checks.
    if (items == 0 || paramLength != 2 + items * itemSize) {
        state.close = true;
        return {};
    }
    if (function == functionRead)
        return readVariables(frame, items, state.pduSize);
    Bytes answer = writeVariables(frame, items);
    if (answer.empty())
        state.close = true;
    return answer;
}

Bytes S7Server::readVariables(const Bytes& frame, std::size_t items, int pduSize)
{
    Bytes data;
    PlcMemory::Access access = memory.access();
    for (std::size_t i = 0; i < items; ++i) {
        const Target t = resolve(access, options.plc, &frame[parameterStart + 2 + i * itemSize]);
        data.push_back(t.code);
        if (t.code != itemSuccess) {
            // A failed item still takes four bytes, a code and an empty header, so the answers
            // stay in step with the items asked for.
            data.insert(data.end(), {0x00, 0x00, 0x00});
            continue;
        }
        data.push_back(t.transport);
        put16(data, std::uint32_t(lengthField(t)));
        if (t.bit >= 0) {
            data.push_back(std::uint8_t((access.get(t.key, t.first) >> t.bit) & 1));
        } else if (t.key.kind == Kind::Counters || t.key.kind == Kind::Timers) {
            for (int n = 0; n < t.cells; ++n)
                put16(data, access.get(t.key, t.first + n));
        } else {
            for (int n = 0; n < t.cells; ++n)
                data.push_back(std::uint8_t(access.get(t.key, t.first + n)));
        }
        // Each item starts at an even offset: a bit takes 4 + 1 bytes and gets a fill byte, except
        // at the end.
        if (i + 1 < items && data.size() % 2)
            data.push_back(0);
    }
    // The whole answer must fit the negotiated PDU: 12 bytes of header, 2 of parameters.
    if (14 + data.size() > std::size_t(pduSize))
        return ackData(frame, 0x85, 0x00, {}, {});
    return ackData(frame, 0, 0, {functionRead, std::uint8_t(items)}, data);
}

// Empty when the data part does not match the items (a broken frame).
Bytes S7Server::writeVariables(const Bytes& frame, std::size_t items)
{
    Bytes codes;
    // The data items follow the whole list of request items, so two positions advance side by
    // side: i through the requests and at through the data.
    std::size_t at = parameterStart + 2 + items * itemSize;
    PlcMemory::Access access = memory.access();
    for (std::size_t i = 0; i < items; ++i) {
        if (at + 4 > frame.size())
            return {};
        const std::uint8_t transport = frame[at + 1];
        const int length = be16(frame, at + 2);
        // Lengths in bits are rounded up to whole bytes: 1 bit takes 1 byte and 16 bits take 2.
        const std::size_t bytes = transport == 0x03 || transport == 0x04 ? std::size_t(length + 7) / 8
                                                                          : std::size_t(length);
        const std::size_t start = at + 4;
        if (start + bytes > frame.size())
            return {};
        // Moves past the value and its fill byte before the target is judged, so a refused item
        // does not shift the ones after it.
        at = start + bytes + (i + 1 < items && bytes % 2 ? 1 : 0);
        Target t = resolve(access, options.plc, &frame[parameterStart + 2 + i * itemSize]);
        // The target may be valid while the data sent for it has another size; then nothing is
        // stored for this item.
        if (t.code == itemSuccess && bytes != std::size_t(t.bytes))
            t.code = itemTypeInconsistent;
        codes.push_back(t.code);
        if (t.code != itemSuccess)
            continue;
        if (t.bit >= 0) {
            const std::uint32_t old = access.get(t.key, t.first);
            const std::uint32_t mask = 1u << t.bit;
            // Only the addressed bit changes. With 0x05 in the cell, writing 1 to bit 1 stores
            // 0x07.
            access.set(t.key, t.first, frame[start] & 1 ? old | mask : old & ~mask);
        } else if (t.key.kind == Kind::Counters || t.key.kind == Kind::Timers) {
            for (int n = 0; n < t.cells; ++n)
                access.set(t.key, t.first + n, std::uint32_t(be16(frame, start + 2 * std::size_t(n))));
        } else {
            for (int n = 0; n < t.cells; ++n)
                access.set(t.key, t.first + n, frame[start + std::size_t(n)]);
        }
        // Reported once for each item, after all its cells are set; refused items do not get here.
        access.written(t.key, t.first, t.cells);
    }
    return ackData(frame, 0, 0, {functionWrite, std::uint8_t(items)}, codes);
}
