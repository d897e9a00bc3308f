#pragma once
// One channel of a page as the simulated PLC sees it: its protocol and the parameters that
// shape what the PLC must answer, and where each variable the objects name lies in that PLC.
#include "simulation/SimVariable.h"

#include <optional>
#include <string>

struct SimChannel {
    // What an object asks of the server for one variable.
    struct Request {
        int area = 0;
        int datablock = 0;
        int address = 0;
        SimVariable::Type type = SimVariable::Type::Int16;
        int length = 0;  // characters of a string
        int device = 0;  // Modbus unit; 0 (or anything outside 1 to 255) is the channel's
    };

    int number = 0;
    int protocol = 0;   // PLC_PROTOCOL_*
    std::string host;
    int port = 0;
    int unit = 1;       // the default Modbus unit, the COMLI slave
    int defaultDatablock = 0;
    int rack = 0;
    int slot = 0;
    bool longRegisters = false;  // Modbus class 1: registers below 512 hold 32 bits
    bool wordSwap = false;
    int lifeBitAddress = -1;     // bit address of the life-bit word; -1 without one
    int plc = 0;                 // the simulated PLC that serves it

    static bool isModbus(int protocol);
    // "Modbus/TCP class 1" and the like; empty for a protocol plcsim does not serve.
    static std::string protocolName(int protocol);
    std::string describe() const;  // "channel 0 (Modbus/TCP class 1 on 127.0.0.1:5020)"

    // The variable a request names, or nothing with the reason in why (an area the protocol
    // does not have); a request the server answers itself (system registers) gives nothing
    // with why empty.
    std::optional<SimVariable> locate(const Request& request, std::string& why) const;
    // The life-bit word the server writes once a second, when the channel has one.
    std::optional<SimVariable> lifeBit() const;

private:
    std::optional<SimVariable> locateModbus(const Request& r, std::string& why) const;
    std::optional<SimVariable> locateComli(const Request& r, std::string& why) const;
    std::optional<SimVariable> locateS7(const Request& r, std::string& why) const;
};
