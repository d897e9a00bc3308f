#pragma once
// "addressFormatDlg": the notation in which the object dialogs show the page's bit addresses.
#include "studio/designer/dialogs/TPageDialog.h"

#include <memory>

class QRadioButton;

namespace Ui {
class addressFormatDlg;
}

class TAddressFormatDlg : public TPageDialog {
    Q_OBJECT
public:
    static constexpr int firstButtonId = 601;

    // page may be null: the dialog then shows the default and sets nothing.
    explicit TAddressFormatDlg(TPanelPage* page);
    ~TAddressFormatDlg() override;

    bool transferFields() override;
    QRadioButton* button(int code) const;

private:
    std::unique_ptr<Ui::addressFormatDlg> ui_;
};
