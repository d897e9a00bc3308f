#pragma once
// "Lighted pushbutton" dialog: lamp colour, lamp bit, invert, standard colours and the
// background colour, kept in the caller's copy of the fields until the Button dialog is
// confirmed. OK needs a colour and a bit address; otherwise it beeps and stays open.
#include "studio/objects/button/TButtonFields.h"

#include <QDialog>

#include <memory>

namespace Ui {
class lampBtnAnimateDlg;
}

class TLampBtnAnimateDlg : public QDialog {
    Q_OBJECT
public:
    TLampBtnAnimateDlg(TButtonFields& fields, int pageFormat, QWidget* parent = nullptr);
    ~TLampBtnAnimateDlg() override;

    Ui::lampBtnAnimateDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    TButtonFields& fields_;
    int pageFormat_;
    std::unique_ptr<Ui::lampBtnAnimateDlg> ui_;
};
