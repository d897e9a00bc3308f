#pragma once
// "Bar Indicator" properties dialog. OK takes the fields over one by one as their checks pass.
#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>

class QLineEdit;
class TBarIndicator;
namespace Ui {
class IndicatorBarWndDlg;
}

class TIndicatorBarWndDlg : public QDialog {
    Q_OBJECT
public:
    TIndicatorBarWndDlg(TBarIndicator& bar, QWidget* parent = nullptr);
    ~TIndicatorBarWndDlg() override;

    Ui::IndicatorBarWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void chooseColour(QLineEdit* field, bool foreground);

    TBarIndicator& bar_;
    std::unique_ptr<Ui::IndicatorBarWndDlg> ui_;
    std::array<std::uint32_t, 16> customColours_{};
};
