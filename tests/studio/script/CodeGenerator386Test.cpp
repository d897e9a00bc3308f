/*
 * Compiles one-line scripts with TCodeGenerator386 and compares the result byte for byte with
 * expected 386 machine code. The expectation is joined from pieces in program order: the prologue,
 * a push per operand, an operator template, the callback call for a read or write, and the end
 * sequence. Nothing is executed here, so the bytes can be checked on a 64-bit host too. The last
 * tests drive the generator or its trace stream directly to check jump patching, the buffer limit
 * and the listing.
 */
#include "studio/script/TCodeGenerator386.h"
#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptContext.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both addresses have four different bytes, so a swapped or dropped byte shows up in the
// comparison: led must appear in the code as 78 56 34 12.
constexpr std::uintptr_t led = 0x12345678;
constexpr std::uintptr_t self = 0x0A0B0C0D;

const Bytes prologue = {0x55, 0x8B, 0xEC};
// MOV EAX,1234567890; POP EBP; RET 12. The constant is the script's return value, and RET 12 makes
// the script itself remove its three 4-byte arguments.
const Bytes end = {0xB8, 0xD2, 0x02, 0x96, 0x49, 0x5D, 0xC2, 0x0C, 0x00};

Bytes compile386(const char* script)
{
    const TScriptContext context(self, [](const std::string& name) { return name == "led" ? led : 0; });
    TScriptCompiler compiler(context, std::make_unique<TCodeGenerator386>(nullptr));
    // The ASSERT macros need a void function, so a failed compile is only recorded here and the
    // caller still compares whatever bytes there are.
    EXPECT_FALSE(compiler.compile(script).isError()) << script;
    return {compiler.code(), compiler.code() + compiler.codeSize()};
}

// The left side is taken by value, so chains that start with the shared prologue extend a copy and
// leave the constant unchanged.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// MOV EAX,n; PUSH EAX, six bytes. The upper three immediate bytes are fixed at zero, so this
// helper covers constants from 0 to 255 only.
Bytes push(std::uint8_t n)
{
    return {0xB8, n, 0x00, 0x00, 0x00, 0x50};
}

// POP EAX and PUSH EAX leave the value on the stack as the last argument; the property code and
// then the object are pushed above it, and CALL [EBP+8] reaches the write callback. No stack
// adjustment follows, so the callee has to remove the arguments. The sequence is 17 bytes long
// whatever the object.
Bytes write(std::uint8_t code, std::uintptr_t object)
{
    // The 386 code holds 32-bit addresses, so only the low half of a 64-bit uintptr_t counts.
    const auto o = static_cast<std::uint32_t>(object);
    return {0x58, 0x50, 0xBA, code, 0, 0, 0, 0x52, 0xBA, std::uint8_t(o), std::uint8_t(o >> 8),
            std::uint8_t(o >> 16), std::uint8_t(o >> 24), 0x52, 0xFF, 0x55, 0x08};
}

TEST(CodeGenerator386, ledIntValueAssignment)
{
    EXPECT_EQ(compile386("$ led.intValue = 2;"), prologue + push(2) + write(18, led) + end);
}

TEST(CodeGenerator386, readOfOwnProperty)
{
    // A read passes the property code and then the object, calls through [EBP+12] instead of
    // [EBP+8], and pushes EAX so that the result becomes an ordinary operand.
    const Bytes read = {0xBA, 19, 0, 0, 0, 0x52, 0xBA, 0x0D, 0x0C, 0x0B, 0x0A, 0x52, 0xFF, 0x55, 0x0C, 0x50};
    EXPECT_EQ(compile386("$ show = isLit;"), prologue + read + write(27, self) + end);
}

TEST(CodeGenerator386, ifWithoutElseJumpsOverItsStatement)
{
    const Bytes body = push(1) + write(27, self);
    // POP EAX; TEST EAX,EAX; JZ with a 32-bit displacement. The displacement counts from the end
    // of the jump, so it equals the size of the body: 6 bytes of push and 17 of write give 23.
    const Bytes jump = {0x58, 0x85, 0xC0, 0x0F, 0x84, std::uint8_t(body.size()), 0, 0, 0};
    EXPECT_EQ(compile386("$ if (0) show = 1;"), prologue + push(0) + jump + body + end);
}

TEST(CodeGenerator386, ifWithElseJumpsToBothBranches)
{
    const Bytes whenTrue = push(1) + write(27, self);
    const Bytes whenFalse = push(0) + write(27, self);
    // The false jump must also clear the 5-byte JMP that closes the true branch, so its
    // displacement is 23 + 5 = 28. Without the 5 it would land on that JMP and skip the else
    // branch as well.
    const Bytes conditional = {0x58, 0x85, 0xC0, 0x0F, 0x84, std::uint8_t(whenTrue.size() + 5), 0, 0, 0};
    const Bytes over = {0xE9, std::uint8_t(whenFalse.size()), 0, 0, 0};
    EXPECT_EQ(compile386("$ if (0) show = 1; else show = 0;"),
              prologue + push(0) + conditional + whenTrue + over + whenFalse + end);
}

TEST(CodeGenerator386, operatorTemplates)
{
    struct Case {
        const char* op;
        Bytes bytes;
    };
    // The right operand is on top of the stack, so POP EAX fetches 3 and the second POP fetches 7.
    // Templates where order matters swap them first: for "-" XCHG puts 7 in EAX and 3 in EDX
    // before SUB. Division and modulo test the divisor and give 0 for zero without reaching IDIV.
    // In "||" a nonzero right operand jumps straight to PUSH EAX and so keeps its own value, while
    // a nonzero left operand gives 1.
    const Case cases[] = {
        {"+", {0x58, 0x5A, 0x03, 0xC2, 0x50}},
        {"-", {0x58, 0x5A, 0x92, 0x2B, 0xC2, 0x50}},
        {"*", {0x58, 0x5A, 0xF7, 0xEA, 0x50}},
        {"/", {0x58, 0x59, 0x85, 0xC0, 0x75, 0x04, 0x33, 0xC0, 0xEB, 0x04, 0x91, 0x99, 0xF7, 0xF9, 0x50}},
        {"%", {0x58, 0x59, 0x85, 0xC0, 0x75, 0x04, 0x33, 0xC0, 0xEB, 0x06, 0x91, 0x99, 0xF7, 0xF9, 0x8B, 0xC2, 0x50}},
        {"&", {0x58, 0x5A, 0x23, 0xC2, 0x50}},
        {"|", {0x58, 0x5A, 0x0B, 0xC2, 0x50}},
        {"^", {0x58, 0x5A, 0x33, 0xC2, 0x50}},
        {"<<", {0x58, 0x59, 0x91, 0xD3, 0xE0, 0x50}},
        {">>", {0x58, 0x59, 0x91, 0xD3, 0xE8, 0x50}},
        {"<", {0x58, 0x5A, 0x3B, 0xD0, 0x7C, 0x04, 0x33, 0xC0, 0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x50}},
        {"<=", {0x58, 0x5A, 0x3B, 0xD0, 0x7E, 0x04, 0x33, 0xC0, 0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x50}},
        {">", {0x58, 0x5A, 0x3B, 0xD0, 0x7F, 0x04, 0x33, 0xC0, 0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x50}},
        {">=", {0x58, 0x5A, 0x3B, 0xD0, 0x7D, 0x04, 0x33, 0xC0, 0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x50}},
        {"==", {0x58, 0x5A, 0x3B, 0xD0, 0x74, 0x04, 0x33, 0xC0, 0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x50}},
        {"!=", {0x58, 0x5A, 0x3B, 0xD0, 0x75, 0x04, 0x33, 0xC0, 0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x50}},
        {"&&", {0x58, 0x5A, 0x85, 0xC0, 0x74, 0x0D, 0x85, 0xD2, 0x74, 0x07, 0xB8, 1, 0, 0, 0, 0xEB, 0x02, 0x33, 0xC0, 0x50}},
        {"||", {0x58, 0x5A, 0x85, 0xC0, 0x75, 0x0D, 0x85, 0xD2, 0x75, 0x04, 0x33, 0xC0, 0xEB, 0x05, 0xB8, 1, 0, 0, 0, 0x50}},
    };
    for (const Case& c : cases) {
        const std::string script = std::string("$ show = 7 ") + c.op + " 3;";
        // Both constants are expected as pushes followed by the template, so folding 7 + 3 at
        // compile time would fail every row.
        EXPECT_EQ(compile386(script.c_str()), prologue + push(7) + push(3) + c.bytes + write(27, self) + end) << c.op;
    }
    // Zero jumps to XOR EAX,1 and becomes 1; anything else is cleared, so !3 gives 0.
    const Bytes notTemplate = {0x58, 0x85, 0xC0, 0x74, 0x04, 0x33, 0xC0, 0xEB, 0x03, 0x83, 0xF0, 0x01, 0x50};
    EXPECT_EQ(compile386("$ show = !3;"), prologue + push(3) + notTemplate + write(27, self) + end);
    const Bytes negate = {0x58, 0xF7, 0xD8, 0x50};
    const Bytes bitwiseNot = {0x58, 0xF7, 0xD0, 0x50};
    EXPECT_EQ(compile386("$ show = -3;"), prologue + push(3) + negate + write(27, self) + end);
    EXPECT_EQ(compile386("$ show = ~3;"), prologue + push(3) + bitwiseNot + write(27, self) + end);
}

TEST(CodeGenerator386, returnEndsTheScriptWhereItStands)
{
    // A return emits the whole end sequence in place. Compilation goes on after it, so the later
    // statement is still in the code, followed by the usual end.
    EXPECT_EQ(compile386("$ return; $ show = 1;"), prologue + end + push(1) + write(27, self) + end);
}

TEST(CodeGenerator386, fixupPatchesOnceAndOnlyInsideTheCode)
{
    TCodeGenerator386 g(nullptr);
    g.prologue();
    g.pushConstant(1);
    // The returned offset is that of the displacement inside the jump, not of the jump itself,
    // which is why the buffer can be read at this index below.
    const std::size_t at = g.beginIf();
    g.pushConstant(2);
    g.fixupForwardJump(at);
    g.pushConstant(3);
    // The first fixup stored 6, the size of the one push between the jump and its target. A second
    // patch would make it 12, so the 6 below shows that a filled displacement is left alone.
    g.fixupForwardJump(at);
    EXPECT_EQ(g.codeBuffer()[at], 6);
    // An offset at the end of the code, or far beyond it, has no displacement to patch and must
    // leave the buffer as it was.
    g.fixupForwardJump(g.codeSize());
    g.fixupForwardJump(70000);
    EXPECT_EQ(g.codeBuffer()[g.codeSize()], 0);
}

TEST(CodeGenerator386, emitByteStopsAtTheBufferEnd)
{
    TCodeGenerator386 g(nullptr);
    for (std::size_t i = 0; i < TCodeGenerator::bufferSize; ++i)
        ASSERT_TRUE(g.emitByte(0x90));
    // Once the buffer is full a byte is refused, the size stays put and the overflow is
    // remembered, so it can still be noticed after many ignored return values.
    EXPECT_FALSE(g.emitByte(0x90));
    EXPECT_EQ(g.codeSize(), TCodeGenerator::bufferSize);
    EXPECT_TRUE(g.overflowed());
}

TEST(CodeGenerator386, traceListsEveryOperationAndDumpsTheCode)
{
    std::ostringstream trace;
    // The script names no other object, so a context without a lookup function is enough.
    const TScriptContext context(self, nullptr);
    TScriptCompiler compiler(context, std::make_unique<TCodeGenerator386>(&trace));
    ASSERT_FALSE(compiler.compile("$ intValue = 2;").isError());
    const std::string text = trace.str();
    EXPECT_NE(text.find("PUSH EBP\nMOV EBP, ESP\nMOV EAX,2\nPUSH EAX\nPOP EAX\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CALL DWORD PTR [EBP+8]"), std::string::npos);
    // The dump follows the listing directly, 16 bytes to a line. The first line ends inside MOV
    // EDX,18, the property code of intValue, and the next one shows the address of self in
    // little-endian order.
    EXPECT_NE(text.find("RET 12\n55 8B EC B8 02 00 00 00 50 58 50 BA 12 00 00 00 \n52 BA 0D 0C 0B 0A 52 FF"),
              std::string::npos) << text;
    // 16 lines of 16 bytes after the listing.
    const std::string dump = text.substr(text.find("RET 12\n") + 7);
    // Each byte takes three characters and each line one newline, 784 in all. The script itself is
    // only 35 bytes, so the dump has a fixed length of 256 bytes and does not follow the code
    // size.
    EXPECT_EQ(dump.size(), 16u * (16u * 3u + 1u));
    TScriptCompiler quiet(context, std::make_unique<TCodeGenerator386>(nullptr));
    EXPECT_FALSE(quiet.compile("$ intValue = 2;").isError());
}

} // namespace
