/*
 * Copies an LED's fields and rebuilds it, with setFields last so the size type settles the window
 * size.
 */
#include "studio/objects/led/TLedSnapshot.h"

TLedSnapshot::TLedSnapshot(const TLedObject& object) : TObjectSnapshot(object), fields(object.fields()) {}

TPanelObject* TLedSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TLedObject(page, 0, 0);
    restoreBase(*object, dx, dy);
    object->setFields(fields);
    return object;
}
