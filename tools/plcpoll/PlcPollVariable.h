#pragma once
// One variable that plcpoll registers, watches or writes: "AREA:ADDR" (with ":LEN" for strings).
// AREA is a code 0 to 15, a name such as "Register" or "Analog input", or "DBn" for datablock n.
#include <string>

class PlcPollVariable {
public:
    enum class Kind { int16, int32, boolean, byte, string };

    Kind kind = Kind::int16;
    int area = 0;
    int datablock = 0;
    int address = 0;
    int length = 0;
    std::string text; // as given, for output

    // False with a message in error when the text is malformed or out of range.
    static bool parse(Kind kind, const std::string& text, PlcPollVariable& variable, std::string& error);
    // An area by code, name or "DBn"; datablock is set for "DBn" only.
    static bool parseArea(const std::string& text, int& area, int& datablock);
    // Decimal or 0x-prefixed hexadecimal, within [low, high].
    static bool parseNumber(const std::string& text, long low, long high, long& value);
    // The studio's name of an area code ("Register", "Analog input"), or its number.
    static std::string areaName(int area);
    // Local registers and constants live in the server itself: no PLC, no poll.
    bool keptByServer() const;
    // Same area, datablock and address.
    bool sameAddress(const PlcPollVariable& other) const;
};
