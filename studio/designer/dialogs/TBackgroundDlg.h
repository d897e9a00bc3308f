#pragma once
// "backgroundDlg": the page's background image name, colour switch and colour.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class backgroundDlg;
}

class TBackgroundDlg : public TPageDialog {
    Q_OBJECT
public:
    explicit TBackgroundDlg(TPanelPage* page);
    ~TBackgroundDlg() override;

    bool transferFields() override;

private:
    void browseImage();
    void chooseColor();

    std::unique_ptr<Ui::backgroundDlg> ui_;
};
