#pragma once
// "Input field" properties dialog. OK checks every field first and stores them only when all
// pass; "Setup" edits the dialog's copies of the PHYS record and the number format, which OK
// stores with the rest, so Cancel changes nothing.
#include "studio/objects/TNumberFormat.h"
#include "studio/objects/TPhysScaling.h"

#include <QDialog>

#include <memory>

class TInputField;
namespace Ui {
class EditWndDlg;
}

class TEditWndDlg : public QDialog {
    Q_OBJECT
public:
    TEditWndDlg(TInputField& input, QWidget* parent = nullptr);
    ~TEditWndDlg() override;

    Ui::EditWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void showRanges();
    void setup();

    TInputField& input_;
    std::unique_ptr<Ui::EditWndDlg> ui_;
    TPhysScaling phys_;
    bool physEdited_ = false;
    TNumberFormat number_;
};
