#pragma once
// The stored fields of an Input field, but its PHYS record.
#include "studio/document/TLogFont.h"
#include "studio/objects/TNumberFormat.h"

#include <cstdint>

struct TInputFields {
    std::uint16_t reg = 100;  // 65535: none
    std::uint16_t format = 0;  // 0 unsigned, 1 signed, 2 PHYS, 6 float, 7 hexadecimal
    bool doubleRegister = false;
    int area = 0;
    int datablock = 0;
    bool effect3D = true;
    bool fit = true;
    bool password = false;
    bool showDesignation = true;
    bool showType = true;
    bool showComment = false;
    TLogFont font;
    std::uint32_t textColour = 0;
    std::uint16_t reservedA = 0xFFFF;
    std::uint16_t reservedB = 0xFFFF;
    TNumberFormat number = TNumberFormat::forMissingRecord();

    bool operator==(const TInputFields&) const = default;
};
