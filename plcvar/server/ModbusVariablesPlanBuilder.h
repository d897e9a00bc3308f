#pragma once
// Builds a Modbus poll plan: block reads that cover every marked register, coil or input, at most
// 256 of them. The optimizer lets a register block (or a byte block of bits) reach over addresses
// nobody asked for, so that several variables come with one request.
#include "plcvar/server/ModbusVariablesManagerBoolean.h"
#include "plcvar/server/ModbusVariablesManagerInt16.h"

#include <cstdint>
#include <vector>

class ModbusVariablesPlanBuilder {
public:
    static constexpr int maxEntries = 256;
    // Holding registers below this address hold 32 bits each in the 32-bit register mode.
    static constexpr int register32Limit = 512;

    enum Type : std::uint8_t { coils = 0, discreteInputs = 1, inputRegisters = 2, holdingRegisters = 3 };
    struct Entry {
        Type type;
        int first;
        int last;
        int device;
        // A bit block read and stored as whole bytes.
        bool wholeBytes = false;
        bool operator==(const Entry&) const = default;
    };

    // maxBlockSize is the largest register count of one read (1 to 125).
    ModbusVariablesPlanBuilder(int maxBlockSize, bool optimizer);

    // Each appends its blocks device by device, address by address. Once a block does not fit
    // into the 256 entries, building stops for good: it and every later block are dropped.
    void addRegisters(const ModbusVariablesManagerInt16& images, Type type);
    // Holding registers of a PLC with 32-bit registers below address 512.
    void addRegisters32(const ModbusVariablesManagerInt16& images);
    // In full-byte mode blocks cover whole bytes: first is 8 × (first byte), last 8 × (last byte).
    // A device whose image was marked by bytes gets byte blocks in either mode.
    void addBits(const ModbusVariablesManagerBoolean& images, Type type, bool fullBytes);

    const std::vector<Entry>& entries() const { return plan; }
    bool full() const { return stopped; }

private:
    bool append(Type type, int first, int last, int device, bool wholeBytes = false);
    void addRegisterBlocks(const ModbusVariablesManagerInt16& images, Type type, bool registers32);
    // How many registers a block starting at first may span.
    int registerReach(int first, bool registers32) const;
    // The shorter of two register blocks, capped at 32: the bit windows derive from it.
    int bitUnit() const;

    int blockSize;
    bool optimizerOn;
    bool stopped = false;
    std::vector<Entry> plan;
};
