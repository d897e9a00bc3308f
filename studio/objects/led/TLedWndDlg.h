#pragma once
// "LEDWndDlg", "Light emitting diode ( LED )": channel, variable, the four conditions and the
// flash bit, priorities, drawing options, name, numeric ID and script of one LED. OK checks the
// fields in order and stops at the first one refused; only when all pass are they stored.
#include <QDialog>

#include <memory>

class QComboBox;
class QCheckBox;
class QLineEdit;
class TLedObject;
namespace Ui {
class LEDWndDlg;
}

class TLedWndDlg : public QDialog {
    Q_OBJECT
public:
    TLedWndDlg(TLedObject& object, QWidget* parent = nullptr);
    ~TLedWndDlg() override;

    Ui::LEDWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    bool transferFields();
    void areaChanged();
    void scriptChanged();
    bool refuse(QWidget* field, const QString& text, const QString& caption);

    TLedObject& object_;
    std::unique_ptr<Ui::LEDWndDlg> ui_;
    int pageFormat_ = 0;
    QLineEdit* bitEdits_[5] = {};
    QCheckBox* invertBoxes_[5] = {};
    QComboBox* priorityLists_[4] = {};
};
