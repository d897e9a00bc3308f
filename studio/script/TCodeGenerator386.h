#pragma once
// 32-bit x86 templates. The code is called with stdcall: object, functionRead and
// functionWrite pushed in that order, and removes its 12 bytes of arguments on return.
#include "studio/script/TCodeGenerator.h"

class TCodeGenerator386 : public TCodeGenerator {
public:
    using TCodeGenerator::TCodeGenerator;

    void add() override;
    void bitwiseAnd() override;
    void bitwiseNot() override;
    void bitwiseOr() override;
    void shiftLeft() override;
    void shiftRight() override;
    void bitwiseXor() override;
    void negate() override;
    void logicalNot() override;
    std::size_t beginIf() override;
    std::size_t beginElse() override;
    void read(int code, std::uintptr_t object) override;
    void write(int code, std::uintptr_t object) override;
    void equal() override;
    void less() override;
    void greater() override;
    void greaterOrEqual() override;
    void divide() override;
    void pushConstant(std::int32_t value) override;
    void logicalAnd() override;
    void logicalOr() override;
    void remainder() override;
    void multiply() override;
    void prologue() override;
    void endOfScript() override;
    void subtract() override;
    void lessOrEqual() override;
    void notEqual() override;

protected:
    const char* className() const override { return "TCodeGenerator386"; }
    bool isNative() const override;
    // Listing of the division templates: the test for 0, and the division with its result.
    void listDivisionByZero();
    void listDivision(bool remainder);

private:
    void binary(std::uint8_t opcode, const char* mnemonic);
    void shift(std::uint8_t modrm, const char* mnemonic);
    void divideTemplate(bool remainder);
    void compare(std::uint8_t condition, const char* jump);
    void callSetup(int code, std::uintptr_t object);
};
