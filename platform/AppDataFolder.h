#pragma once
// The folder of application data common to all users. On Linux that is the first folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) that exists and the user may write; when
// none is writable, the user's $XDG_DATA_HOME (default ~/.local/share), so settings still
// persist. Without either the call fails and callers fall back to the current directory.
#include "platform/WinTypes.h"

#include <cstddef>

constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_FLAG_CREATE = 0x8000;
constexpr DWORD SHGFP_TYPE_CURRENT = 0;
constexpr DWORD SHGFP_TYPE_DEFAULT = 1;
constexpr std::size_t MAX_PATH = 260;

// Writes the folder (without trailing slash) into path, which holds MAX_PATH characters.
// Only CSIDL_COMMON_APPDATA is known; with CSIDL_FLAG_CREATE a missing user data folder is
// created. Returns S_OK, or E_FAIL / E_INVALIDARG with path empty.
HRESULT SHGetFolderPathA(HWND owner, int folder, void* token, DWORD flags, LPSTR path);

// Creates one folder; FALSE when it exists already or cannot be made (errno tells which).
BOOL CreateDirectoryA(LPCSTR path, void* securityAttributes);
