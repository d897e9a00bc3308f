/*
 * Shows the page size and stores width and height separately, each together with the page's
 * current other value. A refused height therefore leaves the new width in force: on an 800 x 480
 * page, 1024 and "abc" give 1024 x 480 with the dialog still open.
 */
#include "studio/designer/dialogs/TPanelSizeDlg.h"

#include "studio/document/TPanelPage.h"
#include "ui_panelSizeDlg.h"

namespace {

// The file keeps the page size in 16-bit signed fields.
constexpr unsigned maxPageSize = 32767;

}  // namespace

TPanelSizeDlg::TPanelSizeDlg(TPanelPage* page) : TPageDialog(page), ui_(new Ui::panelSizeDlg)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    ui_->widthEdit->setText(QString::number(page->pageWidth()));
    ui_->heightEdit->setText(QString::number(page->pageHeight()));
}

TPanelSizeDlg::~TPanelSizeDlg() = default;

bool TPanelSizeDlg::transferFields()
{
    TPanelPage* p = page();
    const auto width = unsignedNumber(ui_->widthEdit, maxPageSize);
    if (!width)
        return refuse(ui_->widthEdit);
    p->setPageSize(int(*width), p->pageHeight());
    const auto height = unsignedNumber(ui_->heightEdit, maxPageSize);
    if (!height)
        return refuse(ui_->heightEdit);
    // The width is read back from the page, so this call changes only the height.
    p->setPageSize(p->pageWidth(), int(*height));
    return true;
}
