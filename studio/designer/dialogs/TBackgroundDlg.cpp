/*
 * Edits the page's background in form fields and writes it back in one go. The two chooser buttons
 * only fill the fields; the page changes in transferFields alone, after the colour text has been
 * accepted. The constructor reads the page at once, so it must not be null.
 */
#include "studio/designer/dialogs/TBackgroundDlg.h"

#include "studio/document/TColor.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TSettingsFile.h"
#include "ui_backgroundDlg.h"

#include <QFileInfo>

TBackgroundDlg::TBackgroundDlg(TPanelPage* page) : TPageDialog(page), ui_(new Ui::backgroundDlg)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    ui_->imageEdit->setText(fromPageText(page->backgroundImage()));
    ui_->colorEnabledCheck->setChecked(page->backgroundColorEnabled());
    ui_->colorEdit->setText(TColor::toHexText(page->backgroundColor()));
    connect(ui_->browseButton, &QPushButton::clicked, this, &TBackgroundDlg::browseImage);
    connect(ui_->chooseButton, &QPushButton::clicked, this, &TBackgroundDlg::chooseColor);
}

TBackgroundDlg::~TBackgroundDlg() = default;

void TBackgroundDlg::browseImage()
{
    TInteraction::FileDialog dialog;
    dialog.caption = windowTitle();
    dialog.filter = QStringLiteral("Images (*.png *.wmf)");
    dialog.fileName = ui_->imageEdit->text();
    dialog.extension = QStringLiteral("png");
    const QString chosen = TInteraction::current().openFileName(this, dialog);
    // The images lie beside the page file: only the name is kept.
    if (!chosen.isEmpty())
        ui_->imageEdit->setText(QFileInfo(chosen).fileName());
}

void TBackgroundDlg::chooseColor()
{
    // The chooser starts from the colour typed so far, or from the page's colour when the text
    // does not parse. The variable is handed in and read back, and the field changes only if a
    // colour was chosen.
    std::uint32_t colour = TColor::fromHexText(ui_->colorEdit->text()).value_or(page()->backgroundColor());
    if (TInteraction::current().chooseColour(this, colour, TSettingsFile::customColours()))
        ui_->colorEdit->setText(TColor::toHexText(colour));
}

bool TBackgroundDlg::transferFields()
{
    // Checked before the page is touched, so a refused colour leaves the image and the switch
    // unchanged too.
    const auto colour = TColor::fromHexText(ui_->colorEdit->text());
    if (!colour)
        return refuseWithMessage(ui_->colorEdit,
                                 QStringLiteral("Enter hexadecimal value between 0 and FFFFFF"));
    TPanelPage* p = page();
    p->setBackground(toPageText(ui_->imageEdit->text()), ui_->colorEnabledCheck->isChecked(), *colour);
    // OK always counts as a change of the background.
    p->setModified();
    emit p->backgroundChanged();
    p->update();
    return true;
}
