#pragma once
// "Number formatting": edits an Input field's number format in place; OK takes everything or,
// when width or precision is not a number, nothing and stays open.
#include <QDialog>

#include <memory>

struct TNumberFormat;
namespace Ui {
class inputNumberFormatDlg;
}

class TInputNumberFormatDlg : public QDialog {
    Q_OBJECT
public:
    TInputNumberFormatDlg(TNumberFormat& number, QWidget* parent = nullptr);
    ~TInputNumberFormatDlg() override;

    Ui::inputNumberFormatDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    TNumberFormat& number_;
    std::unique_ptr<Ui::inputNumberFormatDlg> ui_;
};
