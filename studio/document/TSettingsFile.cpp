/*
 * Finds the settings file and moves integers, flags and colours in and out of it through the
 * private profile calls. The typed readers and writers all end in readInt() and writeInt(), so the
 * conversion between stored text and values lives in those two. No state is kept apart from the
 * array in customColours(), which these functions neither load nor save themselves; callers pass
 * the path each time.
 */
#include "studio/document/TSettingsFile.h"

#include "platform/AppDataFolder.h"
#include "platform/PrivateProfile.h"

#include <cstdio>

namespace {

constexpr const char* ledSection = "LED Object";
constexpr const char* ledKey = "Default size";
constexpr const char* coloursSection = "Custom text colors";

std::string colourKey(int i)
{
    char key[16];
    std::snprintf(key, sizeof key, "Color %d", i);
    return key;
}

}  // namespace

std::string TSettingsFile::locate()
{
    char folder[MAX_PATH] = {};
    std::string path;
    // On failure path stays empty, so the file name appended below becomes a relative one.
    if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                   SHGFP_TYPE_DEFAULT, folder))) {
        path = folder;
        if (path.empty() || path.back() != '/')
            path += '/';
        // Failures are ignored: the folder may exist, or the file may still be readable.
        path += "Quentra";
        CreateDirectoryA(path.c_str(), nullptr);
        path += "/Vireton";
        CreateDirectoryA(path.c_str(), nullptr);
        path += '/';
    }
    path += "Vireton.ini";
    // Held in a buffer of 260 characters; a longer path cannot be named at all.
    if (path.size() > maxPath)
        path = "Vireton.ini";
    return path;
}

int TSettingsFile::readInt(const std::string& path, const char* section, const char* key,
                           int defaultValue)
{
    // The profile call returns an unsigned number; the cast brings back negative values, so a
    // stored -1 reads as -1.
    return static_cast<INT>(GetPrivateProfileInt(section, key, defaultValue, path.c_str()));
}

void TSettingsFile::writeInt(const std::string& path, const char* section, const char* key,
                             int value)
{
    WritePrivateProfileString(section, key, std::to_string(value).c_str(), path.c_str());
}

bool TSettingsFile::readFlag(const std::string& path, const char* section, const char* key,
                             bool defaultValue)
{
    // The default counts only when the key gives no value of its own; a stored 2 reads as off even
    // if the default is on.
    return readInt(path, section, key, defaultValue ? 1 : 0) == 1;
}

void TSettingsFile::writeFlag(const std::string& path, const char* section, const char* key,
                              bool value)
{
    writeInt(path, section, key, value ? 1 : 0);
}

std::optional<int> TSettingsFile::readLedDefaultSize(const std::string& path)
{
    // A missing key reads as 1 through the default, so an empty result means that the file holds
    // some other number.
    const int size = readInt(path, ledSection, ledKey, 1);
    if (size == 1 || size == 2)
        return size;
    return std::nullopt;
}

void TSettingsFile::writeLedDefaultSize(const std::string& path, int size)
{
    writeInt(path, ledSection, ledKey, size);
}

std::array<std::uint32_t, 16> TSettingsFile::readCustomColours(const std::string& path)
{
    std::array<std::uint32_t, 16> colours{};
    for (int i = 0; i < 16; ++i)
        colours[i] = static_cast<std::uint32_t>(readInt(path, coloursSection, colourKey(i).c_str(), 0));
    return colours;
}

void TSettingsFile::writeCustomColours(const std::string& path,
                                       const std::array<std::uint32_t, 16>& colours)
{
    for (int i = 0; i < 16; ++i)
        writeInt(path, coloursSection, colourKey(i).c_str(), static_cast<int>(colours[i]));
}

std::array<std::uint32_t, 16>& TSettingsFile::customColours()
{
    // Starts all black and lives until the program ends. Callers get a reference, so a change made
    // by one is seen by the others.
    static std::array<std::uint32_t, 16> colours{};
    return colours;
}
