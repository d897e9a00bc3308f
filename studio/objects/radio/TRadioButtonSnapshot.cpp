/*
 * Captures a radio button's fields and rebuilds a button from them through the ordinary
 * constructor.
 */
#include "studio/objects/radio/TRadioButtonSnapshot.h"

#include "studio/objects/radio/TRadioButtonObject.h"

TRadioButtonSnapshot::TRadioButtonSnapshot(const TRadioButtonObject& object)
    : TObjectSnapshot(object), fields(object.fields())
{
}

TPanelObject* TRadioButtonSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TRadioButtonObject(page, 0, 0);
    restoreBase(*object, dx, dy);
    // Replaces the caption and the unset address and value left by the constructor.
    object->setFields(fields);
    return object;
}
