#pragma once
// Undo and clipboard record of a Radio button.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/radio/TRadioButtonFields.h"

class TRadioButtonObject;

class TRadioButtonSnapshot : public TObjectSnapshot {
public:
    explicit TRadioButtonSnapshot(const TRadioButtonObject& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TRadioButtonFields fields;
};
