#pragma once
// "Communication parameters" of one channel of a page: each parameter on a row with a tick box
// whose bit joins the specified mask. OK warns about unusual combinations and refuses only
// numbers that are not numbers; each step takes its field over as it passes.
#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class TCommParams;
namespace Ui {
class commParamsDlg;
}

class TCommParamsDlg : public QDialog {
    Q_OBJECT
public:
    TCommParamsDlg(TCommParams& params, int channel, QWidget* parent = nullptr);
    ~TCommParamsDlg() override;

    Ui::commParamsDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    // A ticked number row: false (beep, focus) when the text is not an unsigned number.
    bool takeNumber(QCheckBox* row, QLineEdit* edit, std::uint32_t bit, std::uint16_t& field);
    void takeBit(QCheckBox* row, std::uint32_t bit);
    bool warn(const QString& text, const QString& caption);

    TCommParams& params_;
    std::unique_ptr<Ui::commParamsDlg> ui_;
};
