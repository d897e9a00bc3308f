/*
 * Lets an accepted entry through untouched; otherwise shows the entry's own refusal text first and
 * gives the focus back once messageBox() has returned.
 */
#include "studio/objects/TEntryCheck.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"

#include <QLineEdit>

bool TEntryCheck::passes(QWidget& dialog, QLineEdit& edit, const TValueFormat::Entry& entry)
{
    if (entry.accepted)
        return true;
    TInteraction::current().messageBox(&dialog, entry.refusal, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
    edit.setFocus();
    edit.selectAll();
    return false;
}
