#pragma once
// "Line graph / Line chart" properties dialog: variable, number of samples, format, range, grid,
// line, reference line, statistics, name, ID and script.
#include <QDialog>

#include <memory>
#include <optional>

class QLineEdit;
class TLineChart;
namespace Ui {
class LineGraphWndDlg;
}

class TLineGraphWndDlg : public QDialog {
    Q_OBJECT
public:
    TLineGraphWndDlg(TLineChart& chart, QWidget* parent = nullptr);
    ~TLineGraphWndDlg() override;

    Ui::LineGraphWndDlg& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void showLineCounts();
    std::optional<int> numberOrNone(QLineEdit* edit, int min, int max, int none);
    void areaChosen();

    TLineChart& chart_;
    std::unique_ptr<Ui::LineGraphWndDlg> ui_;
};
