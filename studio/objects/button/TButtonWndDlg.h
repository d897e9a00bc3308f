#pragma once
// "Button" properties dialog. OK checks the fields one by one; a refused field shows its
// message, gets the focus and keeps the dialog open, and only when every check passed and the
// script compiled is anything stored. "Animation..." and "Setup..." edit the dialog's copy of the
// lighted-pushbutton and image-button settings, which OK stores with the rest.
#include "studio/objects/button/TButtonFields.h"

#include <QDialog>

#include <memory>

class TButtonObject;
namespace Ui {
class ButtonWndDlg;
}

class TButtonWndDlg : public QDialog {
    Q_OBJECT
public:
    TButtonWndDlg(TButtonObject& object, QWidget* parent = nullptr);
    ~TButtonWndDlg() override;

    Ui::ButtonWndDlg& ui() { return *ui_; }
    // The lighted-pushbutton and image-button settings as "Animation..." and "Setup..." left them.
    TButtonFields& settings() { return settings_; }

    static QStringList areaNames();

public slots:
    void accept() override;
    void chooseLamp();
    void chooseImages();
    void choosePage();

private:
    void showArea(int area);
    void showAction(int action);
    void updatePassword(int action);
    void updateKinds();
    // The action's argument fields into f; false after the refusal.
    bool takeArguments(int action, int area, TButtonFields& f);

    TButtonObject& object_;
    std::unique_ptr<Ui::ButtonWndDlg> ui_;
    int pageFormat_ = 0;
    TButtonFields settings_;
};
