#pragma once
// Drives one protocol driver as the communication thread does, fed by a DriverFuzzLink. A
// writer thread places one write of each kind meanwhile, so write answers are parsed too.
// Byte 0 of the input holds the run's options, byte 1 the driver's; the rest feeds the link.
// Afterwards every read and validity test of the registered variables must answer.
#include <cstddef>
#include <cstdint>
#include <functional>

class PlcProtocolDriverTransaction;

struct DriverFuzzVariable {
    int area;
    int db;
    int address;
    // 1 boolean, 8 byte, 16, 32, or a string of 'length' characters.
    int size;
    int length = 0;
};

int runDriverFuzz(PlcProtocolDriverTransaction& driver, const DriverFuzzVariable* variables,
                  std::size_t count, const std::uint8_t* data, std::size_t size);
