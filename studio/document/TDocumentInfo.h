#pragma once
// Document information of a page, shown in the Information dialog. The time stamp and the
// original file name are set by each save.
#include <array>
#include <cstdint>
#include <string>

struct TDocumentInfo {
    // Local time in the stored layout: year, month, day of week, day, hour, minute, second,
    // milliseconds.
    std::array<std::uint16_t, 8> timeStamp{};
    bool timeStampValid = false;
    std::string author;
    std::string organization;
    std::string project;
    std::string version;
    std::string comment;
    std::string originalFileName;
    std::string legalCopyright;
    std::string legalTrademark;
    // Bit 0 always set after loading, bit 3 the "Show" box beside "Project"; other bits kept.
    std::uint32_t displayFlags = 0x21;

    static constexpr std::uint32_t displayTimeStamp = 0x01;
    static constexpr std::uint32_t displayProject = 0x08;

    bool operator==(const TDocumentInfo&) const = default;
};
