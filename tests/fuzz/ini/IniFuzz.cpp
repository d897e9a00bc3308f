// Any bytes as an INI file: reading must not crash or read outside its buffers, and writing one
// key must change that key alone: every other value reads as before.
#include "platform/PrivateProfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds the process id, so fuzz workers running side by side do not overwrite each other's file.
std::string path;

// Lists the keys of a section, or the sections themselves when given null. The call fills the
// buffer with names that each end in a NUL, and the walk steps over them: "A", "Bc" gives n = 5
// and the positions 0, 2, 5.
std::vector<std::string> names(const char* section)
{
    static char buffer[1 << 16];
    const DWORD n = GetPrivateProfileString(section, nullptr, "", buffer, sizeof buffer, path.c_str());
    std::vector<std::string> result;
    for (DWORD at = 0; at < n;) {
        const std::string name(buffer + at);
        result.push_back(name);
        at += static_cast<DWORD>(name.size()) + 1;
    }
    return result;
}

std::map<std::pair<std::string, std::string>, std::string> everyValue()
{
    std::map<std::pair<std::string, std::string>, std::string> values;
    static char buffer[1 << 16];
    for (const std::string& section : names(nullptr))
        for (const std::string& key : names(section.c_str())) {
            // The default differs from an empty string, so a listed key whose lookup fails is not
            // mistaken for one with an empty value.
            GetPrivateProfileString(section.c_str(), key.c_str(), "\x01", buffer, sizeof buffer, path.c_str());
            values[{section, key}] = buffer;
            // The number is discarded; the call only puts the same value through the integer
            // parser.
            GetPrivateProfileInt(section.c_str(), key.c_str(), 7, path.c_str());
        }
    return values;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    path = "/tmp/fuzz_ini_" + std::to_string(::getpid()) + ".ini";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const auto before = everyValue();
    if (!WritePrivateProfileString("Probe", "Fuzz", "written", path.c_str()))
        std::abort();
    char buffer[16];
    GetPrivateProfileString("Probe", "Fuzz", "", buffer, sizeof buffer, path.c_str());
    if (std::string(buffer) != "written")
        std::abort();
    const auto after = everyValue();
    for (const auto& [name, value] : before) {
        // The written key is the one value allowed to change. It is matched without regard to
        // case, because INI names are, and the input may already hold it as "PROBE" and "fuzz".
        if (strcasecmp(name.first.c_str(), "Probe") == 0 && strcasecmp(name.second.c_str(), "Fuzz") == 0)
            continue;
        // Looks from before to after, so a lost or altered value aborts while the newly added key
        // does not.
        const auto it = after.find(name);
        if (it == after.end() || it->second != value)
            std::abort();
    }
    ::unlink(path.c_str());
    return 0;
}
