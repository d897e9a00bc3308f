#pragma once
// The stored fields of a Radio button.
#include "studio/objects/checkbox/TButtonControlFields.h"

#include <cstdint>

struct TRadioButtonFields : TButtonControlFields {
    int address = -1;  // -1 = none
    int value = -1;    // the value the button stands for; -1 = none
    // Kept as read and written back.
    std::uint8_t reservedByte = 0;
    std::uint32_t reservedWord = 0;

    bool operator==(const TRadioButtonFields&) const = default;
};
