/*
 * Plain value type with the settings of one Button, which TButtonObject reads, writes, draws and
 * acts on. The struct checks nothing itself: the object cuts the strings to the max constants and
 * masks area, datablock and background colour when fields are set.
 */
#pragma once
// The stored fields of a Button, as a new Button has them.
#include "studio/document/TLogFont.h"

#include <array>
#include <cstdint>
#include <string>

struct TButtonFields {
    // Marks a bit, lamp colour or function key as not set; 0 cannot do that because it is a usable
    // bit number and colour index.
    static constexpr std::uint16_t none = 0xFFFF;
    static constexpr std::size_t maxText = 255;
    static constexpr std::size_t maxPageName = 8;
    static constexpr std::size_t maxWindowText = 255;
    static constexpr std::size_t maxPassword = 40;
    // Drawing uses slots 1 to 4 only.
    static constexpr std::size_t imageSlots = 8;
    static constexpr std::size_t activationEntries = 2;

    struct Activation {
        std::uint16_t reserved = 0;
        std::uint16_t datablock = 0;
        std::uint16_t area = 0;
        std::uint16_t bit = none;
        std::uint16_t invert = 0;
        bool operator==(const Activation&) const = default;
    };

    std::string text = "Text";
    bool ownFont = false;
    TLogFont font;
    std::uint32_t textColour = 0;
    bool multiLine = false;
    std::uint16_t action = 0;
    std::string pageName;
    std::uint16_t bitAddress = none;
    std::uint16_t numberArgument = 1;
    std::uint16_t reg = 100;
    std::uint16_t value = 0;
    std::string windowClass;
    std::string windowTitle;
    std::string password;
    std::uint16_t functionKey = none;
    std::uint16_t functionKeyReserved = 0;
    int area = 0;       // 0 to 15
    int datablock = 0;  // 0 to 65535
    bool avoidRead = false;
    bool lighted = false;
    std::uint16_t lampBit = none;
    bool invert = false;
    std::uint16_t lampColour = none;
    int backgroundColour = 0;  // 0 to 31
    bool useStandardColors = true;
    bool imageButton = false;
    std::array<std::string, imageSlots> imageFiles;
    std::array<Activation, activationEntries> activation;

    // Compares member by member, so a field added later is included without further work.
    bool operator==(const TButtonFields&) const = default;
};
