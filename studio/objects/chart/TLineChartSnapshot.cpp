/*
 * Copies a chart's fields at construction and later builds a new chart from them, base part first,
 * then the chart's own fields.
 */
#include "studio/objects/chart/TLineChartSnapshot.h"

#include "studio/objects/chart/TLineChart.h"

TLineChartSnapshot::TLineChartSnapshot(const TLineChart& object) : TObjectSnapshot(object), fields(object.fields()) {}

TPanelObject* TLineChartSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TLineChart(page, 0, 0);
    restoreBase(*object, dx, dy);
    object->setFields(fields);
    return object;
}
