#pragma once
// The stored fields of a Slider.
#include <cstdint>

struct TSliderFields {
    int area = 0;
    int datablock = 0;
    std::int32_t address = -1;  // none
    bool is32Bit = false;
    std::int32_t minimum = 0;
    std::int32_t maximum = 65535;
    std::int32_t format = 0;  // 0 unsigned, 1 signed
    std::int32_t deadZone = 0;
    bool updateImmediately = false;
    bool returnToZero = false;

    bool operator==(const TSliderFields&) const = default;
};
