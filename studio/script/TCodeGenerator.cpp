/*
 * Collects generated machine code in a fixed, zero-filled buffer and can run it. Subclass
 * templates append bytes through the emit methods and describe them through list(); forward jumps
 * go out with a zero distance that is patched once their target is reached. Bytes that do not fit
 * are dropped and set a lasting flag, which makes testRun() refuse the code.
 */
#include "studio/script/TCodeGenerator.h"

#include "platform/ExecutableMemory.h"
#include "studio/script/TScriptHost.h"

#include <cstdio>
#include <ostream>

TCodeGenerator::TCodeGenerator(std::ostream* trace)
    : m_buffer(bufferSize, 0)
    , m_trace(trace)
{
}

TCodeGenerator::~TCodeGenerator() = default;

bool TCodeGenerator::emitByte(std::uint8_t value)
{
    if (m_size >= bufferSize) {
        m_overflowed = true;
        return false;
    }
    m_buffer[m_size++] = value;
    return true;
}

void TCodeGenerator::emitBytes(std::initializer_list<std::uint8_t> bytes)
{
    for (std::uint8_t b : bytes)
        emitByte(b);
}

// Low byte first, as x86 expects: 0x12345678 becomes 78 56 34 12.
void TCodeGenerator::emit32(std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        emitByte(static_cast<std::uint8_t>(value >> (8 * i)));
}

void TCodeGenerator::emit64(std::uint64_t value)
{
    emit32(static_cast<std::uint32_t>(value));
    emit32(static_cast<std::uint32_t>(value >> 32));
}

void TCodeGenerator::fixupForwardJump(std::size_t position)
{
    if (position > 65535 || position + 4 > m_size)
        return;
    std::uint8_t* at = m_buffer.data() + position;
    if (at[0] != 0 || at[1] != 0 || at[2] != 0 || at[3] != 0)
        return; // patched once only
    // The processor counts from the byte after the 4-byte distance: position 105 with 129 bytes
    // emitted gives 20. Two bytes are enough because the buffer holds 65536.
    const std::size_t distance = m_size - position - 4;
    at[0] = static_cast<std::uint8_t>(distance);
    at[1] = static_cast<std::uint8_t>(distance >> 8);
}

void TCodeGenerator::list(const std::string& line)
{
    if (m_trace != nullptr)
        *m_trace << line << '\n';
}

// Dumps from the start of the buffer, not the latest bytes. A count beyond the code size shows
// zeros, but it must not exceed bufferSize.
void TCodeGenerator::listBytes(std::size_t count)
{
    if (m_trace == nullptr)
        return;
    char hex[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X ", m_buffer[i]);
        *m_trace << hex;
        if (i % 16 == 15)
            *m_trace << '\n';
    }
    m_trace->flush();
}

std::int32_t TCodeGenerator::testRun(std::uintptr_t write, std::uintptr_t read, std::uintptr_t object)
{
    const std::string name = className();
    if (m_size == 0 || m_buffer[0] != 0x55) {
        list(name + ".testRun() No 'PUSH EBP' code");
        return 0;
    }
    if (!isNative() || m_overflowed) {
        list(name + ".testRun() code does not run on this host");
        return 0;
    }
    ExecutableMemory block;
    if (!block.load(m_buffer.data(), m_size)) {
        list(name + ".testRun() m_pByteCodeBuffer = nil");
        return 0;
    }
    const std::int32_t result = TScriptHost::call(block.address(), write, read, object);
    list("retVal = " + std::to_string(result));
    return result;
}
