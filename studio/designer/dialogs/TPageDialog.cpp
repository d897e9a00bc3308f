/*
 * Gives the page dialogs their common OK path, refusal helpers and text conversions.
 * connectButtons() leads OK to accept(), which closes the dialog only when the derived
 * transferFields() answers true. The refusal helpers answer false, so a derived class can return
 * their result directly.
 */
#include "studio/designer/dialogs/TPageDialog.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"

#include <QDialogButtonBox>
#include <QLineEdit>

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

std::optional<unsigned> TPageDialog::unsignedNumber(const QLineEdit* edit, unsigned max)
{
    const QString text = edit->text().trimmed();
    // Ten digits are enough for 4294967295 and keep the sum below far from overflowing 64 bits.
    // Leading zeros count towards the ten.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    unsigned long long value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + unsigned(c.unicode() - '0');
    }
    if (value > max)
        return std::nullopt;
    return unsigned(value);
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
