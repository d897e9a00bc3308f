#pragma once
// "Image" properties dialog: the picture file, stretching, the frame, name and script. OK has
// no checks and always turns stretching on.
#include <QDialog>

#include <memory>
#include <string>

class TImageObject;
namespace Ui {
class imageDlg;
}

class TImageDlg : public QDialog {
    Q_OBJECT
public:
    TImageDlg(TImageObject& object, QWidget* parent = nullptr);
    ~TImageDlg() override;

    Ui::imageDlg& ui() { return *ui_; }
    // The name to store for a chosen file: without folder when it lies in the current directory.
    static std::string storedName(const QString& chosen);

public slots:
    void accept() override;
    void choose();

private:
    TImageObject& object_;
    std::unique_ptr<Ui::imageDlg> ui_;
    std::string fileName_;
};
