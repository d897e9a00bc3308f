#pragma once
// The "PHYS" dialog: edits a scaling record in place; OK takes everything or nothing.
#include <QDialog>

#include <memory>

class TPhysScaling;
namespace Ui {
class physDlg;
}

class TPhysDlg : public QDialog {
    Q_OBJECT
public:
    TPhysDlg(TPhysScaling& phys, QWidget* parent = nullptr);
    ~TPhysDlg() override;

    Ui::physDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    TPhysScaling& phys_;
    std::unique_ptr<Ui::physDlg> ui_;
};
