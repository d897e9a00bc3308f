#pragma once
// "Checkbox" properties dialog: the variable with its bit address in the page's address format,
// invert, caption, name and script.
#include <QDialog>

#include <memory>

class TCheckBoxObject;
namespace Ui {
class CheckboxWndDlg;
}

class TCheckboxWndDlg : public QDialog {
    Q_OBJECT
public:
    // The datablock refusals, which the Radio button dialog shares.
    static constexpr const char* datablockMessage = "Enter dbbno > 0 and <= 65535";
    static constexpr const char* objectsMessage = "Enter Id >= 0 and <= 255";
    TCheckboxWndDlg(TCheckBoxObject& object, QWidget* parent = nullptr);
    ~TCheckboxWndDlg() override;

    Ui::CheckboxWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void areaChosen();

    TCheckBoxObject& object_;
    int format_;
    std::unique_ptr<Ui::CheckboxWndDlg> ui_;
};
