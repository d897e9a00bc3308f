/*
 * Edits one face name: the constructor fills the field, and transferFields takes the text over
 * only when it has 1 to 31 bytes.
 */
#include "studio/designer/dialogs/TTypefaceDlg.h"

#include "platform/WinTypes.h"
#include "studio/document/TInteraction.h"
#include "ui_typefaceDlg.h"

TTypefaceDlg::TTypefaceDlg(TPanelPage* page, const std::string& faceName)
    : TPageDialog(page), ui_(new Ui::typefaceDlg), faceName_(faceName)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    ui_->faceEdit->setText(fromPageText(faceName));
}

TTypefaceDlg::~TTypefaceDlg() = default;

bool TTypefaceDlg::transferFields()
{
    // The stored font keeps 31 characters and a terminator.
    const std::string name = toPageText(ui_->faceEdit->text());
    if (name.empty() || name.size() > 31) {
        TInteraction::current().messageBox(
            this, QStringLiteral("Length of typeface name must be > 1 and < 32 characters."),
            QStringLiteral("Error"), MB_OK | MB_ICONSTOP);
        // On a refused name the cursor goes back to the field and faceName_ keeps its previous
        // value.
        ui_->faceEdit->setFocus();
        return false;
    }
    faceName_ = name;
    return true;
}
