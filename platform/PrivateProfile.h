#pragma once
// INI files read and written with the semantics of the private-profile functions: section and
// key names match without regard to letter case, values are trimmed, a missing file, section or
// key gives the default, and writing keeps every other line of the file.
#include "platform/WinTypes.h"

// The value as a signed decimal number (leading blanks and sign allowed, reading stops at the
// first other character; a value without digits is 0); the default when the key is missing.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName);

// Copies the value (or the default) into buffer, cut to size - 1 characters, and returns the
// number of characters copied. A null section lists the section names, a null key the keys of
// the section, each zero-terminated with a second zero at the end.
DWORD GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                              DWORD size, LPCSTR fileName);

// Sets key to value, adding the section or the key at its end when missing. A null value
// removes the key, a null key the whole section. The file is replaced in one step, so a reader
// never sees half of it. Returns FALSE with errno set when the file cannot be written.
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
