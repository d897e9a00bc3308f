#pragma once
// Undo and clipboard record of an Input field, with its own copy of the PHYS record.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TPhysScaling.h"
#include "studio/objects/input/TInputFields.h"

#include <memory>

class TInputField;

class TInputSnapshot : public TObjectSnapshot {
public:
    explicit TInputSnapshot(const TInputField& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TInputFields fields;
    std::unique_ptr<TPhysScaling> phys;
};
