#pragma once
// "Slider" properties dialog. OK takes the fields over one by one as their checks pass.
#include <QDialog>

#include <memory>

class TSliderObject;
namespace Ui {
class SliderBarWndDlg;
}

class TSliderBarWndDlg : public QDialog {
    Q_OBJECT
public:
    TSliderBarWndDlg(TSliderObject& slider, QWidget* parent = nullptr);
    ~TSliderBarWndDlg() override;

    Ui::SliderBarWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    TSliderObject& slider_;
    std::unique_ptr<Ui::SliderBarWndDlg> ui_;
};
