/*
 * Records a Button's fields beside the base state and rebuilds a new Button from both.
 */
#include "studio/objects/button/TButtonSnapshot.h"

#include "studio/objects/button/TButtonObject.h"

TButtonSnapshot::TButtonSnapshot(const TButtonObject& button) : TObjectSnapshot(button), fields(button.fields()) {}

TPanelObject* TButtonSnapshot::createObject(int dx, int dy, TPanelPage* page) const
{
    auto* button = new TButtonObject(page);
    restoreBase(*button, dx, dy);
    if (fields.lighted) {
        TWindowRecord w = button->windowAttributes();
        w.style |= TButtonObject::styleBorder;
        button->setWindowAttributes(w);
    }
    // Comes after the base state is restored, because the window style follows these flags.
    button->setFields(fields);
    return button;
}
