#include "studio/document/TKindRegistry.h"

#include <algorithm>

TKindRegistry& TKindRegistry::instance()
{
    static TKindRegistry registry;
    return registry;
}

bool TKindRegistry::add(std::uint16_t tag, std::type_index cls, Reader reader, Writer writer,
                        Describer describer)
{
    if (tag == 0 || findTag(tag) || findClass(cls))
        return false;
    kinds_.push_back({tag, cls, std::move(reader), std::move(writer), std::move(describer)});
    return true;
}

const TKindRegistry::Kind* TKindRegistry::findTag(std::uint16_t tag) const
{
    const auto it =
        std::find_if(kinds_.begin(), kinds_.end(), [tag](const Kind& k) { return k.tag == tag; });
    return it == kinds_.end() ? nullptr : &*it;
}

const TKindRegistry::Kind* TKindRegistry::findClass(std::type_index cls) const
{
    const auto it =
        std::find_if(kinds_.begin(), kinds_.end(), [cls](const Kind& k) { return k.cls == cls; });
    return it == kinds_.end() ? nullptr : &*it;
}
