/*
 * Lets the user pick one of two LED sizes, which the caller reads from sizeType() after OK; the
 * page is not changed.
 */
#include "studio/designer/dialogs/TLedTypeDlg.h"

#include "ui_ledTypeDlg.h"

// Any size other than 2 counts as 1, so sizeType_ always matches a button.
TLedTypeDlg::TLedTypeDlg(TPanelPage* page, int sizeType)
    : TPageDialog(page), ui_(new Ui::ledTypeDlg), sizeType_(sizeType == 2 ? 2 : 1)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    (sizeType_ == 2 ? ui_->size16Radio : ui_->size12Radio)->setChecked(true);
}

TLedTypeDlg::~TLedTypeDlg() = default;

bool TLedTypeDlg::transferFields()
{
    sizeType_ = ui_->size16Radio->isChecked() ? 2 : 1;
    return true;
}
