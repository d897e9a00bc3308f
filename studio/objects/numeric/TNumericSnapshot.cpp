/*
 * Copies the variable's fields and PHYS record by value and builds a new variable from them on
 * request.
 */
#include "studio/objects/numeric/TNumericSnapshot.h"

#include "studio/objects/numeric/TNumericVariable.h"

TNumericSnapshot::TNumericSnapshot(const TNumericVariable& object)
    : TObjectSnapshot(object), text(object.fields()), numeric(object.numericFields())
{
    if (object.phys())
        phys = *object.phys();
}

TPanelObject* TNumericSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* object = new TNumericVariable(page, 0, 0);
    restoreBase(*object, dx, dy);
    object->setFields(text);
    object->setNumericFields(numeric);
    // The constructor made a default PHYS record; an empty optional has to clear it again.
    object->setPhys(phys ? std::make_unique<TPhysScaling>(*phys) : nullptr);
    return object;
}
