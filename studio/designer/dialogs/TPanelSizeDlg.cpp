#include "studio/designer/dialogs/TPanelSizeDlg.h"

#include "studio/document/TPanelPage.h"
#include "studio/objects/TNumberField.h"
#include "ui_panelSizeDlg.h"

namespace {

// The file keeps the page size in 16-bit signed fields.
constexpr int maxPageSize = 32767;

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
    const auto width = TNumberField::take(ui_->widthEdit, 0, maxPageSize, this);
    if (!width)
        return false;
    const auto height = TNumberField::take(ui_->heightEdit, 0, maxPageSize, this);
    if (!height)
        return false;
    page()->setPageSize(*width, *height);
    return true;
}
