/*
 * Builds a column of buttons, each of which ends the dialog with its own Choice as the result of
 * exec().
 */
#include "panel/runtime/TOperatorMenuDlg.h"

#include <QPushButton>
#include <QVBoxLayout>

TOperatorMenuDlg::TOperatorMenuDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("operatorMenuDlg"));
    setWindowTitle(QStringLiteral("Options"));
    auto* layout = new QVBoxLayout(this);
    // Large buttons: panel PCs are worked with a finger.
    const auto add = [&](const QString& text, const char* name, int choice) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumSize(220, 48);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, choice] { done(choice); });
        layout->addWidget(button);
    };
    add(QStringLiteral("&Start page"), "startPageButton", startPage);
    add(QStringLiteral("&About"), "aboutButton", about);
    add(QStringLiteral("E&xit"), "exitButton", exitProgram);
    // closed is 0, the same value as QDialog::Rejected, so leaving the dialog with Escape gives
    // the caller the same answer as this button.
    add(QStringLiteral("&Close"), "closeButton", closed);
}
