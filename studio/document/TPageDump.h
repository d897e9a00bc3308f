#pragma once
// A page as stable, diffable text: one "key: value" line per field, sections for the page, its
// channels and each object in list order. The password is never printed.
#include <cstdint>
#include <string>

class TPanelPage;

class TPageDump {
public:
    // flags and version as read from the file header and page record.
    static std::string describe(const TPanelPage& page, std::uint16_t version, std::uint32_t flags);
    // Text in double quotes; quotes, backslashes and bytes outside printable ASCII escaped.
    static std::string quote(const std::string& text);
};
