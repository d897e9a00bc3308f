#pragma once
// The operator's menu of the panel ("Show options menu"): back to the start page, about, exit.
// exec() answers the chosen entry.
#include <QDialog>

class TOperatorMenuDlg : public QDialog {
    Q_OBJECT
public:
    enum Choice { closed = 0, startPage, about, exitProgram };

    explicit TOperatorMenuDlg(QWidget* parent = nullptr);
};
