/*
 * Emits 32-bit x86 code that uses the processor stack as the script's expression stack. Operands
 * are pushed left first, so a template pops the right one first and pushes its result as one
 * 4-byte value. prologue() must come first and endOfScript() last, with every pushed value
 * consumed by then, since POP EBP relies on ESP being back in place. The list() lines do not
 * affect the code and must be kept in step with the bytes by hand.
 */
#include "studio/script/TCodeGenerator386.h"

bool TCodeGenerator386::isNative() const
{
#if defined(__i386__)
    return true;
#else
    return false;
#endif
}

void TCodeGenerator386::prologue()
{
    // With EBP fixed, functionWrite stays at [EBP+8] and functionRead at [EBP+12], however many
    // values are pushed.
    emitBytes({0x55, 0x8B, 0xEC});
    list("PUSH EBP");
    list("MOV EBP, ESP");
}

void TCodeGenerator386::endOfScript()
{
    // A script that ran to its end returns 1234567890, which tells it from the 0 that testRun()
    // gives when nothing ran. RET 12 removes three 4-byte arguments.
    emitBytes({0xB8, 0xD2, 0x02, 0x96, 0x49, 0x5D, 0xC2, 0x0C, 0x00});
    list("MOV EAX,1234567890");
    list("POP EBP");
    list("RET 12");
    listBytes(256);
}

void TCodeGenerator386::pushConstant(std::int32_t value)
{
    emitByte(0xB8);
    emit32(static_cast<std::uint32_t>(value));
    emitByte(0x50);
    list("MOV EAX," + std::to_string(value));
    list("PUSH EAX");
}

void TCodeGenerator386::callSetup(int code, std::uintptr_t object)
{
    emitByte(0xBA);
    emit32(static_cast<std::uint32_t>(code));
    emitByte(0x52);
    emitByte(0xBA);
    // Parameters are pushed last to first, so the object follows the code.
    emit32(static_cast<std::uint32_t>(object));
    emitByte(0x52);
    list("MOV EDX," + std::to_string(code));
    list("PUSH EDX ; parameter 2");
    list("MOV EDX, pGuiObject");
    list("PUSH EDX ; parameter 1");
}

void TCodeGenerator386::read(int code, std::uintptr_t object)
{
    callSetup(code, object);
    // No stack adjustment follows the call, so the callback must remove its two arguments itself;
    // otherwise they would stay under the result.
    emitBytes({0xFF, 0x55, 0x0C, 0x50});
    list("CALL DWORD PTR [EBP+12] ; call functionRead()");
    list("PUSH EAX");
}

void TCodeGenerator386::write(int code, std::uintptr_t object)
{
    // Popping and pushing again leaves the value in place as the third argument; the callback
    // removes it with the other two, so a write leaves nothing behind.
    emitBytes({0x58, 0x50});
    list("POP EAX");
    list("PUSH EAX ; parameter 3, the value");
    callSetup(code, object);
    emitBytes({0xFF, 0x55, 0x08});
    list("CALL DWORD PTR [EBP+8] ; call functionWrite()");
}

void TCodeGenerator386::binary(std::uint8_t opcode, const char* mnemonic)
{
    // 0xC2 makes EAX the destination only for opcodes that write their register operand, such as
    // 0x03; 0x01 would put the sum in EDX.
    emitBytes({0x58, 0x5A, opcode, 0xC2, 0x50});
    list("POP EAX ; Right operand");
    list("POP EDX ; Left operand");
    list(std::string(mnemonic) + " EAX,EDX");
    list("PUSH EAX");
}

void TCodeGenerator386::add() { binary(0x03, "ADD"); }
void TCodeGenerator386::bitwiseAnd() { binary(0x23, "AND"); }
void TCodeGenerator386::bitwiseOr() { binary(0x0B, "OR"); }
void TCodeGenerator386::bitwiseXor() { binary(0x33, "XOR"); }

void TCodeGenerator386::subtract()
{
    // The exchange puts the left operand in EAX: 7 - 2 pops 2, then 7, swaps them and leaves 5.
    emitBytes({0x58, 0x5A, 0x92, 0x2B, 0xC2, 0x50});
    list("POP EAX ; Right operand");
    list("POP EDX ; Left operand");
    list("XCHG EAX,EDX");
    list("SUB EAX,EDX");
    list("PUSH EAX");
}

void TCodeGenerator386::multiply()
{
    emitBytes({0x58, 0x5A, 0xF7, 0xEA, 0x50});
    list("POP EAX ; Right operand");
    list("POP EDX ; Left operand");
    list("IMUL EDX");
    list("PUSH EAX");
}

void TCodeGenerator386::divideTemplate(bool remainder)
{
    // For a zero divisor the JMP skips the 4 bytes of XCHG, CDQ and IDIV, or 6 with the MOV that
    // fetches the remainder from EDX. CDQ must precede IDIV, which divides the 64-bit EDX:EAX.
    emitBytes({0x58, 0x59, 0x85, 0xC0, 0x75, 0x04, 0x33, 0xC0, 0xEB,
          static_cast<std::uint8_t>(remainder ? 0x06 : 0x04), 0x91, 0x99, 0xF7, 0xF9});
    if (remainder)
        emitBytes({0x8B, 0xC2});
    emitByte(0x50);
    listDivisionByZero();
    list("@@1: XCHG EAX,ECX");
    listDivision(remainder);
}

void TCodeGenerator386::listDivisionByZero()
{
    list("POP EAX ; Divisor");
    list("POP ECX ; Dividend");
    list("TEST EAX,EAX");
    list("JNZ @@1");
    list("XOR EAX,EAX ; division by 0 gives 0");
    list("JMP @@9");
}

void TCodeGenerator386::listDivision(bool remainder)
{
    list("CDQ");
    list("IDIV ECX");
    if (remainder)
        list("MOV EAX,EDX");
    list("@@9: PUSH EAX");
}

void TCodeGenerator386::divide() { divideTemplate(false); }
void TCodeGenerator386::remainder() { divideTemplate(true); }

void TCodeGenerator386::negate()
{
    emitBytes({0x58, 0xF7, 0xD8, 0x50});
    list("POP EAX");
    list("NEG EAX");
    list("PUSH EAX");
}

void TCodeGenerator386::bitwiseNot()
{
    emitBytes({0x58, 0xF7, 0xD0, 0x50});
    list("POP EAX");
    list("NOT EAX");
    list("PUSH EAX");
}

void TCodeGenerator386::shift(std::uint8_t modrm, const char* mnemonic)
{
    // The processor uses only the low 5 bits of CL, so a shift by 33 acts as 1. SHR fills with
    // zeros: -1 shifted right by 28 gives 15.
    emitBytes({0x58, 0x59, 0x91, 0xD3, modrm, 0x50});
    list("POP EAX ; Count");
    list("POP ECX ; Value");
    list("XCHG EAX,ECX");
    list(std::string(mnemonic) + " EAX,CL");
    list("PUSH EAX");
}

void TCodeGenerator386::shiftLeft() { shift(0xE0, "SHL"); }
void TCodeGenerator386::shiftRight() { shift(0xE8, "SHR"); }

void TCodeGenerator386::compare(std::uint8_t condition, const char* jump)
{
    // The conditional jump skips 4 bytes, XOR and JMP, to reach MOV EAX,1. Ordering conditions are
    // signed, so -1 is less than 1.
    emitBytes({0x58, 0x5A, 0x3B, 0xD0, condition, 0x04, 0x33, 0xC0, 0xEB, 0x05,
          0xB8, 0x01, 0x00, 0x00, 0x00, 0x50});
    list("POP EAX ; Right operand");
    list("POP EDX ; Left operand");
    list("CMP EDX,EAX");
    list(std::string(jump) + " @@1");
    list("XOR EAX,EAX");
    list("JMP @@2");
    list("@@1: MOV EAX,1");
    list("@@2: PUSH EAX");
}

void TCodeGenerator386::less() { compare(0x7C, "JL"); }
void TCodeGenerator386::lessOrEqual() { compare(0x7E, "JLE"); }
void TCodeGenerator386::greater() { compare(0x7F, "JG"); }
void TCodeGenerator386::greaterOrEqual() { compare(0x7D, "JGE"); }
void TCodeGenerator386::equal() { compare(0x74, "JE"); }
void TCodeGenerator386::notEqual() { compare(0x75, "JNE"); }

void TCodeGenerator386::logicalAnd()
{
    // A zero right operand jumps straight to the PUSH, as EAX already holds the 0 wanted.
    emitBytes({0x58, 0x5A, 0x85, 0xC0, 0x74, 0x0D, 0x85, 0xD2, 0x74, 0x07,
          0xB8, 0x01, 0x00, 0x00, 0x00, 0xEB, 0x02, 0x33, 0xC0, 0x50});
    list("POP EAX ; Right operand");
    list("POP EDX ; Left operand");
    list("TEST EAX,EAX");
    list("JZ @@9");
    list("TEST EDX,EDX");
    list("JZ @@5");
    list("MOV EAX,1");
    list("JMP @@9");
    list("@@5: XOR EAX,EAX");
    list("@@9: PUSH EAX");
}

void TCodeGenerator386::logicalOr()
{
    // A non-zero right operand is pushed unchanged, so the result is not always 1: 0 or 5 gives 5,
    // while 5 or 0 gives 1.
    emitBytes({0x58, 0x5A, 0x85, 0xC0, 0x75, 0x0D, 0x85, 0xD2, 0x75, 0x04,
          0x33, 0xC0, 0xEB, 0x05, 0xB8, 0x01, 0x00, 0x00, 0x00, 0x50});
    list("POP EAX ; Right operand");
    list("POP EDX ; Left operand");
    list("TEST EAX,EAX");
    list("JNZ @@9");
    list("TEST EDX,EDX");
    list("JNZ @@5");
    list("XOR EAX,EAX");
    list("JMP @@9");
    list("@@5: MOV EAX,1");
    list("@@9: PUSH EAX");
}

void TCodeGenerator386::logicalNot()
{
    emitBytes({0x58, 0x85, 0xC0, 0x74, 0x04, 0x33, 0xC0, 0xEB, 0x03, 0x83, 0xF0, 0x01, 0x50});
    list("POP EAX");
    list("TEST EAX,EAX");
    list("JZ @@1");
    list("XOR EAX,EAX");
    list("JMP @@9");
    list("@@1: XOR EAX,1");
    list("@@9: PUSH EAX");
}

std::size_t TCodeGenerator386::beginIf()
{
    emitBytes({0x58, 0x85, 0xC0, 0x0F, 0x84, 0x00, 0x00, 0x00, 0x00});
    list("POP EAX ; Condition");
    list("TEST EAX,EAX");
    list("JE @@else ; distance patched later");
    // Position of the 4 zero bytes: a template starting at 100 ends at 109 and returns 105.
    return codeSize() - 4;
}

// Must be emitted before the distance from beginIf() is patched, so that a false condition lands
// after this JMP and not on it.
std::size_t TCodeGenerator386::beginElse()
{
    emitBytes({0xE9, 0x00, 0x00, 0x00, 0x00});
    list("JMP @@end ; distance patched later");
    return codeSize() - 4;
}
