/*
 * Checks how grid, device, LED and custom colour settings are read from and written to an INI
 * file, how the grid snaps and draws, and where the file is located. Each test gets an empty
 * folder of its own, and the file exists only once a test puts text there or a settings object
 * writes it. Settings are read when an object is constructed with the path, so a written value is
 * verified by constructing a second object. The location tests change environment variables of the
 * whole process and put them back before they end.
 */
#include "platform/AppDataFolder.h"
#include "platform/PrivateProfile.h"
#include "studio/document/TDeviceSettings.h"
#include "studio/document/TGridSettings.h"
#include "studio/document/TSettingsFile.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test processes that run at the same time out of
        // each other's folders. What an earlier run with the same id left behind is removed first.
        dir = std::filesystem::temp_directory_path() /
              ("settings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        path = (dir / "Vireton.ini").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Replaces the whole file. The temporary stream is closed at the end of the statement, so the
    // text is on disk before the next reader opens it.
    void put(const std::string& text) { std::ofstream(path) << text; }

    std::filesystem::path dir;
    std::string path;
};

TEST_F(Settings, DefaultsWithoutAFileAndNothingIsCreated)
{
    const TGridSettings grid(path);
    EXPECT_EQ(grid.stepX, 16);
    EXPECT_EQ(grid.stepY, 16);
    EXPECT_TRUE(grid.snap);
    EXPECT_TRUE(grid.show);
    EXPECT_EQ(grid.color, 0u);
    const TDeviceSettings device(path);
    EXPECT_EQ(device.modbusMaxBlockSize, 55);
    EXPECT_TRUE(device.modbusOptimizer);
    EXPECT_FALSE(device.useModbusFC06);
    EXPECT_TRUE(device.alwaysReadFullBytes);
    EXPECT_TRUE(device.disconnectOnRxTimeout);
    EXPECT_EQ(TSettingsFile::readLedDefaultSize(path), 1);
    for (const std::uint32_t c : TSettingsFile::readCustomColours(path))
        EXPECT_EQ(c, 0u);
    // Reading falls back to the defaults without leaving a file behind.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Settings, ReadingRules)
{
    struct Case {
        const char* file;
        int stepX, stepY;
        bool snap, show;
        int blockSize;
        bool fc06;
        // Empty when the file holds a size that is not accepted, such as 3; a missing key gives 1
        // instead.
        std::optional<int> ledSize;
    };
    // A switch is on only for the value 1, so Snap=2 and Show=5 both read as off, while a missing
    // key keeps the default on. The block size is taken from 1 to 125; 0, 126 and -3 all give 55.
    // A grid step of 2 is accepted, but 0 and 1 fall back to 16.
    const Case cases[] = {
        {"[Grid]\nSnap=2\nShow=5\n[Device settings]\nModbus max block size=0\n", 16, 16, false, false, 55, false, 1},
        {"[Device settings]\nModbus max block size=126\nUse Modbus FC06=1\n[LED Object]\nDefault size=3\n",
         16, 16, true, true, 55, true, std::nullopt},
        {"[Device settings]\nModbus max block size=1\n[LED Object]\nDefault size=2\n", 16, 16, true, true, 1, false, 2},
        {"[Device settings]\nModbus max block size=125\n", 16, 16, true, true, 125, false, 1},
        {"[Device settings]\nModbus max block size=-3\n", 16, 16, true, true, 55, false, 1},
        // Steps that would break snapping are not taken from a hand-edited file.
        {"[Grid]\nX=0\nY=1\n", 16, 16, true, true, 55, false, 1},
        {"[Grid]\nX=2\nY=40\nSnap=1\nShow=0\nColor=255\n", 2, 40, true, false, 55, false, 1},
    };
    for (const Case& c : cases) {
        put(c.file);
        const TGridSettings grid(path);
        const TDeviceSettings device(path);
        EXPECT_EQ(grid.stepX, c.stepX) << c.file;
        EXPECT_EQ(grid.stepY, c.stepY) << c.file;
        EXPECT_EQ(grid.snap, c.snap) << c.file;
        EXPECT_EQ(grid.show, c.show) << c.file;
        EXPECT_EQ(device.modbusMaxBlockSize, c.blockSize) << c.file;
        EXPECT_EQ(device.useModbusFC06, c.fc06) << c.file;
        EXPECT_EQ(TSettingsFile::readLedDefaultSize(path), c.ledSize) << c.file;
    }
}

TEST_F(Settings, SectionsAreWrittenWholeAndReadBack)
{
    // The file starts with one grid key and a foreign section, to show that write() adds the
    // missing grid keys and leaves the foreign section alone.
    put("[Grid]\nX=16\n[Mine]\nKeep=1\n");
    TGridSettings grid(path);
    grid.stepX = 8;
    grid.snap = false;
    grid.color = 0x00FF8000;
    grid.write();
    TDeviceSettings device(path);
    device.modbusMaxBlockSize = 100;
    device.alwaysReadFullBytes = false;
    device.write();
    std::array<std::uint32_t, 16> colours{};
    // The last of the 16 entries is used; its key is "Color 15" because the keys count from 0.
    colours[15] = 0x123456;
    TSettingsFile::writeCustomColours(path, colours);

    // The default of -1 equals none of the expected values, so a key that was not written fails
    // the check instead of passing by its default.
    EXPECT_EQ(GetPrivateProfileInt("Grid", "Y", -1, path.c_str()), 16u) << "unchanged keys written too";
    EXPECT_EQ(GetPrivateProfileInt("Grid", "Snap", -1, path.c_str()), 0u);
    EXPECT_EQ(GetPrivateProfileInt("Mine", "Keep", -1, path.c_str()), 1u);
    EXPECT_EQ(GetPrivateProfileInt("Custom text colors", "Color 15", -1, path.c_str()), 0x123456u);
    const TGridSettings gridBack(path);
    EXPECT_EQ(gridBack.stepX, 8);
    EXPECT_FALSE(gridBack.snap);
    EXPECT_EQ(gridBack.color, 0x00FF8000u);
    const TDeviceSettings deviceBack(path);
    EXPECT_EQ(deviceBack.modbusMaxBlockSize, 100);
    EXPECT_FALSE(deviceBack.alwaysReadFullBytes);
    EXPECT_EQ(TSettingsFile::readCustomColours(path)[15], 0x123456u);
}

TEST_F(Settings, SnapsOnlyWhenSnapAndShowAreOn)
{
    TGridSettings grid;
    grid.stepX = 10;
    grid.stepY = 4;
    // Each coordinate goes to the nearest multiple of its own step, and halves go up: 14 with step
    // 10 gives 10, while 6 with step 4 lies midway between 4 and 8 and gives 8.
    EXPECT_EQ(grid.snapPoint({14, 6}), QPoint(10, 8));
    EXPECT_EQ(grid.snapPoint({15, 1}), QPoint(20, 0));
    grid.show = false;
    EXPECT_EQ(grid.snapPoint({14, 6}), QPoint(14, 6));
    grid.show = true;
    grid.stepX = 0;  // never divides by zero
    // A step of 0 counts as 16 here, so 9 goes up to 16.
    EXPECT_EQ(grid.snapX(9), 16);
}

TEST_F(Settings, GridIsDrawnAsSinglePixelsOfItsColour)
{
    TGridSettings grid;
    grid.stepX = 16;
    grid.stepY = 8;
    // The lowest byte is red, the reverse of the order in Qt's own QRgb.
    grid.color = 0x000000FF;  // red
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // Points start at the origin given: columns 2, 18 and 34, rows 1, 9 and 17. Row 17 is a
        // full 16 pixels below the origin, so a point at a distance equal to the height is still
        // drawn, while row 25 is not.
        grid.drawGrid(painter, QPoint(2, 1), 33, 16);
    }
    EXPECT_EQ(image.pixel(2, 1), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(34, 17), qRgb(255, 0, 0)) << "the points on the page's far edge";
    EXPECT_EQ(image.pixel(18, 9), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(10, 1), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 25), qRgb(255, 255, 255)) << "nothing below the page";

    grid.show = false;
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // With the grid shown, (0, 0) would be a grid point, so a white pixel there proves that
        // nothing was drawn.
        grid.drawGrid(painter, QPoint(0, 0), 40, 40);
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
}

TEST_F(Settings, FolderIsTheFirstWritableSharedDataFolder)
{
    const auto shared = dir / "shared";
    std::filesystem::create_directories(shared);
    // The colon-separated list begins with a folder that does not exist and a relative path. Both
    // have to be passed over before the third entry is taken, and the subfolders below it are
    // created by locate().
    const std::string dirs = (dir / "absent").string() + ":relative:" + shared.string();
    setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
    const std::string found = TSettingsFile::locate();
    EXPECT_EQ(found, (shared / "Quentra" / "Vireton" / "Vireton.ini").string());
    EXPECT_TRUE(std::filesystem::is_directory(shared / "Quentra" / "Vireton"));
    unsetenv("XDG_DATA_DIRS");
}

TEST_F(Settings, WithoutAnyDataFolderTheFileIsInTheCurrentDirectory)
{
    const std::string dirs = (dir / "absent").string();
    setenv("XDG_DATA_DIRS", dirs.c_str(), 1);
    const char* oldHome = std::getenv("XDG_DATA_HOME");
    // The value is copied because the pointer from getenv may no longer be valid after setenv.
    // Later the pointer only tells whether the variable was set at all, so that an unset one is
    // unset again and not left empty.
    const std::string savedHome = oldHome ? oldHome : "";
    // A data home below a regular file can never be created.
    std::ofstream(dir / "plainfile") << "x";
    const std::string blocked = (dir / "plainfile" / "data").string();
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);
    char folder[MAX_PATH];
    // Confirms first that no shared folder can be had even with the create flag; only then does
    // the bare file name from locate() show the fallback.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, folder), E_FAIL);
    EXPECT_EQ(TSettingsFile::locate(), "Vireton.ini");
    if (oldHome)
        setenv("XDG_DATA_HOME", savedHome.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DATA_DIRS");
}

TEST_F(Settings, UnwritableFileLeavesSettingsInMemory)
{
    // A folder in the file's place makes writing fail whatever rights the user running the tests
    // has.
    std::filesystem::create_directories(path);  // a folder where the file should be
    TGridSettings grid(path);
    grid.stepX = 4;
    grid.write();
    EXPECT_EQ(grid.stepX, 4);
    // A new object finds nothing to read and gets the default step, so the 4 lived only in the
    // first object.
    EXPECT_EQ(TGridSettings(path).stepX, 16);
}

}  // namespace
