#pragma once
// Undo and clipboard record of a Line chart.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/chart/TLineChartFields.h"

class TLineChart;

class TLineChartSnapshot : public TObjectSnapshot {
public:
    explicit TLineChartSnapshot(const TLineChart& object);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TLineChartFields fields;
};
