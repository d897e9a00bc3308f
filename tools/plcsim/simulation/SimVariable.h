#pragma once
// One variable of a simulated PLC as the page's objects use it: its name, its type, where its
// value lies in the PLC memory and how it is laid out there, and its behaviour.
#include "memory/PlcMemory.h"
#include "simulation/SimBehaviour.h"

#include <string>
#include <vector>

struct SimVariable {
    enum class Type { Bit, Byte, Int16, Int32, Float, String };
    enum class Layout {
        Cell,            // one cell; a bit is bit `bit` of it, or the cell itself when bit < 0
        WordPair,        // two 16-bit cells, the high half first (low half first when swapped)
        BigEndian,       // 2 or 4 byte cells, the most significant first
        LowFirstBytes,   // 2 byte cells, the low byte first
        RegisterString,  // 16-bit cells of two characters each, the high byte first
        S7String,        // byte cells: maximum length, current length, the characters
    };

    int channel = 0;   // the first channel that names it
    std::string name;  // unique on its PLC, such as Device1.R100 or DB1.DBW10
    Type type = Type::Int16;
    bool isSigned = false;
    int length = 0;    // characters of a string
    PlcMemory::SpaceKey key;
    int cell = 0;
    int bit = -1;
    int cells = 1;
    Layout layout = Layout::Cell;
    bool swapped = false;
    SimBehaviour behaviour;
    std::vector<std::string> users;  // the objects that show or write it, for the .sim file

    // "0:Device1.R100".
    std::string fullName() const { return std::to_string(channel) + ":" + name; }
    bool isText() const { return type == Type::String; }
    // The lowest and highest value the variable takes (a bit 0 and 1).
    double lowest() const;
    double highest() const;
    bool overlaps(const PlcMemory::SpaceKey& other, int first, int count) const;

    double read(PlcMemory::Access& memory) const;
    // Rounds to the type (halves away from zero) and keeps within its range.
    void write(PlcMemory::Access& memory, double value) const;
    std::string readText(PlcMemory::Access& memory) const;
    void writeText(PlcMemory::Access& memory, const std::string& text) const;
    // The value as plcsim shows it: an integer, a float, or the text in quotes.
    std::string show(PlcMemory::Access& memory) const;
    // Cells first..first+cells-1 made servable.
    void serve(PlcMemory::Access& memory) const;

private:
    std::uint32_t raw(PlcMemory::Access& memory) const;
    void setRaw(PlcMemory::Access& memory, std::uint32_t value) const;
};
