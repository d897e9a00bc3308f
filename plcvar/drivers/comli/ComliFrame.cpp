/*
 * Builds request frames as strings and interprets the fields of answers. A request is put together
 * in wire order and closed with a checksum over the finished bytes. Register values pass through a
 * bit reversal in both directions, and answerLength tells from the header how many bytes the whole
 * answer has.
 */
#include "plcvar/drivers/comli/ComliFrame.h"

std::string ComliFrame::hex(int value, int digits)
{
    // Two digits allow 0 to 255; 256 gives "**".
    if (value < 0 || value >= (1 << (4 * digits)))
        return std::string(static_cast<std::size_t>(digits), '*');
    static const char symbols[] = "0123456789ABCDEF";
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = symbols[value & 15];
    return text;
}

// Lower-case letters and positions past the end of the text also give -1.
int ComliFrame::hexValue(const std::string& text, std::size_t position, std::size_t digits)
{
    int value = 0;
    for (std::size_t i = position; i < position + digits; ++i) {
        if (i >= text.size())
            return -1;
        const char c = text[i];
        if (c >= '0' && c <= '9')
            value = value * 16 + (c - '0');
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + (c - 'A' + 10);
        else
            return -1;
    }
    return value;
}

char ComliFrame::checksum(const std::string& frame)
{
    // Everything after STX up to and including ETX: all but the first and the last byte.
    char sum = 0;
    for (std::size_t i = 1; i + 1 < frame.size(); ++i)
        sum = static_cast<char>(sum ^ frame[i]);
    return sum;
}

std::string ComliFrame::request(int slave, char stamp, char type, int comliAddress, int size,
                                const std::string& data)
{
    std::string frame(1, STX);
    frame += hex(slave, 2);
    frame += stamp;
    frame += type;
    frame += hex(comliAddress, 4);
    frame += hex(size, 2);
    frame += data;
    frame += ETX;
    // The checksum skips the last byte, so a placeholder must be there before it is computed;
    // otherwise ETX would be left out.
    frame += '\0';
    frame.back() = checksum(frame);
    return frame;
}

void ComliFrame::encodeRegister(std::uint16_t value, char out[2])
{
    // Bit 0 moves to bit 15 and so on: value 1 becomes 0x8000 and is sent as 0x00, 0x80.
    std::uint16_t wire = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (value & (1u << bit))
            wire = static_cast<std::uint16_t>(wire | (1u << (15 - bit)));
    out[0] = static_cast<char>(wire & 0xFF);
    out[1] = static_cast<char>(wire >> 8);
}

std::uint16_t ComliFrame::decodeRegister(std::uint8_t first, std::uint8_t second)
{
    const std::uint16_t wire = static_cast<std::uint16_t>(first | second << 8);
    std::uint16_t value = 0;
    for (int bit = 0; bit < 16; ++bit)
        if (wire & (1u << bit))
            value = static_cast<std::uint16_t>(value | (1u << (15 - bit)));
    return value;
}

std::size_t ComliFrame::answerLength(const std::string& header)
{
    // The type is the fifth byte, after STX, two slave digits and the stamp, so the header must
    // reach that far.
    switch (header[4]) {
    case '0':
    case 'A':
    case 'P': {
        const int size = hexValue(header, 9, 2);
        // 11 header bytes, the data, ETX and the checksum: size digits "04" give 17.
        return size < 0 ? 0 : 13 + static_cast<std::size_t>(size);
    }
    case '2':
    case '4':
    case '9':
    case 'O': return 13;
    case '3': return 14;
    default: return 0;
    }
}

bool ComliFrame::knownAnswerType(char type)
{
    switch (type) {
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case 'O':
    case 'P': return true;
    default: return false;
    }
}
