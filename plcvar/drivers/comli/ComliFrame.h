#pragma once
// COMLI frames: STX, slave (2 hex digits), stamp, message type, COMLI address (4 hex digits),
// size in bytes (2 hex digits), data, ETX, and the XOR of every byte after STX up to ETX.
#include <cstdint>
#include <string>

class ComliFrame {
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr std::size_t HEADER_LENGTH = 11;
    static constexpr std::size_t ACKNOWLEDGE_LENGTH = 8;
    static constexpr int MAX_DATA = 64;

    // Upper-case hexadecimal digits of value; "*" in every digit when it does not fit.
    static std::string hex(int value, int digits);
    // Value of the hexadecimal digits at text[position], or -1 when one is not a digit.
    static int hexValue(const std::string& text, std::size_t position, std::size_t digits);
    static char checksum(const std::string& frame);

    static std::string request(int slave, char stamp, char type, int comliAddress, int size,
                               const std::string& data);

    static int ioComliAddress(int byteAddress) { return byteAddress * 8; }
    static int registerComliAddress(int reg) { return (reg + 1024) * 16; }

    // A register as it travels: two bytes, low byte first, its 16 bits in reversed order.
    static void encodeRegister(std::uint16_t value, char out[2]);
    static std::uint16_t decodeRegister(std::uint8_t first, std::uint8_t second);

    // The whole length of an answer whose first 11 bytes are known; 0 for a type whose
    // length is not known.
    static std::size_t answerLength(const std::string& header);
    // One of "0", "1", "2", "3", "4", "O", "P".
    static bool knownAnswerType(char type);
};
