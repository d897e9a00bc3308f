#pragma once
// "Image button setup": the four state images and the activation bit. OK writes them into the
// fields it was given, the Button dialog's copy, which that dialog's OK stores in the Button
// (which then decodes its images again); a refusal changes nothing.
#include <QDialog>

#include <memory>

class QLineEdit;
struct TButtonFields;
namespace Ui {
class imageBtnDialog;
}

class TImageBtnDialog : public QDialog {
    Q_OBJECT
public:
    TImageBtnDialog(TButtonFields& fields, int pageFormat, QWidget* parent = nullptr);
    ~TImageBtnDialog() override;

    Ui::imageBtnDialog& ui() { return *ui_; }

public slots:
    void accept() override;

private:
    void selectImage(QLineEdit* field);
    void showArea(int area);

    TButtonFields& fields_;
    int pageFormat_;
    std::unique_ptr<Ui::imageBtnDialog> ui_;
};
