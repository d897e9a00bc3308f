#include "studio/designer/dialogs/TPanelPropertiesDlg.h"

#include "studio/document/TPanelPage.h"
#include "studio/objects/TNumberField.h"
#include "ui_panelPropertiesDlg.h"

#include <QLineEdit>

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
    const long long most = std::numeric_limits<std::uint32_t>::max();
    const auto time = TNumberField::parse(ui_->inactivityTimeEdit->text(), 0, most);
    if (!time)
        return refuseWithMessage(ui_->inactivityTimeEdit, TNumberField::rangeMessage(0, most));
    TPanelPage* p = page();
    TPanelProperties properties = p->properties();
    properties.returnToStart = ui_->returnToStartCheck->isChecked();
    properties.inactivityTime = std::uint32_t(*time);
    p->setProperties(properties);
    p->setModified();
    return true;
}
