#pragma once
// Undo and clipboard record of an LED: the base values and every LED field.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/led/TLedObject.h"

class TLedSnapshot : public TObjectSnapshot {
public:
    explicit TLedSnapshot(const TLedObject& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TLedObject::Fields fields;
};
