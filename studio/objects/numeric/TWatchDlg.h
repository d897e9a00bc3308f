#pragma once
// "Numeric variable" properties dialog. OK checks every field first and stores them only when
// all pass; "Settings..." edits the dialog's copies of the PHYS record and the number format,
// which OK stores with the rest, so Cancel changes nothing.
#include "studio/objects/TNumberFormat.h"
#include "studio/objects/TPhysScaling.h"

#include <QDialog>

#include <cstdint>
#include <memory>

class QRadioButton;
class TNumericVariable;
namespace Ui {
class watchDlg;
}

class TWatchDlg : public QDialog {
    Q_OBJECT
public:
    TWatchDlg(TNumericVariable& object, QWidget* parent = nullptr);
    ~TWatchDlg() override;

    Ui::watchDlg& ui() { return *ui_; }
    // The format code the radio buttons and their options give; -1 without a selection.
    int selectedFormat() const;

public slots:
    void accept() override;

private:
    void selectFormat(int format);
    void updateEnabling();
    void updateRanges();
    void updateDirectiveMarks();
    void openSettings();

    TNumericVariable& object_;
    std::unique_ptr<Ui::watchDlg> ui_;
    QString unsignedCaption_;
    QString signedCaption_;
    TPhysScaling phys_;
    bool physEdited_ = false;
    TNumberFormat number_;
};
