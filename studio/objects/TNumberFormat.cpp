/*
 * Stores the number format as sixteen 32-bit words; read() and write() must keep the same order
 * and count, or whatever follows in the stream is misread.
 */
#include "studio/objects/TNumberFormat.h"

#include "studio/document/TPanelStream.h"

namespace {
constexpr int reservedWords = 12;
}

TNumberFormat TNumberFormat::forMissingRecord()
{
    TNumberFormat f;
    // Replaces the default flag, so leading zeros are off here.
    f.hexFlags = hexPrefix;
    return f;
}

TNumberFormat TNumberFormat::read(TPanelStream& s)
{
    TNumberFormat f;
    f.floatKind = static_cast<std::int32_t>(s.readU32());
    f.width = static_cast<std::int32_t>(s.readU32());
    f.precision = static_cast<std::int32_t>(s.readU32());
    f.hexFlags = s.readU32();
    // The values are dropped, but must be consumed to reach the end of the record.
    for (int i = 0; i < reservedWords; ++i)
        s.readU32();
    return f;
}

void TNumberFormat::write(TPanelStream& s) const
{
    s.writeU32(static_cast<std::uint32_t>(floatKind));
    s.writeU32(static_cast<std::uint32_t>(width));
    s.writeU32(static_cast<std::uint32_t>(precision));
    s.writeU32(hexFlags);
    for (int i = 0; i < reservedWords; ++i)
        s.writeU32(0xFFFFFFFFu);
}
