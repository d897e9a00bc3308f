#pragma once
// The studio's settings file, shared by all users of the machine, and the small settings that
// have no object of their own (LED default size, custom colours). Nothing about the file is
// ever reported to the user: a file that cannot be read gives the defaults, one that cannot be
// written leaves the values for this run only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TSettingsFile {
public:
    static constexpr std::size_t maxPath = 259;

    // <common application data>/Quentra/Vireton/Vireton.ini, creating the two folders; when
    // the common folder cannot be obtained, "Vireton.ini" in the current directory.
    static std::string locate();

    // 1 or 2 when the file holds one of them; any other value is ignored.
    static std::optional<int> readLedDefaultSize(const std::string& path);
    static void writeLedDefaultSize(const std::string& path, int size);

    // The sixteen colours ("Color 0" to "Color 15", 0x00bbggrr, default black).
    static std::array<std::uint32_t, 16> readCustomColours(const std::string& path);
    static void writeCustomColours(const std::string& path,
                                   const std::array<std::uint32_t, 16>& colours);
    // The program-wide array handed to the colour dialog.
    static std::array<std::uint32_t, 16>& customColours();

    // Integer keys as the settings use them: read with default, written as signed decimal.
    static int readInt(const std::string& path, const char* section, const char* key,
                       int defaultValue);
    static void writeInt(const std::string& path, const char* section, const char* key,
                         int value);
    // Flags are on only when stored as exactly 1; written as 1 or 0.
    static bool readFlag(const std::string& path, const char* section, const char* key,
                         bool defaultValue);
    static void writeFlag(const std::string& path, const char* section, const char* key,
                          bool value);
};
