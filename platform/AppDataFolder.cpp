/*
 * Answers the Windows request for the shared application data folder by probing the file system.
 * commonFolder picks the folder from the environment and SHGetFolderPathA turns its answer into a
 * result code, an empty string meaning that none was found. Nothing is cached, so each call reads
 * the environment and probes again.
 */
#include "platform/AppDataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isWritableFolder(const std::string& path)
{
    // Making files in a folder takes both write and search permission, hence the two access bits.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

// Makes path and its missing parents.
bool makeFolders(const std::string& path)
{
    // Starting at 1 skips the root: "/a/b" makes "/a", then "/a/b". EEXIST also comes back for a
    // plain file, which the final check turns down.
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/')
            continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return isWritableFolder(path);
}

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string commonFolder(bool create)
{
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t colon = list.find(':', start);
        if (colon == std::string::npos)
            colon = list.size();
        const std::string dir = withoutTrailingSlash(list.substr(start, colon - start));
        // Only absolute entries count; XDG says relative ones are to be ignored.
        if (!dir.empty() && dir.front() == '/' && isWritableFolder(dir))
            return dir;
        // After the last entry this passes list.size() and ends the loop.
        start = colon + 1;
    }
    std::string home;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
        home = dataHome;
    else if (const char* user = std::getenv("HOME"); user && *user == '/')
        home = std::string(user) + "/.local/share";
    home = withoutTrailingSlash(home);
    if (home.empty())
        return {};
    if (isWritableFolder(home) || (create && makeFolders(home)))
        return home;
    return {};
}

}  // namespace

HRESULT SHGetFolderPathA(HWND, int folder, void*, DWORD, LPSTR path)
{
    if (!path)
        return E_INVALIDARG;
    path[0] = '\0';
    // The create flag is masked off first, so 0x8023 is accepted like 0x0023.
    if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_COMMON_APPDATA)
        return E_INVALIDARG;
    const std::string found = commonFolder((folder & CSIDL_FLAG_CREATE) != 0);
    // The terminating zero needs a place too, so the longest path that fits has 259 characters.
    if (found.empty() || found.size() >= MAX_PATH)
        return E_FAIL;
    std::memcpy(path, found.c_str(), found.size() + 1);
    return S_OK;
}

BOOL CreateDirectoryA(LPCSTR path, void*)
{
    return path && ::mkdir(path, 0777) == 0 ? TRUE : FALSE;
}
