/*
 * Checks GUID text, the per-thread initialization count and the error codes of a failing class
 * lookup. The fixture gives each lookup test its own registry hives and an initialized thread; the
 * tests then register a library path for one class id and try to create an object. No creation
 * here is meant to succeed: the code that comes back shows how far the lookup got.
 */
#include "platform/ComponentSystem.h"
#include "platform/Registry.h"
#include "tests/platform/TemporaryRegistry.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {
constexpr CLSID someClass = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

class ComponentLookup : public TemporaryRegistry {
protected:
    void SetUp() override
    {
        TemporaryRegistry::SetUp();
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
    }
    void TearDown() override
    {
        CoUninitialize();
        TemporaryRegistry::TearDown();
    }

    static void registerModule(RegistryHive hive, const std::string& path)
    {
        std::string error;
        // ASSERT_TRUE returns only from this helper; after a failure the calling test carries on.
        ASSERT_TRUE(Registry::update(hive, [&](RegistryTree& tree) {
            return tree.setValue(std::string(Registry::classesRoot) + "\\CLSID\\" + StringFromGUID(someClass)
                                     + "\\InprocServer32", "", path);
        }, error)) << error;
    }

    static HRESULT create()
    {
        // Starts as a non-null marker, so the check below proves that a failed creation clears the
        // pointer.
        void* object = reinterpret_cast<void*>(1);
        const HRESULT result = CoCreateInstance(someClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
        EXPECT_EQ(object, nullptr);
        return result;
    }
};
} // namespace

TEST(GuidText, BracedUpperCaseFormReadsBack)
{
    EXPECT_EQ(StringFromGUID(someClass), "{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    GUID read{};
    ASSERT_TRUE(GUIDFromString("{12345678-9abc-def0-0123-456789abcdef}", read));
    EXPECT_EQ(read, someClass);
    // In order: no braces, a digit that is not hexadecimal, the right length of 38 characters with
    // misplaced dashes, and nothing between the braces.
    for (const char* bad : {"12345678-9ABC-DEF0-0123-456789ABCDEF", "{12345678-9ABC-DEF0-0123-456789ABCDEG}",
                            "{123456789ABC-DEF0-0123-456789ABCDEF0}", "{}"})
        EXPECT_FALSE(GUIDFromString(bad, read)) << bad;
}

TEST(ComponentInitialization, CountsPerThreadAndRefusesUninitializedThreads)
{
    void* object = nullptr;
    EXPECT_EQ(CoGetClassObject(someClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // S_FALSE still counts as an initialization, so two CoUninitialize calls are needed to get
    // back to zero.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(CoGetClassObject(someClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &object),
              CO_E_NOTINITIALIZED);
}

TEST_F(ComponentLookup, FailuresHaveDistinctCodes)
{
    EXPECT_EQ(create(), REGDB_E_CLASSNOTREG);
    registerModule(RegistryHive::user, "/nonexistent/libNothing.so");
    EXPECT_EQ(create(), CO_E_DLLNOTFOUND);
    // A real library without the entry point.
    registerModule(RegistryHive::user, "libm.so.6");
    EXPECT_EQ(create(), CO_E_ERRORINDLL);
    EXPECT_EQ(CoCreateInstance(someClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr), E_POINTER);
    CoFreeUnusedLibraries();
}

TEST_F(ComponentLookup, UserRegistrationHidesTheMachineOne)
{
    registerModule(RegistryHive::machine, "libm.so.6");
    EXPECT_EQ(create(), CO_E_ERRORINDLL);
    registerModule(RegistryHive::user, "/nonexistent/libNothing.so");
    // The machine entry can be loaded, so falling back to it would give CO_E_ERRORINDLL again.
    // This code shows that a broken user entry still hides it.
    EXPECT_EQ(create(), CO_E_DLLNOTFOUND);
    CoFreeUnusedLibraries();
}
