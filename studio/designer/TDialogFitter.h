#pragma once
// Dialogs taller than the screen they open on get their contents in a scroll area when they are
// shown, so every field and the OK button can be reached on a 768-pixel screen. One filter for
// every dialog of the program; the dialogs themselves know nothing of it.
#include <QObject>

class QDialog;

class TDialogFitter : public QObject {
    Q_OBJECT
public:
    // Room kept for the window frame and its title bar.
    static constexpr int frameAllowance = 40;

    // Once for the program; later calls do nothing.
    static void install();
    // Puts the contents in a scroll area when the dialog is taller than the height; true when it
    // did.
    static bool fit(QDialog& dialog, int availableHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
