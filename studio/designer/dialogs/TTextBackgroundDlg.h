#pragma once
// "Text background": whether the selected text objects draw on a transparent background.
// State 0 not transparent, 1 transparent, 2 the objects differ (the box undetermined).
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class textBackgroundDlg;
}

class TTextBackgroundDlg : public TPageDialog {
    Q_OBJECT
public:
    TTextBackgroundDlg(TPanelPage* page, int state);
    ~TTextBackgroundDlg() override;

    bool transferFields() override;
    int state() const { return state_; }
    Ui::textBackgroundDlg& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::textBackgroundDlg> ui_;
    int state_;
};
