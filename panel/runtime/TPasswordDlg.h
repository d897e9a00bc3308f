#pragma once
// Asks the operator for the password of a Button's action ("passwordDlg").
#include <QDialog>

class QLineEdit;

class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* parent = nullptr);

    QString password() const;

private:
    QLineEdit* edit_ = nullptr;
};
