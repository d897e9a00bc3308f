/*
 * Builds each request as a flat byte vector with the TPKT and COTP headers already in front of the
 * S7 part, so the result can be sent as it is. Reads and writes share itemRequest, and a write
 * then appends its data item. The PDU reference is left at zero and filled in afterwards with
 * setPduReference, which lets an answer be matched to its job.
 */
#include "plcvar/drivers/s7/S7Frame.h"

namespace {

// High byte first, as S7 and TPKT expect; bits above the lower 16 are dropped.
void put16(S7Frame::Bytes& out, int value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

bool counterOrTimer(char area) { return area == 'C' || area == 'T'; }

} // namespace

int S7Frame::calledTsap(int connectionType, int rack, int slot)
{
    // Connection type 2, rack 1, slot 3 gives 512 + 32 + 3 = 0x0223. The slot has five bits, so 32
    // or more would spill into the rack.
    return connectionType * 256 + rack * 32 + slot;
}

S7Frame::Bytes S7Frame::connectionRequest(int connectionType, int rack, int slot)
{
    Bytes out = {0x03, 0x00, 0x00, 0x16,             // TPKT, 22 bytes
                 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00, // COTP CR, references, class 0
                 0xC0, 0x01, 0x0A,                   // TPDU size 1024
                 0xC1, 0x02, 0x01, 0x00,             // calling TSAP
                 0xC2, 0x02};                        // called TSAP follows
    put16(out, calledTsap(connectionType, rack, slot));
    return out;
}

S7Frame::Bytes S7Frame::setupCommunication(int pduSize)
{
    Bytes out = {0x03, 0x00, 0x00, 0x19, 0x02, 0xF0, 0x80,
                 0x32, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x08, 0x00, 0x00,
                 0xF0, 0x00, 0x00, 0x01, 0x00, 0x01};
    put16(out, pduSize);
    return out;
}

int S7Frame::areaCode(char area)
{
    switch (area) {
    case 'D': return 0x84;
    case 'I': return 0x81;
    case 'M': return 0x83;
    case 'Q': return 0x82;
    case 'C': return 0x1C;
    case 'T': return 0x1D;
    default: return 0;
    }
}

int S7Frame::readElementsPerRequest(int pduSize, char area)
{
    // 18 bytes of the answer PDU are header, parameters and data item header. A PDU of 480 leaves
    // 462 bytes, or 231 counters.
    return (pduSize - 18) / elementSize(area);
}

int S7Frame::writeElementsPerRequest(int pduSize, char area)
{
    // 35 is the full overhead of a write frame: the 31 bytes of itemRequest plus the 4-byte data
    // item header. It includes the 7 TPKT and COTP bytes, which the PDU size does not count. A PDU
    // of 480 gives 445 bytes, or 222 counters.
    return (pduSize - 35) / elementSize(area);
}

S7Frame::Bytes S7Frame::itemRequest(std::uint8_t function, char area, int datablock, int start,
                                    int count, int dataBytes)
{
    // The 4 extra bytes are the data item header that writeRequest appends. Both length fields
    // below count it, so the two methods must change together.
    const int dataPart = function == 0x05 ? dataBytes + 4 : 0;
    Bytes out = {0x03, 0x00};
    put16(out, 31 + dataPart);
    out.insert(out.end(), {0x02, 0xF0, 0x80, 0x32, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x0E});
    put16(out, dataPart);
    out.insert(out.end(), {function, 0x01, 0x12, 0x0A, 0x10});
    out.push_back(counterOrTimer(area) ? static_cast<std::uint8_t>(areaCode(area)) : 0x02);
    put16(out, count);
    put16(out, area == 'D' ? datablock : 0);
    out.push_back(static_cast<std::uint8_t>(areaCode(area)));
    // Byte areas are addressed in bits, so byte 100 is sent as 800; counters and timers are
    // addressed by their number.
    const int address = counterOrTimer(area) ? start : start * 8;
    out.push_back(static_cast<std::uint8_t>(address >> 16));
    put16(out, address & 0xFFFF);
    return out;
}

S7Frame::Bytes S7Frame::readRequest(char area, int datablock, int start, int count)
{
    return itemRequest(0x04, area, datablock, start, count, 0);
}

S7Frame::Bytes S7Frame::writeRequest(char area, int datablock, int start,
                                     const std::uint8_t* data, int byteCount)
{
    Bytes out = itemRequest(0x05, area, datablock, start, byteCount / elementSize(area), byteCount);
    // Data item: reserved, transport size (bits, or octets for counters and timers), length.
    out.push_back(0x00);
    if (counterOrTimer(area)) {
        out.push_back(0x09);
        put16(out, byteCount);
    } else {
        out.push_back(0x04);
        put16(out, byteCount * 8);
    }
    out.insert(out.end(), data, data + byteCount);
    return out;
}

void S7Frame::setPduReference(Bytes& frame, std::uint16_t reference)
{
    // The frame must already hold at least 13 bytes; a connection request has no reference field
    // here.
    frame[PDU_REFERENCE_OFFSET] = static_cast<std::uint8_t>(reference >> 8);
    frame[PDU_REFERENCE_OFFSET + 1] = static_cast<std::uint8_t>(reference);
}

int S7Frame::pduReference(const Bytes& frame)
{
    if (frame.size() < PDU_REFERENCE_OFFSET + 2u)
        return -1;
    return frame[PDU_REFERENCE_OFFSET] << 8 | frame[PDU_REFERENCE_OFFSET + 1];
}
