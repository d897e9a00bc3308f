/*
 * Edits its own copy of the grid settings, which the caller fetches with settings() after OK; the
 * page is not changed here. Both steps are checked before the fields are stored, so a refused step
 * leaves the steps and switches of the copy as they were. The colour enters the copy as soon as it
 * is chosen, so settings() is meaningful only after OK.
 */
#include "studio/designer/dialogs/TGridDlg.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TSettingsFile.h"
#include "ui_gridSetupDlg.h"

TGridDlg::TGridDlg(TPanelPage* page, const TGridSettings& settings)
    : TPageDialog(page), ui_(new Ui::gridSetupDlg), settings_(settings)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    ui_->xEdit->setText(QString::number(settings.stepX));
    ui_->yEdit->setText(QString::number(settings.stepY));
    ui_->showBox->setChecked(settings.show);
    ui_->snapBox->setChecked(settings.snap);
    connect(ui_->colorButton, &QPushButton::clicked, this, &TGridDlg::chooseColour);
}

TGridDlg::~TGridDlg() = default;

void TGridDlg::chooseColour()
{
    // The chooser works on a local, so a cancelled choice leaves the colour of the copy alone.
    std::uint32_t colour = settings_.color;
    if (TInteraction::current().chooseColour(this, colour, TSettingsFile::customColours()))
        settings_.color = colour;
}

// For a step that is a number but too small; text that is no number gets the beep of refuse()
// instead.
bool TGridDlg::refuseStep(QLineEdit* edit, const QString& text)
{
    TInteraction::current().messageBox(this, text, QStringLiteral("Grid"), MB_OK | MB_ICONSTOP);
    edit->setFocus();
    return false;
}

bool TGridDlg::transferFields()
{
    bool ok = false;
    // Empty text, "8.5" or a number beyond int fails to convert. A negative one converts and is
    // left to the minimum test.
    const int x = ui_->xEdit->text().trimmed().toInt(&ok);
    if (!ok)
        return refuse(ui_->xEdit);
    if (x < TGridSettings::minimumStep)
        return refuseStep(ui_->xEdit, QStringLiteral("X value too low"));
    const int y = ui_->yEdit->text().trimmed().toInt(&ok);
    if (!ok)
        return refuse(ui_->yEdit);
    if (y < TGridSettings::minimumStep)
        return refuseStep(ui_->yEdit, QStringLiteral("Y value too low"));
    settings_.stepX = x;
    settings_.stepY = y;
    settings_.show = ui_->showBox->isChecked();
    settings_.snap = ui_->snapBox->isChecked();
    return true;
}
