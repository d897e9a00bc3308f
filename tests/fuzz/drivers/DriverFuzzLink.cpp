/*
 * Serves a driver's reads from the fuzz input through a cursor that moves forward. nextPiece()
 * either appends a piece to the queue or changes the connection state, and readByte() then takes
 * bytes from the queue's head. Bytes left unread stay for the following turn, while a disconnect
 * discards them.
 */
#include "DriverFuzzLink.h"

#include <cstdlib>

DriverFuzzLink::DriverFuzzLink(const std::uint8_t* data, std::size_t size) : input(data), left(size) {}

DriverFuzzLink::Event DriverFuzzLink::nextPiece()
{
    if (left == 0)
        return Event::end;
    const std::uint8_t head = *input++;
    --left;
    switch (head) {
    case 0xFF: return Event::timeout;
    case 0xFE: disconnect(); return Event::drop;
    case 0xFD: connected = true; return Event::reconnect;
    default: break;
    }
    if (head >= 0xF0)
        return Event::none;
    // A length beyond the input is cut to what is left: head 0x20 with 5 bytes left queues 5, and
    // the next call returns end.
    const std::size_t n = head < left ? head : left;
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(queueHead));
    queueHead = 0;
    queue.insert(queue.end(), input, input + n);
    input += n;
    left -= n;
    return Event::data;
}

void DriverFuzzLink::disconnect()
{
    if (connected)
        ++disconnections;
    connected = false;
    resetRequested = false;
    queue.clear();
    queueHead = 0;
}

int DriverFuzzLink::readByte()
{
    // A requested reset takes effect at the next read, which drops the queued bytes instead of
    // delivering them.
    if (resetRequested) {
        disconnect();
        return -1;
    }
    if (!connected || queueHead >= queue.size())
        return -1;
    return queue[queueHead++];
}

int DriverFuzzLink::readSystemRegister(int index)
{
    return systemRegister(index, connected, disconnections);
}

bool DriverFuzzLink::send(const void* bytes, int length)
{
    // A request is never empty and never larger than a frame of any of the protocols.
    if (bytes == nullptr || length <= 0 || length > 1024)
        std::abort();
    ++sends;
    return connected;
}

int DriverFuzzLink::bytesWaiting()
{
    return connected ? static_cast<int>(queue.size() - queueHead) : 0;
}

bool DriverFuzzLink::waitForBytes(int count, unsigned)
{
    return bytesWaiting() >= count;
}
