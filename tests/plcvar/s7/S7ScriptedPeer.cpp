/*
 * Answers S7 clients at byte level: receive() collects the incoming stream, cuts it into frames by
 * their length field and passes each to answer(), which records the request and returns either the
 * override's chunks or a reply built from the fixed layouts here. Reads and writes work on
 * zero-filled blocks that memory() creates on first use. One mutex guards the blocks, the recorded
 * requests, the partial frame and the override, so a test can prepare and inspect them while the
 * server is answering. memory() takes no lock itself and relies on its caller holding it.
 */
#include "S7ScriptedPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

// An unknown code becomes '?', which memory() treats like any other letter, giving it a block of
// its own instead of an error.
char letterOfAreaCode(int code)
{
    switch (code) {
    case 0x84: return 'D';
    case 0x81: return 'I';
    case 0x83: return 'M';
    case 0x82: return 'Q';
    case 0x1C: return 'C';
    case 0x1D: return 'T';
    default: return '?';
    }
}

// A COTP connection request carries no S7 header, so its type in byte 5 is tested first. In a job
// the function is the first parameter byte, after 4 bytes TPKT, 3 bytes COTP and 10 bytes S7
// header: index 17. A shorter frame gives -1, which answer() leaves unanswered.
int functionOf(const S7ScriptedPeer::Bytes& request)
{
    if (request.size() > 5 && request[5] == 0xE0)
        return 0xE0;
    return request.size() > 17 ? request[17] : -1;
}

} // namespace

S7ScriptedPeer::S7ScriptedPeer()
{
    // Port 0 lets the system pick a free port; clients must ask port() for it.
    if (!server.start("127.0.0.1", 0))
        throw std::runtime_error("S7ScriptedPeer: " + server.errorText());
}

S7ScriptedPeer::~S7ScriptedPeer() { server.stop(); }

void S7ScriptedPeer::setOverride(Override answer)
{
    std::lock_guard<std::mutex> guard(lock);
    override = std::move(answer);
}

S7ScriptedPeer::Bytes& S7ScriptedPeer::memory(char area, int db)
{
    // Only data blocks are told apart by number; for the other areas db is ignored, so 'M' with db
    // 5 and db 0 are the same block.
    Bytes& block = memories[{area, area == 'D' ? db : 0}];
    if (block.empty())
        block.assign(8192, 0);
    return block;
}

void S7ScriptedPeer::setData(char area, int db, int offset, const Bytes& data)
{
    std::lock_guard<std::mutex> guard(lock);
    // The offset plus the data size must stay within the 8192 bytes of the block.
    Bytes& block = memory(area, db);
    std::copy(data.begin(), data.end(), block.begin() + offset);
}

S7ScriptedPeer::Bytes S7ScriptedPeer::data(char area, int db, int offset, int count)
{
    std::lock_guard<std::mutex> guard(lock);
    Bytes& block = memory(area, db);
    return Bytes(block.begin() + offset, block.begin() + offset + count);
}

std::vector<S7ScriptedPeer::Bytes> S7ScriptedPeer::requests()
{
    std::lock_guard<std::mutex> guard(lock);
    return received;
}

std::vector<S7ScriptedPeer::Bytes> S7ScriptedPeer::requestsOf(int function)
{
    std::vector<Bytes> out;
    for (const Bytes& request : requests())
        if (functionOf(request) == function)
            out.push_back(request);
    return out;
}

void S7ScriptedPeer::connectionStarted()
{
    std::lock_guard<std::mutex> guard(lock);
    // Half a frame left from the last connection would otherwise be taken as the start of the new
    // one's first frame. The recorded requests are kept across connections.
    pending.clear();
}

std::vector<std::uint8_t> S7ScriptedPeer::receive(const std::uint8_t* data, std::size_t size)
{
    Bytes out;
    Bytes request;
    {
        std::lock_guard<std::mutex> guard(lock);
        pending.insert(pending.end(), data, data + size);
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (pending.size() < 4)
                break;
            const std::size_t length = static_cast<std::size_t>(pending[2] << 8 | pending[3]);
            // Too short for the TPKT header plus the smallest COTP header. A length of 0 would
            // also consume nothing and keep this loop running forever, so the whole buffer is
            // dropped.
            if (length < 7) {
                pending.clear();
                break;
            }
            if (pending.size() < length)
                break;
            request.assign(pending.begin(), pending.begin() + static_cast<long>(length));
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(length));
        }
        // The lock is released by now because answer() takes the same non-recursive mutex.
        for (const Bytes& chunk : answer(request))
            out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return out;
}

std::vector<S7ScriptedPeer::Bytes> S7ScriptedPeer::answer(const Bytes& request)
{
    std::lock_guard<std::mutex> guard(lock);
    // Recorded first, so requests that are replaced or get no reply show up too. The override
    // below runs under the lock and must not call setData(), data() or requests() on this peer, or
    // it would deadlock.
    received.push_back(request);
    // Jobs are acknowledged with their own PDU reference; in a replaced answer the reference
    // 0x0500 stands for it.
    if (override)
        if (std::optional<std::vector<Bytes>> replaced = override(request)) {
            // Each chunk is tested on its own, so only one that begins with a frame header gets
            // the reference; later pieces of a split frame pass unchanged.
            for (Bytes& chunk : *replaced)
                if (chunk.size() > 12 && chunk[7] == 0x32 && chunk[11] == 0x05 && chunk[12] == 0x00
                    && request.size() > 12)
                    std::copy(request.begin() + 11, request.begin() + 13, chunk.begin() + 11);
            return *replaced;
        }

    switch (functionOf(request)) {
    case 0xE0: {
        // The length 0x16 is these 20 bytes plus the last two of the request, echoed as the value
        // of the closing 0xC2 parameter.
        Bytes cc = {0x03, 0x00, 0x00, 0x16, 0x11, 0xD0, 0x00, 0x01, 0x00, 0x01, 0x00,
                    0xC0, 0x01, 0x0A, 0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02};
        cc.insert(cc.end(), request.end() - 2, request.end());
        return {cc};
    }
    case 0xF0: {
        const int pdu = pduSize.load();
        return {{0x03, 0x00, 0x00, 0x1B, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00, 0x04, 0x00,
                 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01,
                 static_cast<std::uint8_t>(pdu >> 8), static_cast<std::uint8_t>(pdu)}};
    }
    case 0x04:
    case 0x05: {
        const char area = letterOfAreaCode(request[27]);
        const int elementSize = area == 'C' || area == 'T' ? 2 : 1;
        const int count = request[23] << 8 | request[24];
        const int db = request[25] << 8 | request[26];
        // Counters and timers are addressed by number, the other areas by bit: counter 5 and bit
        // address 80 both lead to byte offset 10. Only the first item of a request is served.
        const int address = request[28] << 16 | request[29] << 8 | request[30];
        const int offset = elementSize == 2 ? 2 * address : address / 8;
        const int bytes = count * elementSize;
        Bytes& block = memory(area, db);
        if (request[17] == 0x05) {
            // The payload follows the item, which ends at byte 30, and a 4-byte data header, hence
            // 35.
            std::copy(request.begin() + 35, request.begin() + 35 + bytes, block.begin() + offset);
            return {{0x03, 0x00, 0x00, 0x16, 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00, request[11],
                     request[12], 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x05, 0x01, 0xFF}};
        }
        // For 10 bytes read, the frame is 35 long, the data length is 14 with its item header, and
        // the item length is 80 because it counts bits.
        const int total = 25 + bytes;
        Bytes out = {0x03, 0x00, static_cast<std::uint8_t>(total >> 8),
                     static_cast<std::uint8_t>(total), 0x02, 0xF0, 0x80, 0x32, 0x03, 0x00, 0x00,
                     request[11], request[12], 0x00, 0x02, static_cast<std::uint8_t>((bytes + 4) >> 8),
                     static_cast<std::uint8_t>(bytes + 4), 0x00, 0x00, 0x04, 0x01, 0xFF, 0x04,
                     static_cast<std::uint8_t>((bytes * 8) >> 8),
                     static_cast<std::uint8_t>(bytes * 8)};
        out.insert(out.end(), block.begin() + offset, block.begin() + offset + bytes);
        return {out};
    }
    default: return {};
    }
}

PlcServerChannel::Options S7ScriptedPeer::channelOptions() const
{
    PlcServerChannel::Options options;
    options.protocol = PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP;
    options.port = port();
    return options;
}

std::unique_ptr<PlcServerChannel> S7ScriptedPeer::openChannel(PlcServerChannel::Options options) const
{
    auto channel = std::make_unique<PlcServerChannel>(options);
    // ASSERT_TRUE cannot be used in a function that returns a value, so a channel that is not
    // ready fails the test but is still returned.
    EXPECT_TRUE(channel->ready());
    return channel;
}
