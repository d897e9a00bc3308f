#pragma once
// plcpoll's command line: the channel's parameters, the variables to watch and the writes.
#include "PlcPollVariable.h"

#include <string>
#include <vector>

class PlcPollOptions {
public:
    struct Write {
        PlcPollVariable target;
        std::string value;
    };

    int link = 2;
    std::string host = "127.0.0.1";
    int port = 502;
    std::string mac;
    int protocol = 6;
    int device = 1;
    int datablock = 0;
    int rack = 0;
    int slot = 0;
    bool wordSwap = false;
    bool reg32 = false;
    int pollInterval = 100;
    std::string lifeBit;
    bool once = false;
    int timeoutMs = 10000;
    bool timeoutGiven = false;
    std::vector<PlcPollVariable> variables;
    std::vector<Write> writes;
    bool help = false;
    bool version = false;

    // False with a message in error on any malformed option; help is set for --help, version
    // for --version.
    bool parse(int argc, const char* const* argv, std::string& error);

    static const char* usage();
    // A protocol by code or by name ("modbus-tcp-class1", "Modbus/TCP Class 1", "s7", ...).
    static bool parseProtocol(const std::string& text, int& code);
    // The name the communication dialog lists for a protocol code.
    static std::string protocolName(int code);
};
