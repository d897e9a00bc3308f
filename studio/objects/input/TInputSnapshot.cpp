/*
 * Copies an Input field's values out and later builds a new field from them; the PHYS record is
 * duplicated both ways, so a snapshot never shares one with an object.
 */
#include "studio/objects/input/TInputSnapshot.h"

#include "studio/objects/input/TInputField.h"

TInputSnapshot::TInputSnapshot(const TInputField& object)
    : TObjectSnapshot(object),
      fields(object.fields()),
      phys(object.phys() ? std::make_unique<TPhysScaling>(*object.phys()) : nullptr)
{
}

TPanelObject* TInputSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TInputField(page, 0, 0);
    restoreBase(*object, dx, dy);
    object->setPhys(phys ? std::make_unique<TPhysScaling>(*phys) : nullptr);
    object->setFields(fields);
    return object;
}
