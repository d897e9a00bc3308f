#pragma once
// "Device settings": how the component servers talk Modbus. Works on the program-wide
// settings alone; the caller writes them to the settings file after OK.
#include <QDialog>

#include <memory>

class TDeviceSettings;
namespace Ui {
class DeviceSettingsDlg;
}

class TDeviceSettingsDlg : public QDialog {
    Q_OBJECT
public:
    TDeviceSettingsDlg(TDeviceSettings& settings, QWidget* parent = nullptr);
    ~TDeviceSettingsDlg() override;

    Ui::DeviceSettingsDlg& ui() { return *ui_; }
    // Runs the dialog; on OK the settings are stored in the settings file. True on OK.
    static bool edit(TDeviceSettings& settings, QWidget* parent);

public slots:
    void accept() override;

private:
    TDeviceSettings& settings_;
    std::unique_ptr<Ui::DeviceSettingsDlg> ui_;
};
