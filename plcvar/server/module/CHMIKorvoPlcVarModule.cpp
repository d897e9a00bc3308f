/*
 * Counts what keeps the module loaded, and writes or removes its COM registration in a chosen
 * registry hive. Registration and removal build their key names with under() and typeLibKey() and
 * hand a lambda to apply(), which runs it through Registry::update() and turns a failure into the
 * caller's HRESULT. Registering makes two such updates, the classes first and the type library
 * second, and stops if the first fails. The lock count is shared by the class factory's references
 * and LockServer(), while canUnloadNow() also asks for the live database objects.
 */
#include "plcvar/server/module/CHMIKorvoPlcVarModule.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/server/CDatabaseServer.h"
#include "platform/ComponentSystem.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {
// Atomic because clients may lock and unlock from several threads; unlock() keeps it from falling
// below zero.
std::atomic<long> locks{0};

constexpr const char* appName = "HMIKorvoPlcVar";
constexpr const char* appKey = "HMIKorvoPlcVar.DLL";
constexpr const char* className = "DatabaseServer Class";
constexpr const char* progId = "HMIKorvoPlcVar.DatabaseServer.1";
constexpr const char* independentProgId = "HMIKorvoPlcVar.DatabaseServer";
constexpr const char* typeLibVersion = "1.0";
constexpr const char* typeLibHelp = "HMIKorvoPlcVar 1.0 Type Library";

std::string under(const std::string& key)
{
    return std::string(Registry::classesRoot) + '\\' + key;
}

std::string typeLibKey()
{
    return under("TypeLib\\" + StringFromGUID(LIBID_HMIKorvoPlcVarLib));
}

// The error text goes to stderr because the HRESULT can carry no more than the failure code the
// caller chose.
HRESULT apply(RegistryHive hive, HRESULT failure, const std::function<bool(RegistryTree&)>& change)
{
    std::string error;
    if (Registry::update(hive, change, error))
        return S_OK;
    std::fprintf(stderr, "HMIKorvoPlcVar registration: %s\n", error.c_str());
    return failure;
}
} // namespace

void CHMIKorvoPlcVarModule::lock()
{
    ++locks;
}

void CHMIKorvoPlcVarModule::unlock()
{
    // An unbalanced unlock must not make a used module look idle later.
    long current = locks.load();
    // A failed exchange reloads current, so the loop retries with the fresh count and ends at 0
    // without subtracting: one lock followed by two unlocks leaves 0, not -1.
    while (current > 0 && !locks.compare_exchange_weak(current, current - 1)) {
    }
}

bool CHMIKorvoPlcVarModule::canUnloadNow()
{
    // Both counts must be zero, since a database object can outlive the factory reference that
    // created it.
    return locks.load() == 0 && CDatabaseServer::objectCount() == 0;
}

std::string CHMIKorvoPlcVarModule::modulePath()
{
    // dladdr() finds the shared object holding this function's own address, which gives the
    // module's path and not that of the host program.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&CHMIKorvoPlcVarModule::modulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    char full[PATH_MAX];
    return realpath(info.dli_fname, full) != nullptr ? full : info.dli_fname;
}

HRESULT CHMIKorvoPlcVarModule::registerServer(RegistryHive hive)
{
    const std::string path = modulePath();
    if (path.empty())
        return SELFREG_E_CLASS;
    const std::string appId = StringFromGUID(APPID_HMIKorvoPlcVar);
    const std::string clsid = StringFromGUID(CLSID_DatabaseServer);
    // The && chain stops at the first write that fails and passes false to Registry::update().
    const HRESULT classes = apply(hive, SELFREG_E_CLASS, [&](RegistryTree& tree) {
        const std::string classKey = under("CLSID\\" + clsid);
        return tree.setValue(under("AppID\\" + appId), "", appName)
            && tree.setValue(under(std::string("AppID\\") + appKey), "AppID", appId)
            && tree.setValue(under(progId), "", className)
            && tree.setValue(under(progId) + "\\CLSID", "", clsid)
            && tree.setValue(under(independentProgId), "", className)
            && tree.setValue(under(independentProgId) + "\\CLSID", "", clsid)
            && tree.setValue(under(independentProgId) + "\\CurVer", "", progId)
            && tree.setValue(classKey, "", className)
            && tree.setValue(classKey + "\\ProgID", "", progId)
            && tree.setValue(classKey + "\\VersionIndependentProgID", "", independentProgId)
            && tree.setValue(classKey + "\\InprocServer32", "", path)
            && tree.setValue(classKey + "\\InprocServer32", "ThreadingModel", "Apartment")
            && tree.setValue(classKey + "\\TypeLib", "", StringFromGUID(LIBID_HMIKorvoPlcVarLib));
    });
    if (FAILED(classes))
        return classes;
    // No binary type library exists here; its identity is registered where clients look it up,
    // naming the module that would carry it.
    return apply(hive, SELFREG_E_TYPELIB, [&](RegistryTree& tree) {
        const std::string version = typeLibKey() + '\\' + typeLibVersion;
        // HELPDIR is the path up to its last slash: "/opt/korvo/server.so" gives "/opt/korvo".
        return tree.setValue(version, "", typeLibHelp) && tree.setValue(version + "\\FLAGS", "", "0")
            && tree.setValue(version + "\\HELPDIR", "", path.substr(0, path.rfind('/')))
            && tree.setValue(version + "\\0\\linux64", "", path);
    });
}

HRESULT CHMIKorvoPlcVarModule::unregisterServer(RegistryHive hive)
{
    // The results of deleteKey() are ignored and the lambda ends with true, so a key that is
    // already gone does not stop the removal of the rest.
    return apply(hive, SELFREG_E_CLASS, [&](RegistryTree& tree) {
        // The AppID and CLSID parents stay; everything this module added goes.
        tree.deleteKey(under("AppID\\" + StringFromGUID(APPID_HMIKorvoPlcVar)));
        tree.deleteKey(under(std::string("AppID\\") + appKey));
        tree.deleteKey(under(progId));
        tree.deleteKey(under(independentProgId));
        tree.deleteKey(under("CLSID\\" + StringFromGUID(CLSID_DatabaseServer)));
        tree.deleteKey(typeLibKey() + '\\' + typeLibVersion);
        // The library's own key goes once nothing is left below it; another version registered
        // there keeps it alive.
        if (tree.subkeys(typeLibKey()).empty())
            tree.deleteKey(typeLibKey());
        return true;
    });
}
