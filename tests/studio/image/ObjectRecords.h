#pragma once
// An object's page-file entry (tag and record) and an object read back from one.
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"

#include <cstdint>
#include <vector>

inline std::vector<std::uint8_t> recordOf(const TPanelObject& object)
{
    TPanelStream s;
    TKindRegistry::instance().writeEntry(s, &object);
    return s.bytes();
}

inline TPanelObject* readEntry(const std::vector<std::uint8_t>& bytes, TPanelPage* page)
{
    TPanelStream s(bytes);
    return TKindRegistry::instance().readEntry(s, page);
}
