#pragma once
// The "Change value" dialog of an Input field: designation, type and comment lines, an entry
// that starts with the value shown, and OK that takes what was typed or says what the field
// takes and stays open with the text selected.
#include "studio/objects/input/TInputField.h"

#include <QDialog>

#include <memory>

namespace Ui {
class inputValueDlg;
}

class TInputValueDlg : public QDialog {
    Q_OBJECT
public:
    TInputValueDlg(TInputField& input, QWidget* parent = nullptr);
    ~TInputValueDlg() override;

    Ui::inputValueDlg& ui() { return *ui_; }
    // What OK accepted.
    const TValueFormat::Entry& entry() const { return entry_; }

public slots:
    void accept() override;

private:
    TInputField& input_;
    std::unique_ptr<Ui::inputValueDlg> ui_;
    TValueFormat::Entry entry_;
};
