#pragma once
// One --write, typed and checked before anything is sent: the kind comes from a variable watched
// at the same address, otherwise from the area (bits for Input and Output, 16-bit registers
// elsewhere); the value must fit that kind, and the channel's protocol must have the area.
#include "PlcPollOptions.h"

#include <string>
#include <vector>

class PlcPollWrite {
public:
    PlcPollVariable target;  // the kind it is written and read back as
    std::string value;       // as given
    bool isFloat = false;
    long long number = 0;
    float real = 0.0f;

    // False with a message that says what is accepted; nothing is written then.
    static bool prepare(const PlcPollOptions::Write& given, const std::vector<PlcPollVariable>& watched, int protocol,
                        PlcPollWrite& write, std::string& error);
    // Local registers and constants: the server answers them without the PLC.
    bool answeredByServer() const;
    // "AREA:ADDR=VALUE" as given.
    std::string text() const { return target.text + "=" + value; }
};
