#pragma once
// The recorded state of an Image, for undo and the object clipboard; objects made from it
// have no name.
#include "studio/objects/TObjectSnapshot.h"

class TImageObject;

class TImageSnapshot : public TObjectSnapshot {
public:
    explicit TImageSnapshot(const TImageObject& image);
    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    std::string fileName;
    bool fit = true;
    bool showFrame = false;
};
