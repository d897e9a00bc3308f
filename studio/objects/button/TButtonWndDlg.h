#pragma once
// "Button" properties dialog. OK takes the fields over one by one; a refused field shows its
// message, gets the focus and keeps the dialog open with the fields before it already taken.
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
    // The lighted-pushbutton settings as the "Animation..." dialog left them.
    const TButtonFields& lampSettings() const { return lamp_; }

    static QStringList areaNames();
    // A refused field: its message with the stop icon, the focus on the field.
    static void refuseField(QWidget* dialog, QWidget* field, const QString& text);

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
    bool refuse(QWidget* field, const QString& text, const TButtonFields& taken);

    TButtonObject& object_;
    std::unique_ptr<Ui::ButtonWndDlg> ui_;
    int pageFormat_ = 0;
    TButtonFields lamp_;
};
