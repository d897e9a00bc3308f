/*
 * Tests the server module through its exported entry points, looked up by name after dlopen.
 * Registration tests call an entry point and then read the registry hives back through hive() and
 * slurp(). Lifetime tests use canUnloadNow() to see whether factories, objects or locks still hold
 * the module. References have to be released before the handle is closed, because the code behind
 * them lives in the module.
 */
#include "CClient.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "platform/ComponentSystem.h"
#include "platform/Registry.h"
#include "tests/platform/TemporaryRegistry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>

namespace {
// Matches neither the class nor an interface that the module offers, so it can stand for an
// unknown class as well as an unknown interface.
constexpr IID someOtherInterface = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};

// Resolves symbolic links and relative parts, because the result is compared as text with the path
// the module registers for itself. If that fails, the configured path is used unchanged.
std::string modulePath()
{
    char full[PATH_MAX];
    return realpath(KORVO_MODULE_PATH, full) != nullptr ? full : KORVO_MODULE_PATH;
}

std::string slurp(const std::string& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string classes(const std::string& key)
{
    return std::string(Registry::classesRoot) + '\\' + key;
}

// Reads the hive anew on each call, so a tree fetched earlier does not show later changes. The
// check is EXPECT because ASSERT needs a function that returns void.
RegistryTree hive(RegistryHive which)
{
    RegistryTree tree;
    std::string error;
    EXPECT_TRUE(Registry::read(which, tree, error)) << error;
    return tree;
}

// Each test has hives of its own and opens the module itself, as a client would.
class Module : public TemporaryRegistry {
protected:
    using Entry = HRESULT (*)();
    using Install = HRESULT (*)(BOOL, LPCWSTR);
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);

    void SetUp() override
    {
        // The base comes first, so the temporary registry is set up before any module code can
        // run; TearDown goes the other way round.
        TemporaryRegistry::SetUp();
        handle_ = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle_, nullptr) << dlerror();
    }
    void TearDown() override
    {
        // Null when opening failed or when a test has closed the module itself.
        if (handle_ != nullptr)
            dlclose(handle_);
        TemporaryRegistry::TearDown();
    }
    // T must be the exact signature of the export, as nothing checks the cast. A missing name
    // gives a null pointer, and calling that would crash.
    template <typename T>
    T entry(const char* name)
    {
        return reinterpret_cast<T>(dlsym(handle_, name));
    }
    // Returns a reference that the caller must release; until then the module reports that it is
    // in use.
    IClassFactory* factory()
    {
        void* object = nullptr;
        EXPECT_EQ(entry<GetClassObject>("DllGetClassObject")(CLSID_DatabaseServer, IID_IClassFactory, &object), S_OK);
        return static_cast<IClassFactory*>(object);
    }
    HRESULT canUnloadNow() { return entry<Entry>("DllCanUnloadNow")(); }

    void* handle_ = nullptr;
};

const std::string clsid = StringFromGUID(CLSID_DatabaseServer);
const std::string libid = StringFromGUID(LIBID_HMIKorvoPlcVarLib);
const std::string appid = StringFromGUID(APPID_HMIKorvoPlcVar);
} // namespace

TEST_F(Module, RegistersEveryKeyAClientLooksUpAndUnregistersThemAgain)
{
    ASSERT_EQ(entry<Entry>("DllRegisterServer")(), S_OK);
    const RegistryTree machine = hive(RegistryHive::machine);
    const struct {
        std::string key, name, value;
    } expected[] = {
        {"AppID\\" + appid, "", "HMIKorvoPlcVar"},
        {"AppID\\HMIKorvoPlcVar.DLL", "AppID", appid},
        {"HMIKorvoPlcVar.DatabaseServer.1", "", "DatabaseServer Class"},
        {"HMIKorvoPlcVar.DatabaseServer.1\\CLSID", "", clsid},
        {"HMIKorvoPlcVar.DatabaseServer", "", "DatabaseServer Class"},
        {"HMIKorvoPlcVar.DatabaseServer\\CLSID", "", clsid},
        {"HMIKorvoPlcVar.DatabaseServer\\CurVer", "", "HMIKorvoPlcVar.DatabaseServer.1"},
        {"CLSID\\" + clsid, "", "DatabaseServer Class"},
        {"CLSID\\" + clsid + "\\ProgID", "", "HMIKorvoPlcVar.DatabaseServer.1"},
        {"CLSID\\" + clsid + "\\VersionIndependentProgID", "", "HMIKorvoPlcVar.DatabaseServer"},
        {"CLSID\\" + clsid + "\\InprocServer32", "", modulePath()},
        {"CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {"CLSID\\" + clsid + "\\TypeLib", "", libid},
        {"TypeLib\\" + libid + "\\1.0", "", "HMIKorvoPlcVar 1.0 Type Library"},
        {"TypeLib\\" + libid + "\\1.0\\0\\linux64", "", modulePath()},
    };
    for (const auto& item : expected)
        EXPECT_EQ(machine.value(classes(item.key), item.name), item.value) << item.key << " " << item.name;
    // DllRegisterServer writes to the machine hive alone; the user hive is reached through
    // DllInstall.
    EXPECT_FALSE(hive(RegistryHive::user).keyExists(classes("CLSID\\" + clsid)));

    // Registering again changes nothing.
    const std::string before = slurp(Registry::hiveFile(RegistryHive::machine));
    ASSERT_EQ(entry<Entry>("DllRegisterServer")(), S_OK);
    // Compares the whole file as text, so a duplicated or reordered key would show as well as a
    // changed value.
    EXPECT_EQ(slurp(Registry::hiveFile(RegistryHive::machine)), before);

    ASSERT_EQ(entry<Entry>("DllUnregisterServer")(), S_OK);
    const RegistryTree after = hive(RegistryHive::machine);
    for (const auto& item : expected)
        EXPECT_FALSE(after.keyExists(classes(item.key))) << item.key;
    // The list names only keys below this one, so the library's own key needs a check of its own.
    EXPECT_FALSE(after.keyExists(classes("TypeLib\\" + libid)));
    // These parents are shared with other components, so unregistering must take only the module's
    // own keys out of them.
    EXPECT_TRUE(after.keyExists(classes("CLSID")));
    EXPECT_TRUE(after.keyExists(classes("AppID")));
    // Unregistering what is not there is no error.
    EXPECT_EQ(entry<Entry>("DllUnregisterServer")(), S_OK);
}

TEST_F(Module, InstallGoesPerUserOnlyForTheWordUser)
{
    // The word has to match as a whole and in any letter case: "users" and "use" catch a
    // comparison of prefixes. Everything else, null included, installs for the machine.
    const struct {
        const char16_t* command;
        bool perUser;
    } cases[] = {{u"user", true}, {u"USER", true}, {u"User", true}, {u"users", false},
                 {u"use", false}, {u"", false},    {nullptr, false}};
    const std::string classKey = classes("CLSID\\" + clsid + "\\InprocServer32");
    for (const auto& c : cases) {
        // Narrows the command character by character, enough for these ASCII words. Null is
        // handled apart because a string cannot be built from it.
        const auto label = c.command ? std::string(c.command, c.command + std::char_traits<char16_t>::length(c.command))
                                     : std::string("null");
        ASSERT_EQ(entry<Install>("DllInstall")(TRUE, c.command), S_OK) << label;
        EXPECT_EQ(hive(RegistryHive::user).keyExists(classKey), c.perUser) << label;
        EXPECT_EQ(hive(RegistryHive::machine).keyExists(classKey), !c.perUser) << label;
        // Removed with the same command, so it works on the same hive and the next case starts
        // without the key.
        ASSERT_EQ(entry<Install>("DllInstall")(FALSE, c.command), S_OK) << label;
        EXPECT_FALSE(hive(RegistryHive::user).keyExists(classKey)) << label;
        EXPECT_FALSE(hive(RegistryHive::machine).keyExists(classKey)) << label;
    }
}

TEST_F(Module, FailedInstallReportsItAndLeavesTheHiveAlone)
{
    const std::string file = Registry::hiveFile(RegistryHive::user);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // DllInstall reads the hive.
    std::ofstream(file) << "damaged\n";
    EXPECT_EQ(entry<Install>("DllInstall")(TRUE, u"user"), SELFREG_E_CLASS);
    // An unreadable hive must be kept as it is, not replaced by a new one that holds only this
    // module's keys.
    EXPECT_EQ(slurp(file), "damaged\n");
}

TEST_F(Module, ClassFactoryRefusesWhatItCannotServe)
{
    // Starts non-null so that the check below proves the refused call cleared it.
    void* object = reinterpret_cast<void*>(1);
    const auto getClassObject = entry<GetClassObject>("DllGetClassObject");
    EXPECT_EQ(getClassObject(someOtherInterface, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLSID_DatabaseServer, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(getClassObject(CLSID_DatabaseServer, someOtherInterface, &object), E_NOINTERFACE);

    IClassFactory* classFactory = factory();
    ASSERT_NE(classFactory, nullptr);
    // Only the pointer's presence matters: aggregation is refused before it is used.
    IUnknown* outer = reinterpret_cast<IUnknown*>(classFactory);
    // Set again because the earlier calls changed it; a refused aggregation must also leave null.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(classFactory->CreateInstance(outer, IID_IDatabaseServer, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    // No outer object here, so the missing result pointer is what gets refused.
    EXPECT_EQ(classFactory->CreateInstance(nullptr, IID_IDatabaseServer, nullptr), E_POINTER);
    EXPECT_EQ(classFactory->CreateInstance(nullptr, someOtherInterface, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    classFactory->Release();
    // The refused creations must not leave an object counted, or the module could never be
    // unloaded.
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(Module, ObjectsLocksAndFactoryReferencesKeepTheModuleLoaded)
{
    EXPECT_EQ(canUnloadNow(), S_OK);
    IClassFactory* classFactory = factory();
    // The factory reference alone is enough to keep the module loaded.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ASSERT_EQ(classFactory->LockServer(TRUE), S_OK);
    IDatabaseServer* server = nullptr;
    ASSERT_EQ(classFactory->CreateInstance(nullptr, IID_IDatabaseServer, reinterpret_cast<void**>(&server)), S_OK);
    // From here the lock and the server hold the module, and the following steps take them away
    // one at a time.
    classFactory->Release();
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "locked and an object alive";
    ASSERT_EQ(classFactory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_FALSE) << "an object alive";
    // A second reference through the interface, then both released.
    IUnknown* unknown = nullptr;
    // Raises the object's count to 2, so the first Release returns 1 and the object lives on
    // through unknown. The second returns 0 and frees the module.
    ASSERT_EQ(server->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(server->Release(), 1u);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(unknown->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);
    // An unbalanced unlock does not make a later lock disappear.
    classFactory->LockServer(FALSE);
    // The lock count must stop at zero. If the extra unlock took it to -1, this lock would bring
    // it back to 0 and the module would look idle.
    classFactory->LockServer(TRUE);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    classFactory->LockServer(FALSE);
}

TEST_F(Module, CreatedByClassIdentifierAndUnloadedWhenIdle)
{
    ASSERT_EQ(entry<Install>("DllInstall")(TRUE, u"user"), S_OK);
    // The test's own handle would keep the module mapped and make the last probe meaningless.
    // Clearing it also keeps TearDown from closing it twice.
    dlclose(handle_);
    handle_ = nullptr;
    ASSERT_EQ(CoInitialize(nullptr), S_OK);

    IDatabaseServer* server = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DatabaseServer, nullptr, CLSCTX_INPROC_SERVER, IID_IDatabaseServer,
                               reinterpret_cast<void**>(&server)), S_OK);
    ASSERT_NE(server, nullptr);
    BYTE untouched = 0x55;
    EXPECT_EQ(server->isSwitchingPLC(&untouched), S_OK);
    EXPECT_EQ(untouched, 0x55) << "no-op before createDB";

    CoFreeUnusedLibraries();
    // RTLD_NOLOAD finds the module only if it is already mapped. A successful probe adds a
    // reference, which has to be closed again or the module would stay loaded.
    void* probe = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(probe, nullptr) << "still in use";
    if (probe != nullptr)
        dlclose(probe);
    server->Release();
    // The same call as before, but now no object is left, so the module may go.
    CoFreeUnusedLibraries();
    probe = dlopen(modulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
#ifndef __SANITIZE_ADDRESS__
    // In the sanitizer build the runtime keeps closed modules mapped.
    EXPECT_EQ(probe, nullptr) << "idle module stays loaded";
#endif
    if (probe != nullptr)
        dlclose(probe);
    CoUninitialize();
}

TEST_F(Module, CClientCallsThroughTheFunctionTable)
{
    CClientResult result{};
    // The preset byte must come back unchanged, which shows that isSwitchingPLC wrote nothing
    // before createDB.
    result.switchingBeforeCreate = 0x55;
    ASSERT_EQ(cClientRun(modulePath().c_str(), &CLSID_DatabaseServer, &IID_IDatabaseServer, &result), 0);
    EXPECT_EQ(result.switchingBeforeCreate, 0x55);
    EXPECT_EQ(result.localValue, 1234);
    EXPECT_EQ(result.remoteWriteResult, 0);
    EXPECT_STREQ(result.writeError, "No connection");
    EXPECT_EQ(result.referencesLeft, 0u);
    // The client has closed its own handle, but the fixture still holds one, so the entry point
    // can be called to confirm that nothing was left behind.
    EXPECT_EQ(canUnloadNow(), S_OK);
}
