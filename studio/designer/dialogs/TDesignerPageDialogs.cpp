#include "studio/designer/dialogs/TDesignerPageDialogs.h"

#include "studio/designer/dialogs/TBackgroundDlg.h"
#include "studio/designer/dialogs/TPanelPropertiesDlg.h"
#include "studio/designer/dialogs/TPanelSizeDlg.h"
#include "studio/designer/dialogs/TProtectPanelDlg.h"
#include "studio/designer/dialogs/TRemoveProtectionDlg.h"

namespace {

template <class PageDialog>
bool confirmed(TPanelPage& page)
{
    PageDialog dialog(&page);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

TDesignerPageDialogs& TDesignerPageDialogs::instance()
{
    static TDesignerPageDialogs dialogs;
    return dialogs;
}

bool TDesignerPageDialogs::run(Dialog dialog, TPanelPage& page)
{
    switch (dialog) {
    case Dialog::Background:
        return confirmed<TBackgroundDlg>(page);
    case Dialog::PanelSize:
        return confirmed<TPanelSizeDlg>(page);
    case Dialog::PanelProperties:
        return confirmed<TPanelPropertiesDlg>(page);
    case Dialog::Protect:
        return confirmed<TProtectPanelDlg>(page);
    case Dialog::RemoveProtection:
        return confirmed<TRemoveProtectionDlg>(page);
    }
    return false;
}
