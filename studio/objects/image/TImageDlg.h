#pragma once
// "Image" properties dialog: the picture file, stretching, the frame, name and script. OK
// always turns stretching on; a script longer than the record holds is refused.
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
    // After OK: the file name now differs from the one the object had.
    bool newPicture() const { return newPicture_; }

public slots:
    void accept() override;
    void choose();

private:
    TImageObject& object_;
    std::unique_ptr<Ui::imageDlg> ui_;
    std::string fileName_;
    bool newPicture_ = false;
};
