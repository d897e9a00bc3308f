/*
 * Decides how a --write value is to be sent, or refuses it. prepare() works in a fixed order:
 * settle the kind, refuse strings, check that the protocol has the area, then convert the text as
 * float or integer. Each refusal returns at once with a message that starts with the write as
 * given. After true, isFloat tells whether real or number holds the value.
 */
#include "PlcPollWrite.h"

#include "IDatabaseServer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {
// Both ends are included; what names the kind in the refusal message.
struct Range {
    long long low;
    long long high;
    const char* what;
};

Range rangeOf(PlcPollVariable::Kind kind)
{
    // Signed and unsigned forms are both taken: a register holds -1 as 65535.
    switch (kind) {
    case PlcPollVariable::Kind::boolean: return {0, 1, "a bit"};
    case PlcPollVariable::Kind::byte: return {-128, 255, "a byte"};
    case PlcPollVariable::Kind::int32: return {-2147483648LL, 4294967295LL, "a 32-bit variable"};
    default: return {-32768, 65535, "a 16-bit register"};
    }
}

// The areas the server's drivers poll and write for each protocol.
bool protocolHasArea(int protocol, int area)
{
    // The Default area is accepted for each protocol listed below.
    const bool common = area == PLC_AREA_DEFAULT;
    switch (protocol) {
    case PLC_PROTOCOL_COMLI:
        return common || area == PLC_AREA_MEMORY || area == PLC_AREA_REGISTER;
    case PLC_PROTOCOL_MODBUS_TCP_CLASS0:
        return common || area == PLC_AREA_REGISTER;
    case PLC_PROTOCOL_MODBUS_TCP_CLASS1:
    case PLC_PROTOCOL_MODBUS_RTU_CLASS1:
        return common || area == PLC_AREA_REGISTER || area == PLC_AREA_INPUT || area == PLC_AREA_OUTPUT ||
               area == PLC_AREA_ANALOG_INPUT;
    case PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP:
        return common || area == PLC_AREA_DATABLOCK || area == PLC_AREA_INPUT || area == PLC_AREA_MEMORY ||
               area == PLC_AREA_OUTPUT || area == PLC_AREA_COUNTERS || area == PLC_AREA_TIMERS;
    default:
        // The server has no driver for it; it gives its own reason.
        return true;
    }
}

std::string withRange(const Range& r)
{
    return r.low == 0 && r.high == 1 ? "0 or 1" : std::to_string(r.low) + " to " + std::to_string(r.high);
}
} // namespace

bool PlcPollWrite::answeredByServer() const
{
    return target.keptByServer();
}

bool PlcPollWrite::prepare(const PlcPollOptions::Write& given, const std::vector<PlcPollVariable>& watched,
                           int protocol, PlcPollWrite& write, std::string& error)
{
    write = PlcPollWrite{};
    write.value = given.value;
    write.target = given.target;
    const int area = given.target.area;
    write.target.kind = area == PLC_AREA_INPUT || area == PLC_AREA_OUTPUT ? PlcPollVariable::Kind::boolean
                                                                          : PlcPollVariable::Kind::int16;
    for (const auto& v : watched)
        if (v.sameAddress(given.target)) {
            // A watched variable overrides the kind taken from the area; with several at the
            // address the last one wins, as the loop does not stop. Watching "--dint Register:10"
            // thus lets "Register:10=1.5" through.
            write.target.kind = v.kind;
            write.target.length = v.length;
        }
    const std::string what = "write " + write.text() + ": ";
    if (write.target.kind == PlcPollVariable::Kind::string) {
        error = what + "strings cannot be written";
        return false;
    }
    // Areas the server keeps itself need no support from the protocol, so they skip this check, as
    // does System.
    if (!write.answeredByServer() && area != PLC_AREA_SYSTEM && !protocolHasArea(protocol, area)) {
        // The areas that class 1 adds to class 0 in protocolHasArea. The hint to switch protocol
        // holds only for them; Memory, for example, is missing from both.
        const bool class1Area = area == PLC_AREA_INPUT || area == PLC_AREA_OUTPUT || area == PLC_AREA_ANALOG_INPUT;
        error = what + PlcPollOptions::protocolName(protocol) + " has no " + PlcPollVariable::areaName(area) +
                " area; nothing written" +
                (protocol == PLC_PROTOCOL_MODBUS_TCP_CLASS0 && class1Area
                     ? " (discrete inputs, coils and input registers need --protocol modbus-tcp-class1)"
                     : "");
        return false;
    }
    const std::string& text = given.value;
    // A point or an exponent makes a float, but the E of a hexadecimal number does not.
    const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    // sign steps over a plus or minus, so "-0x1E" counts as hexadecimal too and gives -30. It is 1
    // only when there is a character to step over, which keeps the start position within the text,
    // as compare() requires.
    const bool hexadecimal = text.compare(sign, 2, "0x") == 0 || text.compare(sign, 2, "0X") == 0;
    // Without the hexadecimal test, 0x1E5 would count as a float. 1e3 does count as one, and so
    // needs a 32-bit variable.
    write.isFloat = !hexadecimal && text.find_first_of(".eE") != std::string::npos;
    const Range range = rangeOf(write.target.kind);
    if (write.isFloat) {
        char* end = nullptr;
        errno = 0;
        write.real = std::strtof(text.c_str(), &end);
        if (*end != '\0' || end == text.c_str()) {
            error = what + "not a number";
            return false;
        }
        if (write.target.kind != PlcPollVariable::Kind::int32) {
            error = what + "a float needs a 32-bit variable: watch it with --dint " + write.target.text;
            return false;
        }
        // "1e39" is well formed but beyond the largest float; strtof reports that through errno,
        // which is why it is cleared before the call.
        if (errno == ERANGE || !std::isfinite(write.real)) {
            error = what + "outside the range of a 32-bit float";
            return false;
        }
        return true;
    }
    char* end = nullptr;
    errno = 0;
    write.number = std::strtoll(text.c_str(), &end, 0);
    // An empty text needs its own test: strtoll then stops at the terminating zero, which looks
    // like a complete number.
    if (text.empty() || *end != '\0') {
        error = what + "not a number (decimal, or hexadecimal with 0x)";
        return false;
    }
    // Forty digits overflow the conversion: out of range as well.
    if (errno == ERANGE || write.number < range.low || write.number > range.high) {
        error = what + "outside the range of " + range.what + " (" + withRange(range) + "); nothing written";
        return false;
    }
    // number keeps the value as typed: for a register -1 stays -1 and 65535 stays 65535, while
    // 65536 has been refused above.
    return true;
}
