#pragma once
// "Number formatting": float kind, width, precision and the hexadecimal flags of one object's
// number format, changed when its own OK is pressed.
#include <QDialog>

#include <memory>

struct TNumberFormat;
namespace Ui {
class numberFormattingDlg;
}

class TNumberFormattingDlg : public QDialog {
    Q_OBJECT
public:
    TNumberFormattingDlg(TNumberFormat& format, QWidget* parent = nullptr);
    ~TNumberFormattingDlg() override;

    Ui::numberFormattingDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    TNumberFormat& format_;
    std::unique_ptr<Ui::numberFormattingDlg> ui_;
};
