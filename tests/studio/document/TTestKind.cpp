/*
 * Implements a small panel object that can be registered, copied and stored in a stream. Copies
 * are made through a snapshot, which holds the values apart from the object and can build a new
 * one on a given page. The reading constructors and writeRecord() must keep the same field order,
 * because the stream is read strictly in sequence.
 */
#include "TTestKind.h"

#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelStream.h"

namespace {

class TTestSnapshot : public TObjectSnapshot {
public:
    explicit TTestSnapshot(const TTestKind& o) : TObjectSnapshot(o), number(o.number), text(o.text) {}
    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override
    {
        // The position and size are placeholders; restoreBase() then sets the common values with
        // the offset applied.
        auto* o = new TTestKind(page, name, 0, 0, 1, 1);
        restoreBase(*o, dx, dy);
        o->number = number;
        o->text = text;
        return o;
    }
    std::uint16_t number;
    std::string text;
};

}  // namespace

TTestKind::TTestKind(TPanelPage* page, const std::string& name, int x, int y, int width, int height)
    : TPanelObject(page, name, x, y, width, height)
{
}

// The flags come before the common record, but a base class is constructed before any member.
// Reading them as an argument of the delegated constructor gets them out of the stream first.
TTestKind::TTestKind(TPanelStream& s, TPanelPage* page) : TTestKind(s, page, s.readU32()) {}

// Members are initialised in the order of their declaration, so number has to stay declared before
// text.
TTestKind::TTestKind(TPanelStream& s, TPanelPage* page, std::uint32_t flags)
    : TPanelObject(s, page), ownFlags(flags), number(s.readU16()), text(s.readCountedString())
{
}

void TTestKind::registerKinds()
{
    TKindRegistry::instance().add<TTestKind>(tag, [](const TPanelObject& o, TKindRegistry::Fields& f) {
        const auto& t = static_cast<const TTestKind&>(o);
        f.emplace_back("number", std::to_string(t.number));
        f.emplace_back("text", t.text);
    });
}

TPanelObject* TTestKind::clone(int dx, int dy, TPanelPage* page) const
{
    // The snapshot lasts only for this statement; the new object does not depend on it.
    return makeSnapshot()->createObject(dx, dy, page);
}

std::unique_ptr<TObjectSnapshot> TTestKind::makeSnapshot() const
{
    return std::make_unique<TTestSnapshot>(*this);
}

void TTestKind::writeRecord(TPanelStream& s) const
{
    s.writeU32(ownFlags);
    TPanelObject::writeRecord(s);
    s.writeU16(number);
    s.writeCountedString(text);
}
