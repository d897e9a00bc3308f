#pragma once
// "Position": left, top, width and height of the selected objects. A field shows the value
// all of them share, or nothing where they differ; OK takes a field only when it holds a
// number other than the one shown (x and y 0 or more, width and height 4 or more).
#include "studio/designer/dialogs/TPageDialog.h"

#include <array>
#include <memory>
#include <optional>

namespace Ui {
class positionDlg;
}

class TPositionDlg : public TPageDialog {
    Q_OBJECT
public:
    // Left, top, width, height.
    using Values = std::array<std::optional<int>, 4>;

    TPositionDlg(TPanelPage* page, const Values& shown);
    ~TPositionDlg() override;

    bool transferFields() override;
    // The fields to apply; nothing where each object keeps its own value.
    const Values& taken() const { return taken_; }
    Ui::positionDlg& ui() { return *ui_; }

private:
    std::unique_ptr<Ui::positionDlg> ui_;
    Values shown_;
    Values taken_;
};
