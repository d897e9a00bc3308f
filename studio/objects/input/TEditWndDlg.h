#pragma once
// "Input field" properties dialog. OK takes the fields over one by one as their checks pass.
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
};
