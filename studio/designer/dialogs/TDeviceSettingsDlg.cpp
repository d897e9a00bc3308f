#include "studio/designer/dialogs/TDeviceSettingsDlg.h"

#include "platform/WinTypes.h"
#include "studio/document/TWebAddresses.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TInteraction.h"
#include "studio/objects/TNumberField.h"

#include "ui_DeviceSettingsDlg.h"

TDeviceSettingsDlg::TDeviceSettingsDlg(TDeviceSettings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings), ui_(std::make_unique<Ui::DeviceSettingsDlg>())
{
    ui_->setupUi(this);
    ui_->blockSizeEdit->setText(QString::number(unsigned(settings.modbusMaxBlockSize)));
    ui_->optimizerBox->setChecked(settings.modbusOptimizer);
    ui_->fc06Box->setChecked(settings.useModbusFC06);
    ui_->fullBytesBox->setChecked(settings.alwaysReadFullBytes);
    ui_->disconnectBox->setChecked(settings.disconnectOnRxTimeout);
    connect(ui_->okButton, &QPushButton::clicked, this, &TDeviceSettingsDlg::accept);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &TDeviceSettingsDlg::reject);
    connect(ui_->helpButton, &QPushButton::clicked, this,
            [] { TWebAddresses::openManual(QStringLiteral("#device-settings")); });
}

TDeviceSettingsDlg::~TDeviceSettingsDlg() = default;

// The dialog works on the same settings object through a reference, so the new values are already
// in it when write() runs.
bool TDeviceSettingsDlg::edit(TDeviceSettings& settings, QWidget* parent)
{
    TDeviceSettingsDlg dlg(settings, parent);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    settings.write();
    return true;
}

void TDeviceSettingsDlg::accept()
{
    const auto size =
        TNumberField::parse(ui_->blockSizeEdit->text(), TDeviceSettings::minBlockSize, TDeviceSettings::maxBlockSize);
    if (!size) {
        TInteraction::current().messageBox(this, QStringLiteral("Enter a value between 1 and 125"),
                                           QStringLiteral("Modbus max block size (Reg)"), MB_OK | MB_ICONSTOP);
        ui_->blockSizeEdit->setFocus();
        ui_->blockSizeEdit->selectAll();
        return;
    }
    settings_.modbusMaxBlockSize = int(*size);
    settings_.modbusOptimizer = ui_->optimizerBox->isChecked();
    settings_.useModbusFC06 = ui_->fc06Box->isChecked();
    settings_.alwaysReadFullBytes = ui_->fullBytesBox->isChecked();
    settings_.disconnectOnRxTimeout = ui_->disconnectBox->isChecked();
    QDialog::accept();
}
