#pragma once
// "Numeric variable" properties dialog. OK takes the fields over one by one as their checks
// pass; a refused field keeps the dialog open with the fields before it already changed.
#include <QDialog>

#include <cstdint>
#include <memory>

class QRadioButton;
class TNumericVariable;
namespace Ui {
class watchDlg;
}

class TWatchDlg : public QDialog {
    Q_OBJECT
public:
    TWatchDlg(TNumericVariable& object, QWidget* parent = nullptr);
    ~TWatchDlg() override;

    Ui::watchDlg& ui() { return *ui_; }
    // The format code the radio buttons and their options give; -1 without a selection.
    int selectedFormat() const;

public slots:
    void accept() override;

private:
    void selectFormat(int format);
    void updateEnabling();
    void updateRanges();
    void updateDirectiveMarks();
    void openSettings();
    bool fail(QWidget* field, const QString& text = {}, const QString& caption = {});

    TNumericVariable& object_;
    std::unique_ptr<Ui::watchDlg> ui_;
    QString unsignedCaption_;
    QString signedCaption_;
};
