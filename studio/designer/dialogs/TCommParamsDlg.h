#pragma once
// "Communication parameters" of one channel of a page: each parameter on a row with a tick box
// whose bit joins the specified mask. The dialog edits a copy of the channel's record: OK warns
// about unusual combinations, refuses a number outside its row's range, and stores the copy only
// when every step passed, so Cancel (also after a refused OK) leaves the record as it was.
// Editing a row's value ticks the row, so nothing typed is dropped as unspecified.
#include "studio/document/TCommParams.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;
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
    // A number row and the numbers its parameter takes.
    struct NumberRow {
        QCheckBox* row;
        QLineEdit* edit;
        std::uint32_t bit;
        std::uint16_t TCommParams::*field;
        int min;
        int max;
        QString message;
    };
    std::array<NumberRow, 6> numberRows() const;
    void tickRowsOnEdit();
    // The record the OK steps fill; false when a step refused or a question was not answered yes.
    bool takeFields(TCommParams& p);
    // A ticked number row: false after the range message when the text is no number in range.
    bool takeNumber(TCommParams& p, const NumberRow& number);
    static void takeBit(TCommParams& p, const QCheckBox* row, std::uint32_t bit);
    bool warn(const QString& text, const QString& caption);

    TCommParams& params_;
    std::unique_ptr<Ui::commParamsDlg> ui_;
};
