/*
 * Fills the labels once in the constructor from build constants, the page file's version number
 * and the screen, then centres the dialog over its parent each time it is shown. OK closes it
 * through accept().
 */
#include "studio/designer/TAboutDlg.h"

#include "studio/document/TPanelFile.h"

#include "ui_AboutDlg.h"

#include <QScreen>

TAboutDlg::TAboutDlg(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::AboutDlg>())
{
    ui_->setupUi(this);
    // File and product version are the same: the build's.
    const int v[4] = {HMIKORVO_VERSION_MAJOR, HMIKORVO_VERSION_MINOR, HMIKORVO_VERSION_PATCH,
                      HMIKORVO_VERSION_TWEAK + 0};
    ui_->versionLabel->setText(QString::asprintf("Version %i.%i.%i.%i / %i.%i.%i.%i", v[0], v[1], v[2],
                                                 v[3], v[0], v[1], v[2], v[3]));
    ui_->fileVersionLabel->setText(
        QString::asprintf("Panel (page) file version: 0x%04X", TPanelFile::fileVersion));
    const QScreen* screen = parent ? parent->screen() : this->screen();
    // The vertical resolution is rounded to a whole number; 96 stands in when no screen is known.
    ui_->dpiLabel->setText(QString::asprintf("DPI = %i", screen ? qRound(screen->logicalDotsPerInchY()) : 96));
    connect(ui_->okButton, &QPushButton::clicked, this, &TAboutDlg::accept);
}

TAboutDlg::~TAboutDlg() = default;

void TAboutDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (parentWidget()) {
        const QRect over = parentWidget()->frameGeometry();
        // frameGeometry() is in screen coordinates and rect() starts at 0, so the difference is
        // the new top left corner: a dialog 200 wide over a centre at x = 500 moves to 401.
        move(over.center() - rect().center());
    }
}
