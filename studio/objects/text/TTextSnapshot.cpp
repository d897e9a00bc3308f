/*
 * Records a text object's base state and fields, then rebuilds it by calling the factory and
 * restoring the base values before the fields.
 */
#include "studio/objects/text/TTextSnapshot.h"

#include "studio/objects/text/TTextObject.h"

TTextSnapshot::TTextSnapshot(const TTextObject& object, Factory factory)
    : TObjectSnapshot(object), fields(object.fields()), factory_(std::move(factory))
{
}

TPanelObject* TTextSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    TTextObject* object = factory_(page);
    restoreBase(*object, dx, dy);
    object->setFields(fields);
    return object;
}
