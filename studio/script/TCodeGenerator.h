#pragma once
// The operations a script compiles to, in a fixed virtual order, each appending one machine
// code template to a 64 KiB buffer. Subclasses supply the templates of one processor.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

class TCodeGenerator {
public:
    static constexpr std::size_t bufferSize = 65536;

    // trace: where the listing and the hex dump go; nullptr keeps them off.
    explicit TCodeGenerator(std::ostream* trace);
    virtual ~TCodeGenerator();
    TCodeGenerator(const TCodeGenerator&) = delete;
    TCodeGenerator& operator=(const TCodeGenerator&) = delete;

    virtual void add() = 0;
    virtual void bitwiseAnd() = 0;
    virtual void bitwiseNot() = 0;
    virtual void bitwiseOr() = 0;
    virtual void shiftLeft() = 0;
    virtual void shiftRight() = 0;
    virtual void bitwiseXor() = 0;
    virtual void negate() = 0;
    virtual void logicalNot() = 0;
    // Both return the position of the jump distance that fixupForwardJump patches.
    virtual std::size_t beginIf() = 0;
    virtual std::size_t beginElse() = 0;
    virtual void read(int code, std::uintptr_t object) = 0;
    virtual void write(int code, std::uintptr_t object) = 0;
    virtual void equal() = 0;
    virtual void less() = 0;
    virtual void greater() = 0;
    virtual void greaterOrEqual() = 0;
    virtual void divide() = 0;
    virtual void pushConstant(std::int32_t value) = 0;
    virtual void logicalAnd() = 0;
    virtual void logicalOr() = 0;
    virtual void remainder() = 0;
    virtual void multiply() = 0;
    virtual void prologue() = 0;
    virtual void endOfScript() = 0;
    virtual void subtract() = 0;
    // Runs the code with the three arguments when it can run on this host, writing the
    // outcome to the trace; returns the code's result (0 when it did not run).
    virtual std::int32_t testRun(std::uintptr_t write, std::uintptr_t read, std::uintptr_t object);
    // False, and the byte dropped, when the buffer is full.
    virtual bool emitByte(std::uint8_t value);
    virtual void lessOrEqual() = 0;
    virtual void notEqual() = 0;
    virtual void fixupForwardJump(std::size_t position);

    const std::uint8_t* codeBuffer() const { return m_buffer.data(); }
    std::size_t codeSize() const { return m_size; }
    // True once a byte had to be dropped: the code is incomplete and must not run.
    bool overflowed() const { return m_overflowed; }

protected:
    // Name used in testRun's messages.
    virtual const char* className() const = 0;
    // True when the templates are this process's own machine code.
    virtual bool isNative() const = 0;

    void emitBytes(std::initializer_list<std::uint8_t> bytes);
    void emit32(std::uint32_t value);
    void emit64(std::uint64_t value);
    void list(const std::string& line);
    void listBytes(std::size_t count);

private:
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_size = 0;
    bool m_overflowed = false;
    std::ostream* m_trace;
};
