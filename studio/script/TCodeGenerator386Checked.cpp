/*
 * Adds a test for -1 to the division templates, so that IDIV is reached only with divisors other
 * than 0 and -1.
 */
#include "studio/script/TCodeGenerator386Checked.h"

void TCodeGenerator386Checked::checkedDivision(bool remainder)
{
    // A zero divisor jumps 14 bytes to the final PUSH, or 15 for the remainder; both distances
    // depend on the bytes emitted below.
    emitBytes({0x58, 0x59, 0x85, 0xC0, 0x75, 0x04, 0x33, 0xC0, 0xEB,
               static_cast<std::uint8_t>(remainder ? 0x0F : 0x0E), 0x83, 0xF8, 0xFF});
    if (remainder)
        emitBytes({0x75, 0x04, 0x33, 0xC0, 0xEB, 0x06, 0x91, 0x99, 0xF7, 0xF9, 0x8B, 0xC2});
    else
        emitBytes({0x75, 0x05, 0x91, 0xF7, 0xD8, 0xEB, 0x04, 0x91, 0x99, 0xF7, 0xF9});
    emitByte(0x50);
    listDivisionByZero();
    list("@@1: CMP EAX,-1");
    list("JNE @@2");
    if (remainder) {
        list("XOR EAX,EAX ; remainder of -1 is 0");
    } else {
        list("XCHG EAX,ECX");
        list("NEG EAX ; quotient of -1");
    }
    list("JMP @@9");
    list("@@2: XCHG EAX,ECX");
    listDivision(remainder);
}

void TCodeGenerator386Checked::divide() { checkedDivision(false); }
void TCodeGenerator386Checked::remainder() { checkedDivision(true); }
