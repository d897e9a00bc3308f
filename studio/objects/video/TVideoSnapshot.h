#pragma once
// The recorded state of a video object, for undo and the object clipboard.
#include "studio/objects/TObjectSnapshot.h"

class TVideoWindow;

class TVideoSnapshot : public TObjectSnapshot {
public:
    explicit TVideoSnapshot(const TVideoWindow& video);
    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    std::string videoFile;
};
