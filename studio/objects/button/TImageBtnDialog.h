#pragma once
// "Image button setup": the four state images and the activation bit, written straight into
// the Button on OK, which then decodes its images again.
#include <QDialog>

#include <memory>

class QLineEdit;
class TButtonObject;
namespace Ui {
class imageBtnDialog;
}

class TImageBtnDialog : public QDialog {
    Q_OBJECT
public:
    TImageBtnDialog(TButtonObject& button, int pageFormat, QWidget* parent = nullptr);
    ~TImageBtnDialog() override;

    Ui::imageBtnDialog& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void selectImage(QLineEdit* field);
    void showArea(int area);
    bool refuse(QWidget* field, const QString& text);

    TButtonObject& button_;
    int pageFormat_;
    std::unique_ptr<Ui::imageBtnDialog> ui_;
};
