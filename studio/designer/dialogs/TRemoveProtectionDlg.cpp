/*
 * Lifts the protection when the typed password equals the page's; otherwise the page is left alone
 * and the dialog stays open.
 */
#include "studio/designer/dialogs/TRemoveProtectionDlg.h"

#include "studio/document/TPanelPage.h"
#include "ui_removeProtectionDlg.h"

TRemoveProtectionDlg::TRemoveProtectionDlg(TPanelPage* page)
    : TPageDialog(page), ui_(new Ui::removeProtectionDlg)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
}

TRemoveProtectionDlg::~TRemoveProtectionDlg() = default;

bool TRemoveProtectionDlg::transferFields()
{
    // Compared as 8-bit text, byte for byte, so upper and lower case differ.
    if (toPageText(ui_->passwordEdit->text()) != page()->password())
        return refuse(ui_->passwordEdit);
    page()->removeProtection();
    return true;
}
