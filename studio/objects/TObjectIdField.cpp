/*
 * Shows an object's numeric ID in a line edit and reads it back, with a blank field standing for
 * -1 in both directions.
 */
#include "studio/objects/TObjectIdField.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"

#include <QLineEdit>

void TObjectIdField::fill(QLineEdit* edit, int numericId)
{
    edit->setText(numericId >= 0 ? QString::number(numericId) : QString());
}

std::optional<int> TObjectIdField::take(QLineEdit* edit, QWidget* dialog)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return -1;
    bool ok = false;
    const int id = text.toInt(&ok);
    // toInt clears ok for text such as "1x" or 70000000000, while 65535 parses but exceeds maxId.
    if (ok && id >= 0 && id <= maxId)
        return id;
    TInteraction::current().messageBox(
        dialog, QStringLiteral("Enter an object ID from 0 to %1, or leave the field empty for none.").arg(maxId),
        QString::fromLatin1(TInteraction::programName), MB_OK | MB_ICONSTOP);
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}
