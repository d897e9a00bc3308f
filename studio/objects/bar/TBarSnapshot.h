#pragma once
// Undo and clipboard record of a Bar indicator.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/bar/TBarFields.h"

class TBarIndicator;

class TBarSnapshot : public TObjectSnapshot {
public:
    explicit TBarSnapshot(const TBarIndicator& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TBarFields fields;
};
