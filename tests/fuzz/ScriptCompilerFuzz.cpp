// Any bytes as a script: the compiler must not crash or touch memory outside its buffer, and
// whatever it accepts must run to its end (a wild jump or an unbalanced stack would crash here).
#include "studio/script/TCodeGenerator386.h"
#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptSandbox.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    TScriptSandbox sandbox({"self", "a", "b"});
    sandbox.set("a", keyword_intValue, -2147483647 - 1);
    sandbox.set("b", keyword_intValue, -1);
    const bool accepted = !sandbox.compile(text.c_str()).isError();
    if (accepted) {
        sandbox.run();
        sandbox.run();
    }

    TScriptCompiler compiler(sandbox.context(), std::make_unique<TCodeGenerator386>(nullptr));
    const bool accepted386 = !compiler.compile(text.c_str()).isError();
    // Both generators are driven by the same parser and must agree on every script.
    if (accepted != accepted386)
        std::abort();
    if (accepted386 && compiler.codeSize() > 0) {
        const std::uint8_t* code = compiler.code();
        const std::size_t n = compiler.codeSize();
        if (n > TCodeGenerator::bufferSize || code[0] != 0x55 || code[n - 1] != 0x00 || code[n - 3] != 0xC2)
            std::abort();
    }
    return 0;
}
