#pragma once
// "Change value" dialog of a Numeric variable at run time: what the variable is, and an entry
// for its new value. OK refuses an entry the variable cannot take, saying what it takes, and
// stays open with the text selected; the caller writes an accepted one.
#include "studio/objects/TValueFormat.h"

#include <QDialog>

#include <memory>

class TNumericVariable;
namespace Ui {
class changeValueDlg;
}

class TChangeValueDlg : public QDialog {
    Q_OBJECT
public:
    TChangeValueDlg(TNumericVariable& object, QWidget* parent = nullptr);
    ~TChangeValueDlg() override;

    QString enteredText() const;
    // What OK accepted.
    const TValueFormat::Entry& entry() const { return entry_; }
    Ui::changeValueDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    TNumericVariable& object_;
    std::unique_ptr<Ui::changeValueDlg> ui_;
    TValueFormat::Entry entry_;
};
