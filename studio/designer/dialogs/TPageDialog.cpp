#include "studio/designer/dialogs/TPageDialog.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"

#include <QDialogButtonBox>

// The page is also the Qt parent, so it deletes a dialog that still exists when it goes away
// itself.
TPageDialog::TPageDialog(TPanelPage* page) : QDialog(page), page_(page) {}

void TPageDialog::accept()
{
    if (transferFields())
        QDialog::accept();
}

// To be called after setupUi(), which creates the button box.
void TPageDialog::connectButtons(QDialogButtonBox* buttons)
{
    connect(buttons, &QDialogButtonBox::accepted, this, &TPageDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPageDialog::reject);
}

bool TPageDialog::refuse(QWidget* field)
{
    TInteraction::current().beep();
    field->setFocus();
    return false;
}

bool TPageDialog::refuseWithMessage(QWidget* field, const QString& text)
{
    TInteraction::current().messageBox(this, text, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
    field->setFocus();
    return false;
}

// The length is passed along, so a zero byte does not end the text.
QString TPageDialog::fromPageText(const std::string& text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Characters beyond Latin-1 have no 8-bit form and are lost here.
std::string TPageDialog::toPageText(const QString& text)
{
    return text.toLatin1().toStdString();
}
