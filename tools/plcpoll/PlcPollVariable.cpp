/*
 * Reads the AREA:ADDR texts of the command line into area code, datablock, address and length.
 * parse() cuts the text at its colons, gives the first part to parseArea and the others to
 * parseNumber, which also checks the numbers of other plcpoll options. Area codes are row numbers
 * of areaNames, which ties parseArea, areaName and the constants in keptByServer to the order of
 * that table.
 */
#include "PlcPollVariable.h"

#include <cerrno>
#include <cstdlib>
#include <strings.h>

namespace {
// By code: the full name, the name the object dialogs list, and the server's message name.
constexpr const char* areaNames[][3] = {
    {"Default", "Default", "Default"},       {"Datablock", "Datablock", "Datablocks"},
    {"Input", "I", "Inputs"},                {"Memory", "M", "Memories"},
    {"Output", "Q", "Outputs"},              {"Register", "Register", "Registers"},
    {"System", "System", "System"},          {"Local", "Local", "Local"},
    {"Analog input", "AI", "Analog inputs"}, {"Const", "Const", "Constants"},
    {"Objects", "Objects", "Objects"},       {"Other", "Other", "Registers using offset"},
    {"Counters", "C", "Counters"},           {"Timers", "T", "Timers"},
    {"Spare 14", "Spare 14", "Spare 14"},    {"Spare 15", "Spare 15", "Spare 15"},
};
constexpr int areaCount = sizeof areaNames / sizeof areaNames[0];

// Letters and digits only, so "Analog input", "analog-input" and "AnalogInput" all match.
std::string squeeze(const std::string& text)
{
    // Drops only spaces, hyphens and underscores; other characters stay and have to match.
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '-' && c != '_')
            out += c;
    return out;
}
} // namespace

bool PlcPollVariable::parseNumber(const std::string& text, long low, long high, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 takes the radix from the prefix: 0x10 gives 16 and 010 gives 8. The whole text must
    // be used up, so "12a" fails. value may have changed even when the result is false.
    value = std::strtol(text.c_str(), &end, 0);
    return errno == 0 && *end == '\0' && value >= low && value <= high;
}

bool PlcPollVariable::parseArea(const std::string& text, int& area, int& datablock)
{
    long value;
    if (parseNumber(text, 0, areaCount - 1, value)) {
        area = static_cast<int>(value);
        return true;
    }
    // "DB12" gives area 1 and datablock 12. "DB" alone, or a number above 65535, goes on to the
    // names and finds no match there.
    if (text.size() > 2 && strncasecmp(text.c_str(), "DB", 2) == 0 && parseNumber(text.substr(2), 0, 65535, value)) {
        area = 1;
        datablock = static_cast<int>(value);
        return true;
    }
    const std::string wanted = squeeze(text);
    for (int code = 0; code < areaCount; ++code)
        for (const char* name : areaNames[code])
            if (strcasecmp(wanted.c_str(), squeeze(name).c_str()) == 0) {
                area = code;
                return true;
            }
    return false;
}

bool PlcPollVariable::parse(Kind kind, const std::string& text, PlcPollVariable& variable, std::string& error)
{
    variable = PlcPollVariable{};
    variable.kind = kind;
    variable.text = text;
    const auto first = text.find(':');
    const auto second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    const bool wantsLength = kind == Kind::string;
    // The second colon must be there for a string and absent for the other kinds: "DB5:20:8" is a
    // string of length 8, "DB5:20" fits the rest.
    if (first == std::string::npos || (second == std::string::npos) == wantsLength) {
        error = "\"" + text + "\": expected " + (wantsLength ? "AREA:ADDR:LEN" : "AREA:ADDR");
        return false;
    }
    if (!parseArea(text.substr(0, first), variable.area, variable.datablock)) {
        error = "\"" + text + "\": unknown area (a code 0 to 15, a name such as Register, or DBn)";
        return false;
    }
    long value;
    // With "DB5:20:8" the count is 6 - 3 - 1 = 2, giving "20". Without a second colon it is a huge
    // number, and substr stops at the end of the text.
    if (!parseNumber(text.substr(first + 1, second - first - 1), 0, 0x7FFFFFFF, value)) {
        error = "\"" + text + "\": the address must be a non-negative number";
        return false;
    }
    variable.address = static_cast<int>(value);
    if (wantsLength) {
        // The server's text fields hold 255 characters and a terminator.
        if (!parseNumber(text.substr(second + 1), 1, 255, value)) {
            error = "\"" + text + "\": the length must be 1 to 255";
            return false;
        }
        variable.length = static_cast<int>(value);
    }
    return true;
}

std::string PlcPollVariable::areaName(int area)
{
    return area >= 0 && area < areaCount ? areaNames[area][0] : std::to_string(area);
}

bool PlcPollVariable::keptByServer() const
{
    // The rows of Local and Const in areaNames.
    constexpr int local = 7, constant = 9;
    return area == local || area == constant;
}

// Kind and length are left out, so a write can find the variable watched there and take over its
// kind. Datablock:5 carries datablock 0 and so differs from DB3:5.
bool PlcPollVariable::sameAddress(const PlcPollVariable& other) const
{
    return area == other.area && datablock == other.datablock && address == other.address;
}
