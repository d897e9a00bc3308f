/*
 * Turns plcpoll's arguments into the fields of PlcPollOptions. parse() walks the arguments once;
 * small lambdas fetch an option's value, check it and store it, and the first failure ends the
 * walk with a message in error. Variables go through PlcPollVariable::parse, while a --write is
 * only split into target and raw value here, because its type depends on the complete list of
 * watched variables, which PlcPollWrite::prepare receives. The protocol tables work in both
 * directions: names to codes in parseProtocol, codes to names in protocolName.
 */
#include "PlcPollOptions.h"

#include <strings.h>

namespace {
// One accepted spelling of a protocol; several rows may share a code.
struct ProtocolName {
    const char* name;
    int code;
};
// Extra spellings beside dialogNames. parseProtocol takes the first row that matches without
// regard to case, so a spelling must not appear under two codes.
constexpr ProtocolName protocolNames[] = {
    {"none", 0},
    {"comli", 1},
    {"rrex", 2},
    {"siemens-fetch-write", 3},
    {"modbus-tcp", 4},
    {"modbus-tcp-class0", 4},
    {"Modbus/TCP [Class 0]", 4},
    {"sattbus-comli", 5},
    {"modbus-tcp-class1", 6},
    {"Modbus/TCP Class 1", 6},
    {"modbus-rtu", 7},
    {"modbus-rtu-class1", 7},
    {"Modbus RTU Class 1", 7},
    {"s7", 8},
    {"siemens-s7", 8},
    {"Siemens S7 Communication (ISO-on-TCP)", 8},
    {"modbus-tcp-class2", 9},
    {"modbus-rtu-class2", 10},
};
// As the communication dialog lists them, by code.
constexpr const char* dialogNames[] = {
    "", "COMLI", "RREX (Deprecated)", "Siemens Fetch/Write", "Modbus/TCP [class 0]", "SattBus COMLI",
    "Modbus/TCP class 1", "Modbus RTU class 1", "Siemens S7 (ISO on TCP)", "Modbus/TCP class 2",
    "Modbus RTU class 2",
};
} // namespace

// Codes are indexes into dialogNames, so a new protocol needs its entry at the position of its
// code. Code 6 gives "Modbus/TCP class 1"; 0 and 11 fail the test and give "protocol 0" and
// "protocol 11".
std::string PlcPollOptions::protocolName(int code)
{
    constexpr int count = sizeof dialogNames / sizeof dialogNames[0];
    return code > 0 && code < count ? dialogNames[code] : "protocol " + std::to_string(code);
}

// The defaults and ranges in this text are typed by hand: they repeat the member initialisers in
// the header, the limits in parse() and rangeOf() in PlcPollWrite.cpp, and have to be changed
// together with them.
const char* PlcPollOptions::usage()
{
    return "usage: plcpoll [options]\n"
           "  --link tcp|bluetooth|none|N   link (default tcp)\n"
           "  --host HOST --port N          TCP peer (default 127.0.0.1:502)\n"
           "  --mac XX:XX:XX:XX:XX:XX       Bluetooth peer\n"
           "  --protocol N|NAME             comli, modbus-tcp-class0, modbus-tcp-class1, modbus-rtu-class1,\n"
           "                                s7 (default modbus-tcp-class1)\n"
           "  --device N --db N --rack N --slot N --word-swap --reg32\n"
           "  --poll-interval MS            (default 100)  --life-bit ADDR (octal bit address)\n"
           "  --int AREA:ADDR --dint AREA:ADDR --bool AREA:BITADDR --byte AREA:ADDR --string AREA:ADDR:LEN\n"
           "  --write AREA:ADDR=VALUE       write VALUE once the PLC answers, then print what it holds\n"
           "                                afterwards. I and Q (Input, Output) take a bit (0 or 1), other\n"
           "                                areas a 16-bit register (-32768 to 65535); a variable watched at the\n"
           "                                same address gives the type instead: --bool, --byte (-128 to\n"
           "                                255), --dint (32 bits; only it takes a float such as 1.5).\n"
           "                                A value outside the range, or an area the protocol does not\n"
           "                                have, is refused and nothing is written.\n"
           "  --once                        print one line when all are valid and exit 0; exit 1 when\n"
           "                                that does not happen within the timeout\n"
           "  --timeout MS                  the wait for the PLC and --once's wait (default 10000);\n"
           "                                without --once, print changes for MS and exit. Without\n"
           "                                --once and --timeout, print changes until Ctrl+C.\n"
           "  --help, --version\n"
           "Exit: 0 done, 1 no connection, timeout or a failed write, 2 usage error or a refused value,\n"
           "3 no server.\n"
           "AREA: a code 0 to 15, a name as the object dialogs list it (Default, Datablock, I, M, Q,\n"
           "Register, System, Local, AI, Const), a full name (Input, Memory, Output, \"Analog input\",\n"
           "Counters, Timers) or DBn. On Modbus Q is the coils, I the discrete inputs, AI the input\n"
           "registers, Register and Default the holding registers.\n";
}

// A number is tried first and accepted without a look at the tables, so "42" gives code 42; a name
// is then sought in protocolNames and last in dialogNames. code stays untouched when nothing
// matches.
bool PlcPollOptions::parseProtocol(const std::string& text, int& code)
{
    long value;
    if (PlcPollVariable::parseNumber(text, 0, 0x7FFFFFFF, value)) {
        code = static_cast<int>(value);
        return true;
    }
    for (const auto& entry : protocolNames)
        if (strcasecmp(text.c_str(), entry.name) == 0) {
            code = entry.code;
            return true;
        }
    // Starts at 1 because entry 0 is only a placeholder; code 0 is reached by "none" or by the
    // number.
    for (int i = 1; i < static_cast<int>(sizeof dialogNames / sizeof dialogNames[0]); ++i)
        if (strcasecmp(text.c_str(), dialogNames[i]) == 0) {
            code = i;
            return true;
        }
    return false;
}

// A single-valued option given twice keeps the last value, while variables and writes add up in
// the order given. On false, fields set by earlier options keep their new values, so the options
// are to be used only after true.
bool PlcPollOptions::parse(int argc, const char* const* argv, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Moves i on to the value, so the loop does not take it for an option. The word is taken
        // as it stands, even with a leading dash: "--port -1" gets as far as the range check.
        auto argument = [&](std::string& value) {
            if (i + 1 >= argc) {
                error = option + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        // Both limits are included, and the calls below keep high within 0x7FFFFFFF so that the
        // cast to int loses nothing. target changes only after the check.
        auto number = [&](int& target, long low, long high) {
            std::string value;
            long parsed;
            if (!argument(value))
                return false;
            if (!PlcPollVariable::parseNumber(value, low, high, parsed)) {
                error = option + " " + value + ": expected a number from " + std::to_string(low) + " to "
                    + std::to_string(high);
                return false;
            }
            target = static_cast<int>(parsed);
            return true;
        };
        // The text is read straight into target, so one that is too long is left there when
        // parse() returns false.
        auto text = [&](std::string& target) {
            if (!argument(target))
                return false;
            // The server keeps 255 characters of each text.
            if (target.size() > 255) {
                error = option + ": longer than 255 characters";
                return false;
            }
            return true;
        };
        // The entry is appended only after it parsed, so variables holds no half-read ones.
        auto variable = [&](PlcPollVariable::Kind kind) {
            std::string value;
            PlcPollVariable parsed;
            if (!argument(value) || !PlcPollVariable::parse(kind, value, parsed, error))
                return false;
            variables.push_back(parsed);
            return true;
        };
        bool ok = true;
        std::string value;
        if (option == "--help" || option == "-h") {
            help = true;
        } else if (option == "--version") {
            version = true;
        } else if (option == "--link") {
            // The words stand for the codes 2, 1 and 0 in any case of letters; another text is
            // tried as a number, so "--link 2" equals "--link tcp".
            ok = argument(value);
            if (ok && strcasecmp(value.c_str(), "tcp") == 0)
                link = 2;
            else if (ok && strcasecmp(value.c_str(), "bluetooth") == 0)
                link = 1;
            else if (ok && strcasecmp(value.c_str(), "none") == 0)
                link = 0;
            else if (ok) {
                long code;
                ok = PlcPollVariable::parseNumber(value, 0, 0x7FFFFFFF, code);
                link = static_cast<int>(code);
                if (!ok)
                    error = "--link " + value + ": expected tcp, bluetooth, none or a code";
            }
        } else if (option == "--host") {
            ok = text(host);
        } else if (option == "--port") {
            ok = number(port, 0, 65535);
        } else if (option == "--mac") {
            ok = text(mac);
        } else if (option == "--protocol") {
            // parseProtocol sets no message. An empty error here therefore means an unknown name,
            // a filled one that argument() found no value; this needs the caller to pass error in
            // empty.
            ok = argument(value) && parseProtocol(value, protocol);
            if (!ok && error.empty())
                error = "--protocol " + value + ": unknown protocol";
        } else if (option == "--device") {
            ok = number(device, 0, 255);
        } else if (option == "--db") {
            ok = number(datablock, 0, 65535);
        } else if (option == "--rack") {
            ok = number(rack, 0, 0x7FFFFFFF);
        } else if (option == "--slot") {
            ok = number(slot, 0, 0x7FFFFFFF);
        } else if (option == "--word-swap") {
            wordSwap = true;
        } else if (option == "--reg32") {
            reg32 = true;
        } else if (option == "--poll-interval") {
            ok = number(pollInterval, 0, 0x7FFFFFFF);
        } else if (option == "--life-bit") {
            ok = text(lifeBit);
        } else if (option == "--once") {
            once = true;
        } else if (option == "--timeout") {
            ok = number(timeoutMs, 0, 0x7FFFFFFF);
            // timeoutMs alone cannot tell an explicit 10000 from the default.
            timeoutGiven = true;
        } else if (option == "--int") {
            ok = variable(PlcPollVariable::Kind::int16);
        } else if (option == "--dint") {
            ok = variable(PlcPollVariable::Kind::int32);
        } else if (option == "--bool") {
            ok = variable(PlcPollVariable::Kind::boolean);
        } else if (option == "--byte") {
            ok = variable(PlcPollVariable::Kind::byte);
        } else if (option == "--string") {
            ok = variable(PlcPollVariable::Kind::string);
        } else if (option == "--write") {
            ok = argument(value);
            // The first equals sign splits: in "Register:10=5" it is at index 11, giving the
            // target "Register:10" and the value "5". A missing sign, or nothing after it, is
            // refused.
            const auto equals = value.find('=');
            Write write;
            if (ok && (equals == std::string::npos || equals + 1 == value.size())) {
                error = "--write " + value + ": expected AREA:ADDR=VALUE";
                ok = false;
            }
            // The kind int16 is provisional: it makes the parser accept AREA:ADDR and refuse a
            // length. PlcPollWrite::prepare settles the real kind. The leading ok keeps the
            // message of an earlier failure.
            ok = ok && PlcPollVariable::parse(PlcPollVariable::Kind::int16, value.substr(0, equals), write.target, error);
            if (ok) {
                write.value = value.substr(equals + 1);
                writes.push_back(write);
            }
        } else {
            error = "unknown option " + option;
            ok = false;
        }
        if (!ok)
            return false;
    }
    // --help and --version do not stop the loop, so a bad option after them still fails; they only
    // lift the demand for a variable or a write.
    if (!help && !version && variables.empty() && writes.empty()) {
        error = "nothing to do: give variables to watch (--int, --dint, --bool, --byte, --string) or --write";
        return false;
    }
    return true;
}
