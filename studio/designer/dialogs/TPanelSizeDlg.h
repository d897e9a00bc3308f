#pragma once
// "panelSizeDlg": the page width and height in device pixels.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class panelSizeDlg;
}

class TPanelSizeDlg : public TPageDialog {
    Q_OBJECT
public:
    explicit TPanelSizeDlg(TPanelPage* page);
    ~TPanelSizeDlg() override;

    bool transferFields() override;

private:
    std::unique_ptr<Ui::panelSizeDlg> ui_;
};
