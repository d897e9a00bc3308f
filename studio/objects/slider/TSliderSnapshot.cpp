/*
 * Copies a slider's fields when taken, and rebuilds a slider by creating a default one, restoring
 * its shifted base values and then its fields.
 */
#include "studio/objects/slider/TSliderSnapshot.h"

#include "studio/objects/slider/TSliderObject.h"

TSliderSnapshot::TSliderSnapshot(const TSliderObject& object)
    : TObjectSnapshot(object), fields(object.fields())
{
}

TPanelObject* TSliderSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TSliderObject(page, 0, 0);
    restoreBase(*object, dx, dy);
    object->setFields(fields);
    return object;
}
