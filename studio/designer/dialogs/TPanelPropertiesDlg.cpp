/*
 * Edits the page's return to the start page and the inactivity time. It changes a copy of the
 * page's properties and stores that, so properties without a field here keep their values.
 */
#include "studio/designer/dialogs/TPanelPropertiesDlg.h"

#include "studio/document/TPanelPage.h"
#include "ui_panelPropertiesDlg.h"

#include <limits>

TPanelPropertiesDlg::TPanelPropertiesDlg(TPanelPage* page)
    : TPageDialog(page), ui_(new Ui::panelPropertiesDlg)
{
    ui_->setupUi(this);
    connectButtons(ui_->buttonBox);
    ui_->returnToStartCheck->setChecked(page->properties().returnToStart);
    ui_->inactivityTimeEdit->setText(QString::number(page->properties().inactivityTime));
}

TPanelPropertiesDlg::~TPanelPropertiesDlg() = default;

bool TPanelPropertiesDlg::transferFields()
{
    TPanelPage* p = page();
    TPanelProperties properties = p->properties();
    properties.returnToStart = ui_->returnToStartCheck->isChecked();
    // Stored before the time is checked: a refused time leaves the new switch in the page together
    // with the old time.
    p->setProperties(properties);
    // Accepts 0 to 4294967295; empty text is refused as well.
    const auto time = unsignedNumber(ui_->inactivityTimeEdit, std::numeric_limits<std::uint32_t>::max());
    if (!time)
        return refuse(ui_->inactivityTimeEdit);
    properties.inactivityTime = *time;
    p->setProperties(properties);
    p->setModified();
    return true;
}
