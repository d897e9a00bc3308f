/*
 * Reads and writes the designer window's own section of the settings file. read starts from the
 * defaults and takes the stored place only if it is usable; the two write functions are separate
 * so that each touches just its own keys. Reading and writing spell the key names independently,
 * so a name changed on one side must be changed on the other or the stored value is no longer
 * found.
 */
#include "studio/designer/TWindowSettings.h"

#include "platform/PrivateProfile.h"
#include "studio/document/TSettingsFile.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>

namespace {

bool isOnSomeScreen(const QRect& r)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Each screen is judged alone. On a screen 1920 pixels wide, a window 800 wide at Left
        // 1850 shows 70 columns, fewer than 100, and is dropped; at Left 1820 it shows exactly 100
        // and is kept if enough of its height shows too.
        const QRect shown = screen->availableGeometry().intersected(r);
        if (shown.width() >= TWindowSettings::visibleWidth && shown.height() >= TWindowSettings::visibleHeight)
            return true;
    }
    return false;
}

}  // namespace

TWindowSettings TWindowSettings::read(const std::string& path)
{
    TWindowSettings s;
    const int width = TSettingsFile::readInt(path, section, "Width", 0);
    const int height = TSettingsFile::readInt(path, section, "Height", 0);
    const QRect r(TSettingsFile::readInt(path, section, "Left", 0), TSettingsFile::readInt(path, section, "Top", 0),
                  width, height);
    // A missing width or height reads as 0, which leaves geometry empty.
    if (width > 0 && height > 0 && isOnSomeScreen(r))
        s.geometry = r;
    s.maximized = TSettingsFile::readFlag(path, section, "Maximized", false);
    s.objectPanel = TSettingsFile::readFlag(path, section, "Object panel", true);
    s.guides = TSettingsFile::readFlag(path, section, "Alignment guides", true);
    std::array<char, 4096> folder{};
    GetPrivateProfileString(section, "Folder", "", folder.data(), DWORD(folder.size()), path.c_str());
    s.folder = QString::fromLocal8Bit(folder.data());
    return s;
}

void TWindowSettings::writeWindow(const std::string& path) const
{
    // Without a place the four stored keys keep their old values.
    if (geometry) {
        TSettingsFile::writeInt(path, section, "Left", geometry->x());
        TSettingsFile::writeInt(path, section, "Top", geometry->y());
        TSettingsFile::writeInt(path, section, "Width", geometry->width());
        TSettingsFile::writeInt(path, section, "Height", geometry->height());
    }
    TSettingsFile::writeFlag(path, section, "Maximized", maximized);
    TSettingsFile::writeFlag(path, section, "Object panel", objectPanel);
    TSettingsFile::writeFlag(path, section, "Alignment guides", guides);
}

void TWindowSettings::writeFolder(const std::string& path) const
{
    // A line break in a folder name would start new lines of the file.
    if (folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')))
        return;
    WritePrivateProfileString(section, "Folder", folder.toLocal8Bit().constData(), path.c_str());
}
