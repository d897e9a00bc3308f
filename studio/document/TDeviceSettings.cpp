/*
 * Loads the Modbus options from one section of the settings file and writes them back. Reading and
 * writing share the key constants below, so a value saved by write is found again by the
 * constructor.
 */
#include "studio/document/TDeviceSettings.h"

#include "studio/document/TSettingsFile.h"

namespace {

// These texts are what the file holds; after renaming one, values saved under the old key are no
// longer read.
constexpr const char* section = "Device settings";
constexpr const char* blockSizeKey = "Modbus max block size";
constexpr const char* optimizerKey = "Enable Modbus optimizer";
constexpr const char* fc06Key = "Use Modbus FC06";
constexpr const char* fullBytesKey = "Always read full bytes";
constexpr const char* disconnectKey = "Disconnect on rx timeout";

int usableBlockSize(int size)
{
    // An unusable size is replaced, not clamped: 0 and 126 both give 55, while 1 and 125 are kept.
    return size < TDeviceSettings::minBlockSize || size > TDeviceSettings::maxBlockSize
               ? TDeviceSettings::defaultBlockSize
               : size;
}

}  // namespace

TDeviceSettings::TDeviceSettings(const std::string& path)
    : modbusMaxBlockSize(usableBlockSize(TSettingsFile::readInt(path, section, blockSizeKey, defaultBlockSize))),
      modbusOptimizer(TSettingsFile::readFlag(path, section, optimizerKey, true)),
      useModbusFC06(TSettingsFile::readFlag(path, section, fc06Key, false)),
      alwaysReadFullBytes(TSettingsFile::readFlag(path, section, fullBytesKey, true)),
      disconnectOnRxTimeout(TSettingsFile::readFlag(path, section, disconnectKey, true)),
      settingsPath(path)
{
}

void TDeviceSettings::write() const
{
    // The size is written as it stands; the range is checked only on loading.
    TSettingsFile::writeInt(settingsPath, section, blockSizeKey, modbusMaxBlockSize);
    TSettingsFile::writeFlag(settingsPath, section, optimizerKey, modbusOptimizer);
    TSettingsFile::writeFlag(settingsPath, section, fc06Key, useModbusFC06);
    TSettingsFile::writeFlag(settingsPath, section, fullBytesKey, alwaysReadFullBytes);
    TSettingsFile::writeFlag(settingsPath, section, disconnectKey, disconnectOnRxTimeout);
}
