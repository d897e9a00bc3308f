#pragma once
// The frame of the page dialogs: OK runs transferFields, which checks the fields one by one and
// stops at the first refused one (message or beep, focus on it), storing nothing then; the
// dialog stays open.
#include <QDialog>
#include <QString>

#include <string>

class QDialogButtonBox;
class QLineEdit;
class TPanelPage;

class TPageDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPageDialog(TPanelPage* page);

    TPanelPage* page() const { return page_; }
    // True when every field was taken over.
    virtual bool transferFields() = 0;
    void accept() override;

protected:
    void connectButtons(QDialogButtonBox* buttons);
    // Beeps, focuses the field and answers false.
    bool refuse(QWidget* field);
    // Shows the text (caption the program's name, stop icon), focuses the field, answers false.
    bool refuseWithMessage(QWidget* field, const QString& text);
    // Page texts are 8-bit.
    static QString fromPageText(const std::string& text);
    static std::string toPageText(const QString& text);

private:
    TPanelPage* page_;
};
