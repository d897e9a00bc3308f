#pragma once
// "Typeface name": edits the face name of the selected objects' fonts.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

namespace Ui {
class typefaceDlg;
}

class TTypefaceDlg : public TPageDialog {
    Q_OBJECT
public:
    TTypefaceDlg(TPanelPage* page, const std::string& faceName);
    ~TTypefaceDlg() override;

    bool transferFields() override;
    const std::string& faceName() const { return faceName_; }
    Ui::typefaceDlg& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::typefaceDlg> ui_;
    std::string faceName_;
};
