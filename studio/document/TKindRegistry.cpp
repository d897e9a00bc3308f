/*
 * Keeps the list that links a file tag, a class and the functions that read, write and describe
 * it. Writing goes from the object's class to its tag, reading from the tag to the reader; both
 * report trouble through the stream's status.
 */
#include "studio/document/TKindRegistry.h"

#include "studio/document/TPanelStream.h"
#include "studio/objects/TPanelObject.h"

#include <algorithm>
#include <cerrno>

TKindRegistry& TKindRegistry::instance()
{
    // Built on first use, so kinds that add themselves during static initialization find it ready
    // in whatever order they run.
    static TKindRegistry registry;
    return registry;
}

bool TKindRegistry::add(std::uint16_t tag, std::type_index cls, Reader reader, Writer writer,
                        Describer describer)
{
    // Tag 0 is reserved, since it marks an absent object in the file.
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

const TKindRegistry::Kind* TKindRegistry::findObject(const TPanelObject& object) const
{
    // Looks up the object's dynamic class by exact match; a class derived from a registered kind
    // needs its own entry.
    return findClass(std::type_index(typeid(object)));
}

void TKindRegistry::writeEntry(TPanelStream& s, const TPanelObject* object) const
{
    if (!object) {
        s.writeU16(0);
        return;
    }
    const Kind* kind = findObject(*object);
    if (!kind) {
        // Fails before the tag goes out, so no tag is left without its record.
        s.fail(TPanelStream::statusWriteFailed, EINVAL);
        return;
    }
    s.writeU16(kind->tag);
    kind->writer(s, *object);
}

TPanelObject* TKindRegistry::readEntry(TPanelStream& s, TPanelPage* page) const
{
    const std::uint16_t tag = s.readU16();
    if (!s.good() || tag == 0)
        return nullptr;
    const Kind* kind = findTag(tag);
    if (!kind) {
        s.fail(TPanelStream::statusReadFailed);
        return nullptr;
    }
    TPanelObject* object = kind->reader(s, page);
    // The reader may return an object even when its record was cut short, so the stream is checked
    // afterwards.
    if (!s.good()) {
        delete object;
        return nullptr;
    }
    return object;
}
