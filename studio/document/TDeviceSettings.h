#pragma once
// How the component servers talk Modbus, kept in the "Device settings" section of the settings
// file and handed to every channel's server when it registers. One instance for the program.
#include <string>

class TDeviceSettings {
public:
    static constexpr int defaultBlockSize = 55;
    static constexpr int minBlockSize = 1;
    static constexpr int maxBlockSize = 125;

    TDeviceSettings() = default;
    // A block size outside 1 to 125 becomes 55; a flag is on only when stored as exactly 1.
    explicit TDeviceSettings(const std::string& settingsPath);
    // Writes all five keys in their fixed order.
    void write() const;

    int modbusMaxBlockSize = defaultBlockSize;
    bool modbusOptimizer = true;
    bool useModbusFC06 = false;
    bool alwaysReadFullBytes = true;
    bool disconnectOnRxTimeout = true;
    std::string settingsPath;
};
