#pragma once
// "Grid": the steps in pixels, showing, snapping and the colour of the editor's grid.
#include "studio/designer/dialogs/TPageDialog.h"
#include "studio/document/TGridSettings.h"

#include <memory>

namespace Ui {
class gridSetupDlg;
}

class TGridDlg : public TPageDialog {
    Q_OBJECT
public:
    TGridDlg(TPanelPage* page, const TGridSettings& settings);
    ~TGridDlg() override;

    bool transferFields() override;
    const TGridSettings& settings() const { return settings_; }
    Ui::gridSetupDlg& ui() { return *ui_; }

private:
    void chooseColour();
    bool refuseStep(QLineEdit* edit, const QString& text);

    std::unique_ptr<Ui::gridSetupDlg> ui_;
    TGridSettings settings_;
};
