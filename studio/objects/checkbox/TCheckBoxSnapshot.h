#pragma once
// Undo and clipboard record of a Check box.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/checkbox/TCheckBoxFields.h"

class TCheckBoxObject;

class TCheckBoxSnapshot : public TObjectSnapshot {
public:
    explicit TCheckBoxSnapshot(const TCheckBoxObject& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TCheckBoxFields fields;
};
