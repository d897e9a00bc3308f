#pragma once
// A small panel object kind for the page file tests: its own flags word, then the common
// object record, then a number and a text.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TPanelObject.h"

#include <cstdint>
#include <string>

class TTestKind : public TPanelObject {
public:
    static constexpr std::uint16_t tag = 901;

    TTestKind(TPanelPage* page, const std::string& name, int x, int y, int width, int height);
    TTestKind(TPanelStream& s, TPanelPage* page);

    // Adds the kind (and TOtherTestKind) to the registry once.
    static void registerKinds();

    TPanelObject* clone(int dx, int dy, TPanelPage* page) const override;
    std::unique_ptr<TObjectSnapshot> makeSnapshot() const override;
    void kindCommand(UINT, WPARAM, LPARAM) override {}
    int openPropertiesDialog() override { return 0; }
    void writeRecord(TPanelStream& s) const override;

    std::uint32_t ownFlags = 0x5A;
    std::uint16_t number = 0;
    std::string text;

private:
    TTestKind(TPanelStream& s, TPanelPage* page, std::uint32_t flags);
};

// A kind that is never registered: writing it must fail the stream.
class TUnregisteredTestKind : public TTestKind {
public:
    using TTestKind::TTestKind;
};
