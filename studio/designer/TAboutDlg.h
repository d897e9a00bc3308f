#pragma once
// "About": the build's version, the page file version and the screen's resolution.
#include <QDialog>

#include <memory>

namespace Ui {
class AboutDlg;
}

class TAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAboutDlg(QWidget* parent = nullptr);
    ~TAboutDlg() override;

    Ui::AboutDlg& ui() { return *ui_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::AboutDlg> ui_;
};
