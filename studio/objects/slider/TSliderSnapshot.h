/*
 * Keeps its own copy of the fields, so later changes to the slider do not alter what createObject
 * rebuilds.
 */
#pragma once
// Undo and clipboard record of a Slider.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/slider/TSliderFields.h"

class TSliderObject;

class TSliderSnapshot : public TObjectSnapshot {
public:
    explicit TSliderSnapshot(const TSliderObject& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TSliderFields fields;
};
