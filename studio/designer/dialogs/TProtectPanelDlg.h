#pragma once
// "protectPanelDlg": a password typed twice protects the page.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class protectPanelDlg;
}

class TProtectPanelDlg : public TPageDialog {
    Q_OBJECT
public:
    explicit TProtectPanelDlg(TPanelPage* page);
    ~TProtectPanelDlg() override;

    bool transferFields() override;

private:
    std::unique_ptr<Ui::protectPanelDlg> ui_;
};
