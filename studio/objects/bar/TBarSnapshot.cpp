/*
 * Captures a bar's fields and rebuilds an equal one on a page; the base part is restored before
 * the fields.
 */
#include "studio/objects/bar/TBarSnapshot.h"

#include "studio/objects/bar/TBarIndicator.h"

TBarSnapshot::TBarSnapshot(const TBarIndicator& object) : TObjectSnapshot(object), fields(object.fields())
{
}

TPanelObject* TBarSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TBarIndicator(page, 0, 0);
    restoreBase(*object, dx, dy);
    object->setFields(fields);
    return object;
}
