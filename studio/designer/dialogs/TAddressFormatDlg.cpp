/*
 * Shows the page's address format as radio buttons and writes the chosen one back. Buttons are
 * found by object name, built from firstButtonId and the format code, so the names in the form
 * must follow the codes.
 */
#include "studio/designer/dialogs/TAddressFormatDlg.h"

#include "studio/document/TWebAddresses.h"
#include "studio/document/TPanelPage.h"
#include "ui_addressFormatDlg.h"

#include <QPushButton>

TAddressFormatDlg::TAddressFormatDlg(TPanelPage* page) : TPageDialog(page), ui_(new Ui::addressFormatDlg)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    connect(ui_->buttonBox->button(QDialogButtonBox::Help), &QPushButton::clicked, this,
            [] { TWebAddresses::openManual(QStringLiteral("#address-format")); });
    // A stored code outside the five leaves every button unchecked.
    if (QRadioButton* current = button(page ? page->addressFormat() : 0))
        current->setChecked(true);
}

TAddressFormatDlg::~TAddressFormatDlg() = default;

QRadioButton* TAddressFormatDlg::button(int code) const
{
    // Code 2 gives "formatButton603"; a code without a button gives null.
    return findChild<QRadioButton*>(QStringLiteral("formatButton%1").arg(firstButtonId + code));
}

bool TAddressFormatDlg::transferFields()
{
    for (int code = 0; code < TPanelPage::addressFormatCount; ++code) {
        if (button(code)->isChecked()) {
            if (page())
                page()->setAddressFormat(code);
            break;
        }
    }
    // With no button checked the page keeps its format.
    return true;
}
