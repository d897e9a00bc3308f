#pragma once
// The stored fields a Numeric variable adds to the Text fields (the PHYS record is held apart,
// since each object owns its own), kept together so clones and snapshots copy them at once.
#include "studio/objects/TNumberFormat.h"

#include <cstdint>
#include <string>

struct TNumericFields {
    static constexpr std::uint16_t noAddress = 0xFFFF;
    static constexpr int maxStringLength = 254;
    static constexpr std::size_t textFileSize = 13;     // fixed text, at most 12 characters
    static constexpr std::size_t defaultTextSize = 81;  // fixed text, at most 80 characters

    int area = 0;
    int datablock = 0;  // Siemens datablock, or the numeric ID of another object (Objects area)
    std::uint16_t address = noAddress;
    std::uint16_t format = 0;
    bool use32Bit = false;
    int stringLength = maxStringLength;
    TNumberFormat number;
    std::string textFile = "larmtext.txt";
    std::string defaultText = "?";
    bool oem = false;
    bool allowChange = false;
    bool showDesignation = true;
    bool showType = true;
    bool showComment = false;
    bool password = false;

    bool operator==(const TNumericFields&) const = default;
};
