#pragma once
// "panelPropertiesDlg": return to the start page after a time of inactivity.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class panelPropertiesDlg;
}

class TPanelPropertiesDlg : public TPageDialog {
    Q_OBJECT
public:
    explicit TPanelPropertiesDlg(TPanelPage* page);
    ~TPanelPropertiesDlg() override;

    bool transferFields() override;

private:
    std::unique_ptr<Ui::panelPropertiesDlg> ui_;
};
