#pragma once
// "Radio button" properties dialog: the variable, the value the button stands for, the caption
// and the script. The name is not edited here.
#include <QDialog>

#include <memory>

class TRadioButtonObject;
namespace Ui {
class RadiobuttonWndDlg;
}

class TRadiobuttonWndDlg : public QDialog {
    Q_OBJECT
public:
    TRadiobuttonWndDlg(TRadioButtonObject& object, QWidget* parent = nullptr);
    ~TRadiobuttonWndDlg() override;

    Ui::RadiobuttonWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void followScript();

    TRadioButtonObject& object_;
    std::unique_ptr<Ui::RadiobuttonWndDlg> ui_;
};
