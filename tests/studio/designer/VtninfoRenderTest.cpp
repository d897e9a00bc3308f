/*
 * Runs the vtninfo program with --render as a separate process and checks the pictures it writes
 * and its exit codes. The helper vtninfo() starts it from the build folder and returns the exit
 * code with the error output; the example page comes from the source folder. Both folders are
 * taken from environment variables that must be set before the tests run.
 */
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode;
    QString errors;
};

// A crash or a kill gives -1, which no test expects, so it cannot pass for a refusal.
ToolRun vtninfo(const QStringList& arguments)
{
    QProcess p;
    p.start(qEnvironmentVariable("HMIKORVO_TEST_BINARY_DIR") + QStringLiteral("/tools/vtninfo/vtninfo"),
            arguments);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

int blackPixels(const QImage& image, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == 0;
    return n;
}

TEST(VtninfoRender, WritesThePagePicture)
{
    const QString example =
        qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/texts.vtn");
    QTemporaryDir dir;
    const QString plain = dir.filePath("plain.png"), grid = dir.filePath("grid.png");
    ASSERT_EQ(vtninfo({"--render", example, plain}).exitCode, 0);
    // --size replaces the page's own 320 x 504, which the first picture keeps.
    ASSERT_EQ(vtninfo({"--render", example, grid, "--grid", "--size", "400x300"}).exitCode, 0);
    const QImage a(plain), b(grid);
    EXPECT_EQ(a.size(), QSize(320, 504));
    EXPECT_EQ(b.size(), QSize(400, 300));
    // Below the texts the page is empty: grid points only in the second picture.
    const QRect empty(0, 260, 300, 30);
    // The area ends at row 289, so it fits into the 300 rows of the smaller picture as well.
    EXPECT_EQ(blackPixels(a, empty), 0);
    EXPECT_GT(blackPixels(b, empty), 10);
}

// Exit code 2 stands for a wrong command line, 1 for a file that cannot be read or written.
TEST(VtninfoRender, RefusesBadArguments)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("x.png");
    const QString example =
        qEnvironmentVariable("HMIKORVO_TEST_SOURCE_DIR") + QStringLiteral("/examples/texts.vtn");
    EXPECT_EQ(vtninfo({"--render", example}).exitCode, 2);
    EXPECT_EQ(vtninfo({"--render", example, out, "--size", "0x5"}).exitCode, 2);
    EXPECT_EQ(vtninfo({"--render", example, out, "--size", "20x"}).exitCode, 2);
    EXPECT_EQ(vtninfo({"--render", example, out, "--frame"}).exitCode, 2);
    const ToolRun missing = vtninfo({"--render", dir.filePath("none.vtn"), out});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_FALSE(missing.errors.isEmpty());
    EXPECT_EQ(vtninfo({"--render", example, dir.filePath("no/such/folder.png")}).exitCode, 1);
}

}  // namespace
