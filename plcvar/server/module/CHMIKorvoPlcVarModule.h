#pragma once
// The module's own state: server locks and outstanding class factory references, which together
// with the live objects decide whether the module may be unloaded, and its registration data.
#include "platform/Registry.h"
#include "platform/WinTypes.h"

#include <string>

class CHMIKorvoPlcVarModule {
public:
    static void lock();
    static void unlock();
    static bool canUnloadNow();

    // The module's full path, as InprocServer32 names it.
    static std::string modulePath();
    // Writes the AppID, ProgID, class and type library keys below the hive's classes root.
    static HRESULT registerServer(RegistryHive hive);
    // Removes them again; keys that are already gone are no error.
    static HRESULT unregisterServer(RegistryHive hive);
};
