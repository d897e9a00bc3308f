#pragma once
// In-process component system: classes are found in the registry by their CLSID and their
// module (the InprocServer32 path) is loaded with dlopen and asked for its class factory.
#include "platform/ComTypes.h"

#include <string>

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;

// S_OK on the thread's first call, S_FALSE on further ones; pair each with CoUninitialize.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Only in-process servers exist here. REGDB_E_CLASSNOTREG when the class is not registered,
// CO_E_DLLNOTFOUND when its module cannot be loaded, CO_E_ERRORINDLL when it lacks the entry point,
// CO_E_NOTINITIALIZED before CoInitialize on this thread.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID riid, void** object);
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object);
// Unloads every loaded module whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as registry keys name classes.
std::string StringFromGUID(const GUID& guid);
// Accepts the braced form in either case; false on anything else.
bool GUIDFromString(const std::string& text, GUID& guid);
