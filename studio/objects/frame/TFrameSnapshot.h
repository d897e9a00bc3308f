#pragma once
// The recorded state of a Frame; objects made from it have no name.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/frame/TFrameObject.h"

class TFrameSnapshot : public TObjectSnapshot {
public:
    explicit TFrameSnapshot(const TFrameObject& frame);
    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    std::uint8_t reserved = 0;
    TFrameObject::Settings settings{};
};
