#pragma once
// x86-64 templates for the System V calling convention: the code is called as
// code(functionWrite, functionRead, object) and calls functionRead(object, code) and
// functionWrite(object, code, value) with the stack 16-byte aligned. Values are 32-bit; the
// expression stack holds one 8-byte slot per value.
#include "studio/script/TCodeGenerator.h"

class TCodeGeneratorX64 : public TCodeGenerator {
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
    const char* className() const override { return "TCodeGeneratorX64"; }
    bool isNative() const override;

private:
    void binary(std::uint8_t opcode, const char* mnemonic);
    void shift(std::uint8_t modrm, const char* mnemonic);
    void divideTemplate(bool remainder);
    void compare(std::uint8_t setcc, const char* mnemonic);
    void call(int code, std::uintptr_t object, std::uint8_t calleeModrm, const char* callee);
};
