#pragma once
// What a change-value dialog does with a typed value its variable cannot take: the reason in a
// stop box, then the entry focused with its text selected, ready to be typed over.
#include "studio/objects/TValueFormat.h"

class QLineEdit;
class QWidget;

class TEntryCheck {
public:
    // True when the entry is accepted; otherwise tells why and gives the entry back.
    static bool passes(QWidget& dialog, QLineEdit& edit, const TValueFormat::Entry& entry);
};
