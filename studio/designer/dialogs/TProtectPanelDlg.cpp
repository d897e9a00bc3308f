/*
 * Protects the page with the typed password once both entries agree; otherwise the second field is
 * refused and the page stays as it was.
 */
#include "studio/designer/dialogs/TProtectPanelDlg.h"

#include "studio/document/TPanelPage.h"
#include "ui_protectPanelDlg.h"

TProtectPanelDlg::TProtectPanelDlg(TPanelPage* page) : TPageDialog(page), ui_(new Ui::protectPanelDlg)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
}

TProtectPanelDlg::~TProtectPanelDlg() = default;

bool TProtectPanelDlg::transferFields()
{
    if (ui_->passwordEdit->text() != ui_->confirmPasswordEdit->text())
        return refuse(ui_->confirmPasswordEdit);
    // TRemoveProtectionDlg converts its entry the same way, so the two have to change together.
    page()->protect(toPageText(ui_->passwordEdit->text()));
    return true;
}
