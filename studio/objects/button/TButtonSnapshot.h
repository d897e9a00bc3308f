#pragma once
// The recorded state of a Button, for undo and the object clipboard.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/button/TButtonFields.h"

class TButtonObject;

class TButtonSnapshot : public TObjectSnapshot {
public:
    explicit TButtonSnapshot(const TButtonObject& button);
    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TButtonFields fields;
};
