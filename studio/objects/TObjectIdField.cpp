#include "studio/objects/TObjectIdField.h"

#include "studio/objects/TNumberField.h"

#include <QLineEdit>

void TObjectIdField::fill(QLineEdit* edit, int numericId)
{
    edit->setText(numericId >= 0 ? QString::number(numericId) : QString());
}

std::optional<int> TObjectIdField::take(QLineEdit* edit, QWidget* dialog)
{
    return TNumberField::take(
        edit, 0, maxId, dialog,
        QStringLiteral("Enter an object ID from 0 to %1, or leave the field empty for none.").arg(maxId), -1);
}
