/*
 * Captures a check box's fields beside the base state and rebuilds a box from them: base first,
 * then the fields through setFields.
 */
#include "studio/objects/checkbox/TCheckBoxSnapshot.h"

#include "studio/objects/checkbox/TCheckBoxObject.h"

TCheckBoxSnapshot::TCheckBoxSnapshot(const TCheckBoxObject& object)
    : TObjectSnapshot(object), fields(object.fields())
{
}

TPanelObject* TCheckBoxSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TCheckBoxObject(page, 0, 0);
    restoreBase(*object, dx, dy);
    object->setFields(fields);
    return object;
}
