#pragma once
// The stored fields of a Check box.
#include "studio/objects/checkbox/TButtonControlFields.h"

struct TCheckBoxFields : TButtonControlFields {
    int bitAddress = -1;  // -1 = none
    bool invert = false;

    bool operator==(const TCheckBoxFields&) const = default;
};
