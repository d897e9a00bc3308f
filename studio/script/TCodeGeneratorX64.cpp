/*
 * Emits 64-bit x86 code for the System V calling convention, with the processor stack as the
 * script's expression stack. Each value takes an 8-byte slot of which only the low 32 bits count,
 * so the templates compute in 32-bit registers. prologue() saves the registers that endOfScript()
 * restores, and read() and write() share call(), which passes arguments in registers and aligns
 * the stack. The list() lines must be kept in step with the bytes by hand.
 */
#include "studio/script/TCodeGeneratorX64.h"

#include <cstdio>

bool TCodeGeneratorX64::isNative() const
{
#if defined(__x86_64__)
    return true;
#else
    return false;
#endif
}

// The callbacks live in callee-saved registers: functionWrite in r12, functionRead in r13.
void TCodeGeneratorX64::prologue()
{
    // The callbacks arrive in RDI and RSI, which a called function may overwrite, so they move to
    // registers it must preserve. RBX is saved too because call() uses it. The third argument, in
    // RDX, is not kept: object addresses are built into the code.
    emitBytes({0x55, 0x48, 0x89, 0xE5, 0x53, 0x41, 0x54, 0x41, 0x55, 0x49, 0x89, 0xFC, 0x49, 0x89, 0xF5});
    list("PUSH RBP");
    list("MOV RBP,RSP");
    list("PUSH RBX");
    list("PUSH R12");
    list("PUSH R13");
    list("MOV R12,RDI ; functionWrite");
    list("MOV R13,RSI ; functionRead");
}

void TCodeGeneratorX64::endOfScript()
{
    // RBP-24 is where the prologue's last push, R13, lies. Resetting RSP to it drops any values
    // left on the expression stack, which the POPs would otherwise take for saved registers.
    emitBytes({0xB8, 0xD2, 0x02, 0x96, 0x49, 0x48, 0x8D, 0x65, 0xE8, 0x41, 0x5D, 0x41, 0x5C, 0x5B, 0x5D, 0xC3});
    list("MOV EAX,1234567890");
    list("LEA RSP,[RBP-24]");
    list("POP R13");
    list("POP R12");
    list("POP RBX");
    list("POP RBP");
    list("RET");
    listBytes(256);
}

void TCodeGeneratorX64::pushConstant(std::int32_t value)
{
    // Writing EAX clears the upper half of RAX, so -1 is pushed as 0x00000000FFFFFFFF.
    emitByte(0xB8);
    emit32(static_cast<std::uint32_t>(value));
    emitByte(0x50);
    list("MOV EAX," + std::to_string(value));
    list("PUSH RAX");
}

// The expression stack may leave RSP 8 bytes off; RBX keeps it across the aligned call.
void TCodeGeneratorX64::call(int code, std::uintptr_t object, std::uint8_t calleeModrm, const char* callee)
{
    emitBytes({0x48, 0xBF});
    emit64(object);
    emitByte(0xBE);
    emit32(static_cast<std::uint32_t>(code));
    // With no values pushed, RSP is 8 past a 16-byte boundary after the prologue; with one value
    // it is on the boundary. The AND rounds down in either case, and the callee must preserve RBX.
    emitBytes({0x48, 0x89, 0xE3, 0x48, 0x83, 0xE4, 0xF0, 0x41, 0xFF, calleeModrm, 0x48, 0x89, 0xDC});
    char objectText[32];
    std::snprintf(objectText, sizeof objectText, "%#llx", static_cast<unsigned long long>(object));
    list(std::string("MOV RDI,") + objectText + " ; pGuiObject");
    list("MOV ESI," + std::to_string(code));
    list("MOV RBX,RSP");
    list("AND RSP,-16");
    list(std::string("CALL ") + callee);
    list("MOV RSP,RBX");
}

void TCodeGeneratorX64::read(int code, std::uintptr_t object)
{
    // 0xD5 selects R13 as the call target, where write() passes 0xD4 for R12.
    call(code, object, 0xD5, "R13 ; call functionRead()");
    emitByte(0x50);
    list("PUSH RAX");
}

void TCodeGeneratorX64::write(int code, std::uintptr_t object)
{
    // RDX carries the third argument. The value is popped before call() saves RSP in RBX, so the
    // write takes it off the stack for good.
    emitByte(0x5A);
    list("POP RDX ; the value");
    call(code, object, 0xD4, "R12 ; call functionWrite()");
}

void TCodeGeneratorX64::binary(std::uint8_t opcode, const char* mnemonic)
{
    // ModRM 0xD0 makes EAX the destination for opcodes that write their r/m operand, hence 0x01
    // for ADD where the 386 template takes 0x03.
    emitBytes({0x58, 0x5A, opcode, 0xD0, 0x50});
    list("POP RAX ; Right operand");
    list("POP RDX ; Left operand");
    list(std::string(mnemonic) + " EAX,EDX");
    list("PUSH RAX");
}

void TCodeGeneratorX64::add() { binary(0x01, "ADD"); }
void TCodeGeneratorX64::bitwiseAnd() { binary(0x21, "AND"); }
void TCodeGeneratorX64::bitwiseOr() { binary(0x09, "OR"); }
void TCodeGeneratorX64::bitwiseXor() { binary(0x31, "XOR"); }

void TCodeGeneratorX64::subtract()
{
    // The left operand is already in EDX, so the result is formed and pushed there: 7 - 2 leaves 5
    // in EDX.
    emitBytes({0x58, 0x5A, 0x29, 0xC2, 0x52});
    list("POP RAX ; Right operand");
    list("POP RDX ; Left operand");
    list("SUB EDX,EAX");
    list("PUSH RDX");
}

void TCodeGeneratorX64::multiply()
{
    // Only the low 32 bits of the product are kept: 65536 * 65536 gives 0.
    emitBytes({0x58, 0x5A, 0x0F, 0xAF, 0xC2, 0x50});
    list("POP RAX ; Right operand");
    list("POP RDX ; Left operand");
    list("IMUL EAX,EDX");
    list("PUSH RAX");
}

// Division by 0 gives 0; a divisor of -1 is handled without IDIV, whose quotient
// -2147483648 / -1 would not fit and fault.
void TCodeGeneratorX64::divideTemplate(bool remainder)
{
    // A zero divisor jumps 12 bytes to the final PUSH, or 14 for the remainder, whose path has an
    // extra MOV from EDX. Changing any instruction in between means recounting these distances.
    emitBytes({0x59, 0x58, 0x85, 0xC9, 0x75, 0x04, 0x31, 0xC0, 0xEB,
          static_cast<std::uint8_t>(remainder ? 0x0E : 0x0C), 0x83, 0xF9, 0xFF, 0x75, 0x04});
    if (remainder)
        emitBytes({0x31, 0xC0, 0xEB, 0x05, 0x99, 0xF7, 0xF9, 0x89, 0xD0});
    else
        emitBytes({0xF7, 0xD8, 0xEB, 0x03, 0x99, 0xF7, 0xF9});
    emitByte(0x50);
    list("POP RCX ; Divisor");
    list("POP RAX ; Dividend");
    list("TEST ECX,ECX");
    list("JNZ @@1");
    list("XOR EAX,EAX ; division by 0 gives 0");
    list("JMP @@9");
    list("@@1: CMP ECX,-1");
    list("JNE @@2");
    list(remainder ? "XOR EAX,EAX ; remainder of -1 is 0" : "NEG EAX ; quotient of -1");
    list("JMP @@9");
    list("@@2: CDQ");
    list("IDIV ECX");
    if (remainder)
        list("MOV EAX,EDX");
    list("@@9: PUSH RAX");
}

void TCodeGeneratorX64::divide() { divideTemplate(false); }
void TCodeGeneratorX64::remainder() { divideTemplate(true); }

void TCodeGeneratorX64::negate()
{
    emitBytes({0x58, 0xF7, 0xD8, 0x50});
    list("POP RAX");
    list("NEG EAX");
    list("PUSH RAX");
}

void TCodeGeneratorX64::bitwiseNot()
{
    emitBytes({0x58, 0xF7, 0xD0, 0x50});
    list("POP RAX");
    list("NOT EAX");
    list("PUSH RAX");
}

void TCodeGeneratorX64::shift(std::uint8_t modrm, const char* mnemonic)
{
    // The count is popped straight into RCX, so no exchange is needed; only its low 5 bits are
    // used, so 33 shifts by 1.
    emitBytes({0x59, 0x58, 0xD3, modrm, 0x50});
    list("POP RCX ; Count");
    list("POP RAX ; Value");
    list(std::string(mnemonic) + " EAX,CL");
    list("PUSH RAX");
}

void TCodeGeneratorX64::shiftLeft() { shift(0xE0, "SHL"); }
void TCodeGeneratorX64::shiftRight() { shift(0xE8, "SHR"); }

void TCodeGeneratorX64::compare(std::uint8_t setcc, const char* mnemonic)
{
    // SETcc writes AL alone while the rest of EAX still holds the right operand, so MOVZX must
    // clear it before the push.
    emitBytes({0x58, 0x5A, 0x39, 0xC2, 0x0F, setcc, 0xC0, 0x0F, 0xB6, 0xC0, 0x50});
    list("POP RAX ; Right operand");
    list("POP RDX ; Left operand");
    list("CMP EDX,EAX");
    list(std::string(mnemonic) + " AL");
    list("MOVZX EAX,AL");
    list("PUSH RAX");
}

void TCodeGeneratorX64::less() { compare(0x9C, "SETL"); }
void TCodeGeneratorX64::lessOrEqual() { compare(0x9E, "SETLE"); }
void TCodeGeneratorX64::greater() { compare(0x9F, "SETG"); }
void TCodeGeneratorX64::greaterOrEqual() { compare(0x9D, "SETGE"); }
void TCodeGeneratorX64::equal() { compare(0x94, "SETE"); }
void TCodeGeneratorX64::notEqual() { compare(0x95, "SETNE"); }

void TCodeGeneratorX64::logicalAnd()
{
    // Each operand is reduced to 0 or 1 before the AND: 4 and 3 give 1, where a bitwise AND of the
    // raw values would give 0.
    emitBytes({0x58, 0x5A, 0x85, 0xC0, 0x0F, 0x95, 0xC0, 0x85, 0xD2, 0x0F, 0x95, 0xC1,
          0x20, 0xC8, 0x0F, 0xB6, 0xC0, 0x50});
    list("POP RAX ; Right operand");
    list("POP RDX ; Left operand");
    list("TEST EAX,EAX");
    list("SETNE AL");
    list("TEST EDX,EDX");
    list("SETNE CL");
    list("AND AL,CL");
    list("MOVZX EAX,AL");
    list("PUSH RAX");
}

// A non-zero right operand is the result itself, otherwise 1 when the left one is not 0.
void TCodeGeneratorX64::logicalOr()
{
    // No MOVZX is needed here: SETNE is reached only when EAX is 0, so the upper bits are already
    // clear.
    emitBytes({0x58, 0x5A, 0x85, 0xC0, 0x75, 0x05, 0x85, 0xD2, 0x0F, 0x95, 0xC0, 0x50});
    list("POP RAX ; Right operand");
    list("POP RDX ; Left operand");
    list("TEST EAX,EAX");
    list("JNZ @@9");
    list("TEST EDX,EDX");
    list("SETNE AL");
    list("@@9: PUSH RAX");
}

void TCodeGeneratorX64::logicalNot()
{
    emitBytes({0x58, 0x85, 0xC0, 0x0F, 0x94, 0xC0, 0x0F, 0xB6, 0xC0, 0x50});
    list("POP RAX");
    list("TEST EAX,EAX");
    list("SETE AL");
    list("MOVZX EAX,AL");
    list("PUSH RAX");
}

std::size_t TCodeGeneratorX64::beginIf()
{
    emitBytes({0x58, 0x85, 0xC0, 0x0F, 0x84, 0x00, 0x00, 0x00, 0x00});
    list("POP RAX ; Condition");
    list("TEST EAX,EAX");
    list("JE @@else ; distance patched later");
    // The distance is the last 4 bytes of the template: starting at 200, it ends at 209 and this
    // returns 205.
    return codeSize() - 4;
}

std::size_t TCodeGeneratorX64::beginElse()
{
    // The distance from beginIf() is patched after this JMP, so that a false condition lands
    // behind it; this one is patched at the end of the else branch.
    emitBytes({0xE9, 0x00, 0x00, 0x00, 0x00});
    list("JMP @@end ; distance patched later");
    return codeSize() - 4;
}
