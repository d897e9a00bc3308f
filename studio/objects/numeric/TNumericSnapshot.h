#pragma once
// Undo and clipboard record of a Numeric variable: the base values, the text fields, its own
// fields and a copy of its PHYS record.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/TPhysScaling.h"
#include "studio/objects/numeric/TNumericFields.h"
#include "studio/objects/text/TTextFields.h"

#include <optional>

class TNumericVariable;

class TNumericSnapshot : public TObjectSnapshot {
public:
    explicit TNumericSnapshot(const TNumericVariable& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TTextFields text;
    TNumericFields numeric;
    std::optional<TPhysScaling> phys;
};
