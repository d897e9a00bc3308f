#pragma once
// "Bar Indicator" properties dialog. OK checks every field first and stores them only when all
// pass; a colour chosen with "Choose..." is shown in its field and stored with the others.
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
    void chooseColour(QLineEdit* field, std::uint32_t stored);

    TBarIndicator& bar_;
    std::unique_ptr<Ui::IndicatorBarWndDlg> ui_;
    std::array<std::uint32_t, 16> customColours_{};
};
