/*
 * Maps a three-valued state onto one check box and back: the constructor loads the box, and
 * transferFields puts the user's choice into state_.
 */
#include "studio/designer/dialogs/TTextBackgroundDlg.h"

#include "ui_textBackgroundDlg.h"

TTextBackgroundDlg::TTextBackgroundDlg(TPanelPage* page, int state)
    : TPageDialog(page), ui_(new Ui::textBackgroundDlg), state_(state)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    // Only a mixed selection offers the third check state, so a uniform one cannot be turned into
    // "differ".
    ui_->transparentBox->setTristate(state == 2);
    ui_->transparentBox->setCheckState(state == 1   ? Qt::Checked
                                       : state == 2 ? Qt::PartiallyChecked
                                                    : Qt::Unchecked);
}

TTextBackgroundDlg::~TTextBackgroundDlg() = default;

bool TTextBackgroundDlg::transferFields()
{
    const Qt::CheckState s = ui_->transparentBox->checkState();
    state_ = s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
    return true;
}
