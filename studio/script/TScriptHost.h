#pragma once
// The processor this program runs on: which generator emits its code, the calling convention
// of the callbacks, and calling a compiled script.
#include <cstdint>
#include <iosfwd>
#include <memory>

#if defined(__i386__)
// The 32-bit templates call with the stack 4 bytes off 16-byte alignment.
#define KORVO_SCRIPT_CALLBACK __attribute__((stdcall, force_align_arg_pointer))
#elif defined(__x86_64__)
#define KORVO_SCRIPT_CALLBACK
#else
#error "compiled object scripts need an x86 host"
#endif

class TCodeGenerator;

class TScriptHost {
public:
    using ReadFunction = std::int32_t(KORVO_SCRIPT_CALLBACK*)(std::uintptr_t object, std::int32_t code);
    using WriteFunction = void(KORVO_SCRIPT_CALLBACK*)(std::uintptr_t object, std::int32_t code, std::int32_t value);

    // The generator whose code runs natively here.
    static std::unique_ptr<TCodeGenerator> createGenerator(std::ostream* trace);
    // Standard output when HMIKORVO_SCRIPT_TRACE is 1, otherwise no trace.
    static std::ostream* traceFromEnvironment();
    // Calls compiled code (in executable memory) with its three arguments.
    static std::int32_t call(const void* code, std::uintptr_t write, std::uintptr_t read, std::uintptr_t object);
    static std::int32_t call(const void* code, WriteFunction write, ReadFunction read, std::uintptr_t object);
};
