/*
 * Turns a request (area, address, type) into a SimVariable that says which memory space and cells
 * hold the value, how they are laid out and what the variable is called. locate screens out the
 * requests that get no variable and hands the rest to one function per protocol, which builds its
 * result through at. An empty result has two meanings: with why empty there is nothing to report,
 * with why filled the channel cannot serve the request, so an early return must leave why in the
 * right state. lifeBit goes through locate too, except for COMLI, whose word has its own byte
 * order.
 */
#include "simulation/SimChannel.h"

#include "plcvar/interface/IDatabaseServer.h"

#include <cstdio>

namespace {

using Kind = PlcMemory::SpaceKind;
using Type = SimVariable::Type;
using Layout = SimVariable::Layout;

// Registers from here up are the server's own and never reach the PLC.
constexpr int modbusSystemRegisters = 0xFC00;
constexpr int s7SystemAddresses = 61440;
constexpr int comliSystemRegisters = 0xF000;

// Patterns may use fewer than three numbers, as snprintf ignores surplus arguments; the text is
// cut at 63 characters.
std::string format(const char* pattern, int a, int b = 0, int c = 0)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// A bit of -1 means the value fills its cells; 0 and up picks one bit out of the cell.
SimVariable at(int channel, std::string name, Type type, PlcMemory::SpaceKey key, int cell, int cells,
               Layout layout = Layout::Cell, int bit = -1)
{
    SimVariable v;
    v.channel = channel;
    v.name = std::move(name);
    v.type = type;
    v.key = key;
    v.cell = cell;
    v.cells = cells;
    v.layout = layout;
    v.bit = bit;
    return v;
}

bool isHolding(int area) { return area == PLC_AREA_DEFAULT || area == PLC_AREA_REGISTER; }

std::string notServed(int area, const SimChannel& channel)
{
    static const char* const names[] = {"Default", "Datablock", "Input", "Memory", "Output", "Register",
                                        "System", "Local", "Analog input", "Const", "Objects", "Other",
                                        "Counters", "Timers"};
    // The area number is the index into the table, so the names must stay in the order of the
    // PLC_AREA constants; a number outside it becomes "Other" instead of reading past the end.
    const char* name = area >= 0 && area <= PLC_AREA_TIMERS ? names[area] : "Other";
    return std::string("the area ") + name + " is not served by " + SimChannel::protocolName(channel.protocol);
}

}  // namespace

bool SimChannel::isModbus(int protocol)
{
    return protocol == PLC_PROTOCOL_MODBUS_TCP_CLASS0 || protocol == PLC_PROTOCOL_MODBUS_TCP_CLASS1 ||
           protocol == PLC_PROTOCOL_MODBUS_RTU_CLASS1;
}

std::string SimChannel::protocolName(int protocol)
{
    switch (protocol) {
    case PLC_PROTOCOL_COMLI: return "COMLI";
    case PLC_PROTOCOL_MODBUS_TCP_CLASS0: return "Modbus/TCP class 0";
    case PLC_PROTOCOL_MODBUS_TCP_CLASS1: return "Modbus/TCP class 1";
    case PLC_PROTOCOL_MODBUS_RTU_CLASS1: return "Modbus RTU class 1";
    case PLC_PROTOCOL_SIEMENS_S7_ISO_ON_TCP: return "S7 ISO-on-TCP";
    default: return {};
    }
}

std::string SimChannel::describe() const
{
    return "channel " + std::to_string(number) + " (" + protocolName(protocol) + " on " + host + ":" +
           std::to_string(port) + ")";
}

std::optional<SimVariable> SimChannel::locate(const Request& r, std::string& why) const
{
    why.clear();
    // These leave with why still empty, so the caller sees a request without a variable and not an
    // error. The negative address must go here, before the shifts and cell numbers below are
    // derived from it.
    if (r.area == PLC_AREA_SYSTEM || r.area == PLC_AREA_LOCAL || r.area == PLC_AREA_CONST ||
        r.area == PLC_AREA_OBJECTS || r.address < 0)
        return std::nullopt;
    if (isModbus(protocol))
        return locateModbus(r, why);
    if (protocol == PLC_PROTOCOL_COMLI)
        return locateComli(r, why);
    // Whatever is neither Modbus nor COMLI is treated as S7.
    return locateS7(r, why);
}

std::optional<SimVariable> SimChannel::locateModbus(const Request& r, std::string& why) const
{
    // The unit is part of the space key, so the same register number on two units is two separate
    // cells. A request without a valid unit falls back to the channel's.
    const int device = r.device >= 1 && r.device <= 255 ? r.device : unit;
    const std::string prefix = "Device" + std::to_string(device) + ".";
    const bool class1 = protocol != PLC_PROTOCOL_MODBUS_TCP_CLASS0;
    const PlcMemory::SpaceKey holding{plc, Kind::HoldingRegisters, device};
    const PlcMemory::SpaceKey inputs{plc, Kind::InputRegisters, device};
    // A bit address counts 16 bits to a register: 35 is register 2, bit 3. Other types give the
    // register number directly.
    const int reg = r.type == Type::Bit ? r.address >> 4 : r.address;
    // 0xFFFFF is bit 15 of register 0xFFFF, the last one a 16-bit register number reaches.
    if (r.type == Type::Bit && r.address > 0xFFFFF)
        return std::nullopt;
    if (r.type != Type::Bit && reg >= modbusSystemRegisters)
        return std::nullopt;
    // With long registers, a number below 512 names one 32-bit cell in a space of its own. Bit,
    // 16-bit and 32-bit requests must all take this same choice, or R5 and DR5 would refer to
    // different memory.
    const bool wideCell = longRegisters && class1 && isHolding(r.area) && reg < 512;
    const PlcMemory::SpaceKey wide{plc, Kind::LongRegisters, device};
    switch (r.type) {
    case Type::Bit:
        if (isHolding(r.area))
            return at(number, prefix + format("R%d:%d", reg, r.address & 15), Type::Bit, wideCell ? wide : holding,
                      reg, 1, Layout::Cell, r.address & 15);
        if (class1 && r.area == PLC_AREA_ANALOG_INPUT)
            return at(number, prefix + format("AI%d:%d", reg, r.address & 15), Type::Bit, inputs, reg, 1,
                      Layout::Cell, r.address & 15);
        // Inputs and coils are numbered bit by bit, so the undivided address is the cell and no
        // bit index is given: address 35 is Q35, not register 2.
        if (class1 && (r.area == PLC_AREA_INPUT || r.area == PLC_AREA_OUTPUT) && r.address <= 0xFFFF)
            return at(number, prefix + format(r.area == PLC_AREA_INPUT ? "I%d" : "Q%d", r.address), Type::Bit,
                      {plc, r.area == PLC_AREA_INPUT ? Kind::DiscreteInputs : Kind::Coils, device}, r.address, 1);
        break;
    case Type::Int16:
        if (isHolding(r.area))
            return at(number, prefix + format("R%d", reg), Type::Int16, wideCell ? wide : holding, reg, 1);
        if (class1 && r.area == PLC_AREA_ANALOG_INPUT)
            return at(number, prefix + format("AI%d", reg), Type::Int16, inputs, reg, 1);
        break;
    case Type::Int32:
    case Type::Float:
        // One wide cell holds the full value, so neither a second register nor the word order
        // plays a part here.
        if (wideCell)
            return at(number, prefix + format("DR%d", reg), r.type, wide, reg, 1);
        if (reg + 1 > 0xFFFF)
            return std::nullopt;
        if (isHolding(r.area) || (class1 && r.area == PLC_AREA_ANALOG_INPUT)) {
            // Two neighbouring registers carry the value: DR600 covers 600 and 601, and the
            // channel's wordSwap says which of them holds the high half.
            SimVariable v = at(number, prefix + format(isHolding(r.area) ? "DR%d" : "DAI%d", reg), r.type,
                               isHolding(r.area) ? holding : inputs, reg, 2, Layout::WordPair);
            v.swapped = wordSwap;
            return v;
        }
        break;
    case Type::String:
        // Two characters go to a register and one more register is added for the end: length 10
        // takes 6 registers, length 9 takes 5. The last one, reg + length / 2, must still be a
        // valid register number.
        if (isHolding(r.area) && r.length >= 1 && reg + r.length / 2 <= 0xFFFF) {
            SimVariable v = at(number, prefix + format("STRING%d", reg), Type::String, holding, reg,
                               std::min(r.length, 254) / 2 + 1, Layout::RegisterString);
            v.length = r.length;
            return v;
        }
        break;
    case Type::Byte:
        break;
    }
    // Cases that break out of the switch end here, with the reason filled in, unlike the silent
    // returns above.
    why = notServed(r.area, *this) + (r.type == Type::Byte ? " as a byte" : "");
    return std::nullopt;
}

std::optional<SimVariable> SimChannel::locateComli(const Request& r, std::string& why) const
{
    const PlcMemory::SpaceKey io{plc, Kind::ComliIO, 0};
    const PlcMemory::SpaceKey registers{plc, Kind::ComliRegisters, 0};
    const bool registerArea = r.area == PLC_AREA_DEFAULT || r.area == PLC_AREA_REGISTER;
    // The limit applies to registers alone; an I/O address this high goes on to the checks below.
    if (r.type != Type::Bit && registerArea && r.address >= comliSystemRegisters)
        return std::nullopt;
    switch (r.type) {
    case Type::Bit:
        // I/O bits lie eight to a byte in 2048 bytes and are named in octal: address 10 is M12,
        // byte 1, bit 2.
        if ((r.area == PLC_AREA_DEFAULT || r.area == PLC_AREA_MEMORY) && (r.address >> 3) < 2048)
            return at(number, format("M%o", r.address), Type::Bit, io, r.address >> 3, 1, Layout::Cell,
                      r.address & 7);
        // Registers hold 16 bits, so here the address splits by 16 and the name is decimal: 35 is
        // R2:3.
        if (r.area == PLC_AREA_REGISTER && (r.address >> 4) < 3072)
            return at(number, format("R%d:%d", r.address >> 4, r.address & 15), Type::Bit, registers,
                      r.address >> 4, 1, Layout::Cell, r.address & 15);
        break;
    case Type::Int16:
        if (registerArea && r.address < 3072)
            return at(number, format("R%d", r.address), Type::Int16, registers, r.address, 1);
        // The address of an I/O word is a bit address too, and its low three bits are dropped for
        // the cell: 16 is MW20 in octal and takes bytes 2 and 3. Both bytes must lie inside the
        // area.
        if (r.area == PLC_AREA_MEMORY && (r.address >> 3) + 1 < 2048)
            return at(number, format("MW%o", r.address), Type::Int16, io, r.address >> 3, 2, Layout::BigEndian);
        break;
    case Type::Int32:
    case Type::Float:
        if (registerArea && r.address + 1 < 3072)
            return at(number, format("DR%d", r.address), r.type, registers, r.address, 2, Layout::WordPair);
        break;
    default:
        break;
    }
    why = notServed(r.area, *this) +
          (r.type == Type::String ? " as a string" : r.type == Type::Byte ? " as a byte" : " at this address");
    return std::nullopt;
}

std::optional<SimVariable> SimChannel::locateS7(const Request& r, std::string& why) const
{
    std::string prefix;
    PlcMemory::SpaceKey key{plc, Kind::Datablock, 0};
    switch (r.area) {
    case PLC_AREA_DEFAULT:
    case PLC_AREA_DATABLOCK: {
        // Datablock 0 in the request means the channel's default, which may itself be 0; then the
        // range check below gives the reason.
        const int db = r.datablock != 0 ? r.datablock : defaultDatablock;
        if (db < 1 || db > 65535) {
            why = "no datablock: the object names none and the channel has no default datablock";
            return std::nullopt;
        }
        key.number = db;
        prefix = "DB" + std::to_string(db) + ".DB";
        break;
    }
    case PLC_AREA_INPUT: key.kind = Kind::Inputs; prefix = "I"; break;
    case PLC_AREA_OUTPUT: key.kind = Kind::Outputs; prefix = "Q"; break;
    case PLC_AREA_MEMORY: key.kind = Kind::Marks; prefix = "M"; break;
    case PLC_AREA_COUNTERS:
    case PLC_AREA_TIMERS:
        // Each counter or timer is one cell holding one 16-bit value, so the address is its number
        // and not a byte offset.
        if (r.type != Type::Int16) {
            why = notServed(r.area, *this) + " but as 16-bit values";
            return std::nullopt;
        }
        if (r.address >= s7SystemAddresses)
            return std::nullopt;
        return at(number, format(r.area == PLC_AREA_COUNTERS ? "C%d" : "T%d", r.address), Type::Int16,
                  {plc, r.area == PLC_AREA_COUNTERS ? Kind::Counters : Kind::Timers, 0}, r.address, 1);
    default:
        why = notServed(r.area, *this);
        return std::nullopt;
    }
    const bool datablock = key.kind == Kind::Datablock;
    // A datablock's names carry their width after "DB": DBX, DBB, DBW, DBD.
    const auto name = [&](const char* width, int byte) {
        // Outside a datablock the X is left out: byte 4, bit 3 is DB5.DBX4.3 in a datablock but
        // M4.3 among the marks, while a word is DB5.DBW4 or MW4.
        return prefix + (datablock ? width : (width[0] == 'X' ? "" : width)) + std::to_string(byte);
    };
    // A bit address counts bits and not bytes, so it is not held against this byte limit.
    if (r.type != Type::Bit && r.address >= s7SystemAddresses)
        return std::nullopt;
    switch (r.type) {
    case Type::Bit:
        return at(number, name("X", r.address >> 3) + "." + std::to_string(r.address & 7), Type::Bit, key,
                  r.address >> 3, 1, Layout::Cell, r.address & 7);
    case Type::Byte:
        return at(number, name("B", r.address), Type::Byte, key, r.address, 1);
    // S7 areas are byte cells, so a word takes two and a double word four, high byte first;
    // neighbouring addresses such as W4 and W5 share a byte.
    case Type::Int16:
        return at(number, name("W", r.address), Type::Int16, key, r.address, 2, Layout::BigEndian);
    case Type::Int32:
    case Type::Float:
        return at(number, name("D", r.address), r.type, key, r.address, 4, Layout::BigEndian);
    case Type::String: {
        if (r.length < 1)
            return std::nullopt;
        // The prefix DB5.DB loses its last three characters and becomes DB5.STRING10. The two
        // extra cells are the header in front of the characters, the maximum and the current
        // length, so a 20-character string takes 22 bytes.
        SimVariable v = at(number, (datablock ? prefix.substr(0, prefix.size() - 3) + "." : prefix) + "STRING" +
                                       std::to_string(r.address),
                           Type::String, key, r.address, std::min(r.length, 254) + 2, Layout::S7String);
        // The length must be capped just as the cell count is, because readText and writeText run
        // over length characters behind the header.
        v.length = std::min(r.length, 254);
        return v;
    }
    }
    return std::nullopt;
}

std::optional<SimVariable> SimChannel::lifeBit() const
{
    if (lifeBitAddress < 0)
        return std::nullopt;
    std::string why;
    if (protocol == PLC_PROTOCOL_COMLI) {
        // The COMLI driver sends the word as two I/O bytes, the low one first.
        if ((lifeBitAddress >> 3) + 1 >= 2048)
            return std::nullopt;
        // LowFirstBytes sets this word apart from an ordinary MW word, which locate would return
        // with the high byte first.
        return at(number, format("LIFE%o", lifeBitAddress), Type::Int16, {plc, Kind::ComliIO, 0},
                  lifeBitAddress >> 3, 2, Layout::LowFirstBytes);
    }
    // Area and type keep their defaults, a 16-bit word in area 0. The bit address becomes the
    // address of its word: 160 is register 10 on Modbus and byte 20 on S7. The reason for a
    // failure is dropped, so such a channel simply has no life bit.
    Request r;
    r.address = isModbus(protocol) ? lifeBitAddress >> 4 : lifeBitAddress >> 3;
    return locate(r, why);
}
