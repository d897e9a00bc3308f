#pragma once
// "Light emitting diode ( LED ) type": the size of new LEDs, 1 = 12 dp, 2 = 16 dp.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class ledTypeDlg;
}

class TLedTypeDlg : public TPageDialog {
    Q_OBJECT
public:
    TLedTypeDlg(TPanelPage* page, int sizeType);
    ~TLedTypeDlg() override;

    bool transferFields() override;
    int sizeType() const { return sizeType_; }
    Ui::ledTypeDlg& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::ledTypeDlg> ui_;
    int sizeType_;
};
