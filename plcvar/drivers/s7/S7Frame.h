#pragma once
// Requests of S7 communication over ISO-on-TCP (TPKT, COTP class 0, S7 jobs with one item),
// and the sizes and offsets of their answers. Areas are named by their letters: 'D' datablock,
// 'I' inputs, 'M' marks, 'Q' outputs, 'C' counters, 'T' timers.
#include <cstdint>
#include <vector>

class S7Frame {
public:
    using Bytes = std::vector<std::uint8_t>;

    static constexpr int OFFERED_PDU_SIZE = 480;
    // Answer layout.
    static constexpr int CONNECTION_CONFIRM_LENGTH = 22;
    static constexpr int COTP_CONNECTION_CONFIRM = 0xD0;
    static constexpr int SETUP_ANSWER_LENGTH = 27;
    static constexpr int ERROR_CLASS_OFFSET = 17;
    static constexpr int PDU_SIZE_OFFSET = 25;
    static constexpr int ITEM_RETURN_CODE_OFFSET = 21;
    static constexpr int READ_DATA_OFFSET = 25;
    static constexpr int WRITE_ANSWER_LENGTH = 22;
    static constexpr int ITEM_SUCCESS = 0xFF;
    // The PDU reference of a job, which its acknowledgement repeats.
    static constexpr int PDU_REFERENCE_OFFSET = 11;
    static void setPduReference(Bytes& frame, std::uint16_t reference);
    // The reference of an S7 frame, or -1 when the frame is too short to carry one.
    static int pduReference(const Bytes& frame);

    static int calledTsap(int connectionType, int rack, int slot);
    static Bytes connectionRequest(int connectionType, int rack, int slot);
    static Bytes setupCommunication(int pduSize = OFFERED_PDU_SIZE);
    // count in elements: bytes, or counters and timers.
    static Bytes readRequest(char area, int datablock, int start, int count);
    static Bytes writeRequest(char area, int datablock, int start, const std::uint8_t* data,
                              int byteCount);

    // 0x84, 0x81, 0x83, 0x82, 0x1C, 0x1D; 0 for an unknown letter.
    static int areaCode(char area);
    static int elementSize(char area) { return area == 'C' || area == 'T' ? 2 : 1; }
    static int readElementsPerRequest(int pduSize, char area);
    static int writeElementsPerRequest(int pduSize, char area);

private:
    static Bytes itemRequest(std::uint8_t function, char area, int datablock, int start, int count,
                             int dataBytes);
};
