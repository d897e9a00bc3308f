#pragma once
// "Information": the page's object counts and its document information; read-only while the
// page is protected.
#include <QDialog>

#include <memory>

class TPanelPage;
namespace Ui {
class InformationDlg;
}

class TInformationDlg : public QDialog {
    Q_OBJECT
public:
    TInformationDlg(TPanelPage& page, QWidget* parent = nullptr);
    ~TInformationDlg() override;

    Ui::InformationDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    TPanelPage& page_;
    std::unique_ptr<Ui::InformationDlg> ui_;
};
