#pragma once
// Undo and clipboard record of a text kind: the base values and the text fields; the kind's
// factory builds the object back.
#include "studio/objects/TObjectSnapshot.h"
#include "studio/objects/text/TTextFields.h"

#include <functional>

class TTextObject;

class TTextSnapshot : public TObjectSnapshot {
public:
    using Factory = std::function<TTextObject*(TPanelPage*)>;
    TTextSnapshot(const TTextObject& object, Factory factory);

    TPanelObject* createObject(int dx, int dy, TPanelPage* page) const override;

    TTextFields fields;

private:
    Factory factory_;
};
