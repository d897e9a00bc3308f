#pragma once
// The panel object kinds known to the page file: searched by tag when reading and by class
// when writing. Every kind adds itself once at program start; the list never changes after.
#include <cstdint>
#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

class TPanelObject;
class TPanelPage;
class TPanelStream;

class TKindRegistry {
public:
    // Builds an object of the kind from its record (the tag is already read) as a child of page.
    using Reader = std::function<TPanelObject*(TPanelStream&, TPanelPage*)>;
    // Writes the kind's record (without the tag).
    using Writer = std::function<void(TPanelStream&, const TPanelObject&)>;
    // Lists the kind's own fields as name/value pairs for the text dump of a page file.
    using Fields = std::vector<std::pair<std::string, std::string>>;
    using Describer = std::function<void(const TPanelObject&, Fields&)>;

    struct Kind {
        std::uint16_t tag;
        std::type_index cls;
        Reader reader;
        Writer writer;
        Describer describer;
    };

    static TKindRegistry& instance();

    // A second kind with the same tag or class is refused (returns false): the first one stays.
    bool add(std::uint16_t tag, std::type_index cls, Reader reader, Writer writer,
             Describer describer = {});

    // The usual kind: T(TPanelStream&, TPanelPage*) reads, T::writeRecord(TPanelStream&) const
    // writes.
    template <class T>
    bool add(std::uint16_t tag, Describer describer = {})
    {
        return add(
            tag, std::type_index(typeid(T)),
            [](TPanelStream& s, TPanelPage* page) -> TPanelObject* { return new T(s, page); },
            [](TPanelStream& s, const TPanelObject& o) {
                static_cast<const T&>(o).writeRecord(s);
            },
            std::move(describer));
    }

    const Kind* findTag(std::uint16_t tag) const;
    const Kind* findClass(std::type_index cls) const;
    const Kind* findObject(const TPanelObject& object) const;

    // Object entry: the tag (0 for none), then the kind's record. An unregistered class fails
    // the stream with the write status.
    void writeEntry(TPanelStream& s, const TPanelObject* object) const;
    // Returns nullptr for tag 0 and on any error; an unregistered tag fails the stream with the
    // read status, and an object whose record failed is deleted.
    TPanelObject* readEntry(TPanelStream& s, TPanelPage* page) const;

private:
    std::vector<Kind> kinds_;
};
