// The module's exported entry points; everything else in the library stays hidden.
#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/server/module/CHMIKorvoPlcVarModule.h"
#include "plcvar/server/module/DatabaseServerClassFactory.h"

#define KORVO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// "user" in any letter case, compared over five units so that the terminator must match too.
bool isUserCommand(LPCWSTR command)
{
    static constexpr char16_t user[] = u"user";
    if (command == nullptr)
        return false;
    // A shorter string differs at its terminator, so nothing behind it is read: "us" fails at i =
    // 2, and "users" fails at i = 4 where the terminator is expected.
    for (int i = 0; i < 5; ++i) {
        char16_t c = command[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != user[i])
            return false;
    }
    return true;
}
} // namespace

KORVO_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (!(rclsid == CLSID_DatabaseServer))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The reference added by QueryInterface() belongs to the caller and keeps the module locked
    // until it is released.
    return DatabaseServerClassFactory::instance().QueryInterface(riid, ppv);
}

KORVO_EXPORT HRESULT DllCanUnloadNow()
{
    return CHMIKorvoPlcVarModule::canUnloadNow() ? S_OK : S_FALSE;
}

KORVO_EXPORT HRESULT DllRegisterServer()
{
    return CHMIKorvoPlcVarModule::registerServer(RegistryHive::machine);
}

KORVO_EXPORT HRESULT DllUnregisterServer()
{
    return CHMIKorvoPlcVarModule::unregisterServer(RegistryHive::machine);
}

KORVO_EXPORT HRESULT DllInstall(BOOL bInstall, LPCWSTR pszCmdLine)
{
    // Any other text, and a null command line too, selects the machine hive.
    const RegistryHive hive = isUserCommand(pszCmdLine) ? RegistryHive::user : RegistryHive::machine;
    if (!bInstall)
        return CHMIKorvoPlcVarModule::unregisterServer(hive);
    const HRESULT result = CHMIKorvoPlcVarModule::registerServer(hive);
    // Registration takes two updates, so the class keys may already stand when the type library
    // step fails. They are removed again, and the caller still receives the first error and not
    // the result of the clean-up.
    if (FAILED(result))
        CHMIKorvoPlcVarModule::unregisterServer(hive);
    return result;
}
