/*
 * Picks the generator and the entry type for the processor at build time and calls finished code
 * through that type. The two form a pair: code called with the other convention would look for its
 * arguments in the wrong places.
 */
#include "studio/script/TScriptHost.h"

#include "studio/script/TCodeGenerator386Checked.h"
#include "studio/script/TCodeGeneratorX64.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {

#if defined(__i386__)
using Entry = std::int32_t(__attribute__((stdcall))*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
using NativeGenerator = TCodeGenerator386Checked;
#else
using Entry = std::int32_t (*)(std::uintptr_t, std::uintptr_t, std::uintptr_t);
using NativeGenerator = TCodeGeneratorX64;
#endif

} // namespace

std::unique_ptr<TCodeGenerator> TScriptHost::createGenerator(std::ostream* trace)
{
    return std::make_unique<NativeGenerator>(trace);
}

std::ostream* TScriptHost::traceFromEnvironment()
{
    const char* value = std::getenv("HMIKORVO_SCRIPT_TRACE");
    // Any other value, even "true", leaves tracing off.
    return value != nullptr && std::strcmp(value, "1") == 0 ? &std::cout : nullptr;
}

// All three arguments are plain integers here, so the compiler cannot catch a swapped read and
// write.
std::int32_t TScriptHost::call(const void* code, std::uintptr_t write, std::uintptr_t read, std::uintptr_t object)
{
    const auto entry = reinterpret_cast<Entry>(const_cast<void*>(code));
    return entry(write, read, object);
}

std::int32_t TScriptHost::call(const void* code, WriteFunction write, ReadFunction read, std::uintptr_t object)
{
    return call(code, reinterpret_cast<std::uintptr_t>(write), reinterpret_cast<std::uintptr_t>(read), object);
}
