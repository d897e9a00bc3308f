/*
 * Finds a class's module through the registry, loads it once and passes the request on to the
 * module's own entry point. CoCreateInstance builds on CoGetClassObject, which needs an earlier
 * CoInitialize on the same thread. The table of loaded modules is shared by all threads under one
 * lock, while the initialize count belongs to each thread.
 */
#include "platform/ComponentSystem.h"

#include "platform/Registry.h"

#include <cctype>
#include <cstdio>
#include <dlfcn.h>
#include <map>
#include <mutex>

namespace {
using GetClassObjectEntry = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowEntry = HRESULT (*)();

thread_local int initializeCount = 0;

struct LoadedModule {
    void* handle;
    CanUnloadNowEntry canUnloadNow;
};

// Held across dlopen as well, so two threads asking for the same new module do not both add it.
std::mutex modulesLock;
// By module path; one dlopen per module however many classes it serves.
std::map<std::string, LoadedModule> modules;
} // namespace

HRESULT CoInitialize(void*)
{
    return initializeCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // A surplus call is ignored. A negative count would pass the check for zero in
    // CoGetClassObject.
    if (initializeCount > 0)
        --initializeCount;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The result pointer is cleared before this, so the error returns from here on leave it null.
    if (initializeCount == 0)
        return CO_E_NOTINITIALIZED;
    if ((context & CLSCTX_INPROC_SERVER) == 0)
        return REGDB_E_CLASSNOTREG;
    const auto path = Registry::classValue("CLSID\\" + StringFromGUID(clsid) + "\\InprocServer32", "");
    if (!path || path->empty())
        return REGDB_E_CLASSNOTREG;
    GetClassObjectEntry getClassObject = nullptr;
    {
        std::lock_guard guard(modulesLock);
        auto it = modules.find(*path);
        if (it == modules.end()) {
            // RTLD_NOW makes a module with unresolved symbols fail here instead of in the middle
            // of a later call. RTLD_LOCAL keeps its symbols from being used to resolve those of
            // other modules.
            void* handle = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
            if (handle == nullptr) {
                std::fprintf(stderr, "cannot load %s: %s\n", path->c_str(), dlerror());
                return CO_E_DLLNOTFOUND;
            }
            // May be null. The module is still usable then, and CoFreeUnusedLibraries keeps it
            // loaded.
            auto canUnload = reinterpret_cast<CanUnloadNowEntry>(dlsym(handle, "DllCanUnloadNow"));
            it = modules.emplace(*path, LoadedModule{handle, canUnload}).first;
        }
        getClassObject = reinterpret_cast<GetClassObjectEntry>(dlsym(it->second.handle, "DllGetClassObject"));
    }
    if (getClassObject == nullptr)
        return CO_E_ERRORINDLL;
    // Called with the lock released, because the module may itself ask for another class and the
    // mutex is not recursive.
    return getClassObject(clsid, riid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT result = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory));
    if (FAILED(result))
        return result;
    result = factory->CreateInstance(outer, riid, object);
    // The factory was needed for this one object, so its reference is given back whether or not
    // the creation worked.
    factory->Release();
    return result;
}

void CoFreeUnusedLibraries()
{
    // The lock stays held while modules are asked, so DllCanUnloadNow must not call back into this
    // component system.
    std::lock_guard guard(modulesLock);
    for (auto it = modules.begin(); it != modules.end();) {
        // A module without DllCanUnloadNow cannot say it is idle, so it stays.
        if (it->second.canUnloadNow != nullptr && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            it = modules.erase(it);
        } else {
            ++it;
        }
    }
}

std::string StringFromGUID(const GUID& guid)
{
    char text[40];
    // The text is 38 characters plus the terminating zero, which fits the 40.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

bool GUIDFromString(const std::string& text, GUID& guid)
{
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    std::string digits;
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        // Fails both for a missing dash at a fixed place and for a dash anywhere else.
        if (dash != (text[i] == '-'))
            return false;
        if (!dash) {
            if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
                return false;
            digits += text[i];
        }
    }
    // Positions count hex digits without dashes, 32 in all: Data4 starts at 16 and its last byte
    // at 30. The digits are already checked, so stoul cannot throw, and guid stays untouched when
    // the text is refused.
    auto field = [&](size_t at, size_t length) {
        return static_cast<std::uint32_t>(std::stoul(digits.substr(at, length), nullptr, 16));
    };
    guid.Data1 = field(0, 8);
    guid.Data2 = static_cast<std::uint16_t>(field(8, 4));
    guid.Data3 = static_cast<std::uint16_t>(field(12, 4));
    for (size_t i = 0; i < 8; ++i)
        guid.Data4[i] = static_cast<std::uint8_t>(field(16 + 2 * i, 2));
    return true;
}
