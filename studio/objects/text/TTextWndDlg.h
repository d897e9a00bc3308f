#pragma once
// "Text / Label" properties dialog of the Text kind, and its "Date" and "Time" variants, in
// which the text and link fields are disabled and name and ID are neither filled nor read.
#include <QDialog>

#include <memory>

class TTextObject;
namespace Ui {
class TextWndDlg;
}

class TTextWndDlg : public QDialog {
    Q_OBJECT
public:
    enum Variant { TextKind, DateKind, TimeKind };

    TTextWndDlg(TTextObject& object, Variant variant, QWidget* parent = nullptr);
    ~TTextWndDlg() override;

    Ui::TextWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void help();

    TTextObject& object_;
    Variant variant_;
    std::unique_ptr<Ui::TextWndDlg> ui_;
};
