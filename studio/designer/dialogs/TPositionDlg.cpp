/*
 * Shows up to four shared values and collects in taken_ the ones to apply; applying them is left
 * to the caller. OK always closes the dialog, as an unusable entry is simply not taken.
 */
#include "studio/designer/dialogs/TPositionDlg.h"

#include "ui_positionDlg.h"

TPositionDlg::TPositionDlg(TPanelPage* page, const Values& shown)
    : TPageDialog(page), ui_(new Ui::positionDlg), shown_(shown)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    QLineEdit* edits[] = {ui_->leftEdit, ui_->topEdit, ui_->widthEdit, ui_->heightEdit};
    for (std::size_t i = 0; i < 4; ++i)
        edits[i]->setText(shown[i] ? QString::number(*shown[i]) : QString());
}

TPositionDlg::~TPositionDlg() = default;

bool TPositionDlg::transferFields()
{
    // Same order as Values and minimum, since one index serves all three.
    const QLineEdit* edits[] = {ui_->leftEdit, ui_->topEdit, ui_->widthEdit, ui_->heightEdit};
    const int minimum[] = {0, 0, 4, 4};
    for (std::size_t i = 0; i < 4; ++i) {
        bool ok = false;
        const int value = edits[i]->text().trimmed().toInt(&ok);
        // An empty shown_ differs from any number, so a mixed field takes every valid entry. With
        // a width of 40 shown, 40 and 3 give nothing and 50 gives 50.
        taken_[i] = ok && value >= minimum[i] && value != shown_[i] ? std::optional<int>(value)
                                                                     : std::nullopt;
    }
    return true;
}
