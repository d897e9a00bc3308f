/*
 * Asks for the page's password and closes on OK only when transferFields() accepts it.
 */
#pragma once
// "removeProtectionDlg": the stored password removes the protection.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class removeProtectionDlg;
}

class TRemoveProtectionDlg : public TPageDialog {
    Q_OBJECT
public:
    explicit TRemoveProtectionDlg(TPanelPage* page);
    // Defined in the .cpp, where the form class is complete, as unique_ptr needs to delete it.
    ~TRemoveProtectionDlg() override;

    bool transferFields() override;

private:
    std::unique_ptr<Ui::removeProtectionDlg> ui_;
};
