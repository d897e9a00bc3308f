// One table of expressions, compiled with the host's own generator and run natively: the x86-64
// code in the 64-bit build, the 386 code in the 32-bit build.
#include "studio/script/TCodeGenerator.h"
#include "studio/script/TScriptHost.h"
#include "studio/script/TScriptSandbox.h"
#include "studio/script/TScriptSymbol.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

struct Case {
    const char* expression;
    std::int32_t value;
};

// Division and modulo by zero give 0. Shift counts wrap at 32, so 1 << 33 is 2, and >> fills with
// zeros, so -1 >> 28 is 15. A chain of + and - groups from the right: 10 - 3 - 2 is 10 - (3 - 2) =
// 9, whereas 100 / 10 / 5 groups from the left and gives 2. The lowest integer is written as
// -2147483647 - 1 because the lexer reads 2147483648 as 0.
const Case cases[] = {
    {"7 % 0", 0},
    {"7 / 0", 0},
    {"0 / 0", 0},
    {"0 || 5", 5},
    {"5 || 0", 1},
    {"0 || 0", 0},
    {"3 || 4", 4},
    {"2 && 3", 1},
    {"2 && 0", 0},
    {"0 && 2", 0},
    {"-1 >> 28", 15},
    {"1 << 33", 2},
    {"1 << 32", 1},
    {"(-2147483647 - 1) / -1", INT_MIN},
    {"(-2147483647 - 1) % -1", 0},
    {"7 / -1", -7},
    {"7 % -1", 0},
    {"-7 / 2", -3},
    {"-7 % 2", -1},
    {"7 % -2", 1},
    {"10 - 3 - 2", 9},
    {"5 - 2 + 1", 2},
    {"2 * 3 + 4", 10},
    {"2 + 3 * 4", 14},
    {"100 / 10 / 5", 2},
    {"2 * (5 - 1) - 1", 6},
    {"(5 - 1) - 1", 3},
    {"2 + 3 == 5", 1},
    {"1 | 2 && 0", 0},
    {"1 == 1 == 1", 1},
    {"-1 < 0", 1},
    {"3 < 4", 1},
    {"4 <= 4", 1},
    {"5 > 6", 0},
    {"-1 >= 0", 0},
    {"2 == 2", 1},
    {"2 != 2", 0},
    {"!0", 1},
    {"!7", 0},
    {"~0", -1},
    {"-(3)", -3},
    {"+5", 5},
    {"6 & 3", 2},
    {"6 | 3", 7},
    {"6 ^ 3", 5},
    {"65536 * 65536", 0},
    {"2147483647 + 1", INT_MIN},
    {"true + true", 2},
    {"false", 0},
    {"a.intValue * 2 + isLit", 85},
    {"a.intValue % 0 + b.intValue", -5},
};

TEST(ScriptExpressions, nativeCodeGivesTheTableValues)
{
    for (const Case& c : cases) {
        TScriptSandbox sandbox({"self", "a", "b"});
        // The last two rows use these values: 42 * 2 + 1 = 85, and 42 % 0 + -5 = -5.
        sandbox.set("a", keyword_intValue, 42);
        sandbox.set("b", keyword_intValue, -5);
        sandbox.set("self", keyword_isLit, 1);
        // A second statement after the expression shows the stack came back balanced.
        const std::string script = std::string("$ intValue = ") + c.expression + "; $ b.show = 1;";
        ASSERT_FALSE(sandbox.compile(script.c_str()).isError()) << c.expression << ": " << sandbox.errorText();
        sandbox.run();
        // This must stop the test on a wrong count, since the next lines index both writes.
        ASSERT_EQ(sandbox.writes().size(), 2u) << c.expression;
        EXPECT_EQ(sandbox.writes()[0].value, c.value) << c.expression;
        EXPECT_EQ(sandbox.writes()[1].object, "b");
    }
}

TEST(ScriptExpressions, testRunCallsTheCodeAndReportsItsResult)
{
    auto generator = TScriptHost::createGenerator(nullptr);
    generator->prologue();
    generator->endOfScript();
    // The value is the constant that endOfScript loads as the return value. No callback is called,
    // so zero is good enough for all three arguments.
    EXPECT_EQ(generator->testRun(0, 0, 0), 1234567890);
    auto empty = TScriptHost::createGenerator(nullptr);
    // With nothing generated, testRun returns 0 and does not jump into an empty buffer.
    EXPECT_EQ(empty->testRun(0, 0, 0), 0);
}

} // namespace

#if defined(__x86_64__)
#include "platform/ExecutableMemory.h"
#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptContext.h"

namespace {

// The callbacks are bare function pointers without room for a context argument, so they count in
// globals.
int misalignedCalls = 0;
int calls = 0;

// After a call from an aligned stack the saved frame pointer sits on a 16-byte boundary.
__attribute__((noinline)) std::int32_t alignedRead(std::uintptr_t, std::int32_t)
{
    ++calls;
    if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) % 16 != 0)
        ++misalignedCalls;
    return 1;
}

// Passes through alignedRead so that writes are counted and checked as well. The compiler lays out
// this frame on the assumption of an aligned entry, so a misaligned one carries over to the inner
// call.
__attribute__((noinline)) void alignedWrite(std::uintptr_t object, std::int32_t code, std::int32_t)
{
    alignedRead(object, code);
}

TEST(ScriptExpressions, callbacksSeeAnAlignedStackAtEveryDepth)
{
    // The callbacks never follow an object address, so the small numbers 7 and 9 will do.
    const TScriptContext context(7, [](const std::string&) { return std::uintptr_t(9); });
    TScriptCompiler compiler(context);
    // The nested sums keep zero to three pending operands on the stack while the reads run, so
    // both odd and even depths occur. The first statement makes four reads and one write, the
    // second one read and one write, which gives the 7 calls expected below.
    ASSERT_FALSE(compiler.compile("$ intValue = isLit + (o.isLit + (isLit + o.isLit)); $ o.show = isLit;").isError());
    ExecutableMemory block;
    ASSERT_TRUE(block.load(compiler.code(), compiler.codeSize()));
    TScriptHost::call(block.address(), &alignedWrite, &alignedRead, 7);
    EXPECT_EQ(calls, 7);
    EXPECT_EQ(misalignedCalls, 0);
}

} // namespace
#endif
