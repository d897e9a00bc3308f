/*
 * Checks the lookup from number to text and back in files whose lines start with a number. Each
 * test writes small files into a temporary folder and queries a new TValueTextCache, which
 * remembers the files it was already asked for.
 */
#include "studio/objects/TValueTextCache.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    const QString path = dir.filePath(name);
    // Leaving the function destroys f, which closes and flushes the file before the cache reads
    // it.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

TEST(ValueTextCache, FirstEntryWinsBothWays)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "t.txt", "1 One\n2 Two\n1 Uno\n3 One\n4  two spaces\r\n");
    TValueTextCache cache;
    EXPECT_EQ(cache.textForValue(path, 1, 256, "d"), "One");
    EXPECT_EQ(cache.valueForText(path, "One"), 1);
    // One blank separates number and text; the second belongs to the text, and the line end goes
    // together with its CR.
    EXPECT_EQ(cache.textForValue(path, 4, 256, "d"), " two spaces");
    // The third argument caps the length of the returned text.
    EXPECT_EQ(cache.textForValue(path, 2, 2, "d"), "Tw");
    EXPECT_EQ(cache.textForValue(path, 9, 256, "d"), "d");
    EXPECT_EQ(cache.valueForText(path, "one"), std::nullopt);
}

TEST(ValueTextCache, BadLinesAreSkipped)
{
    QTemporaryDir dir;
    const QByteArray longText(300, 'x');
    const QString path = writeFile(dir, "bad.txt",
                                   "no number\n\n99999999999 too big\n-5 minus\n7 " + longText +
                                       "\n8\n12abc");
    TValueTextCache cache;
    EXPECT_EQ(cache.textForValue(path, -5, 256, "d"), "minus");
    // The text is held to 254 characters, so asking for 300 gives no more.
    EXPECT_EQ(cache.textForValue(path, 7, 300, "d"), QString(254, 'x'));
    // A number without text is an entry with an empty text, not a miss.
    EXPECT_EQ(cache.textForValue(path, 8, 256, "d"), "");
    EXPECT_EQ(cache.textForValue(path, 12, 256, "d"), "abc");
    EXPECT_EQ(cache.valueForText(path, "too big"), std::nullopt);
}

TEST(ValueTextCache, FilesAreReadOnceAndMissingOnesRemembered)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("later.txt");
    const QString present = writeFile(dir, "now.txt", "1 first\n");
    TValueTextCache cache;
    EXPECT_EQ(cache.textForValue(missing, 1, 256, "d"), "d");
    EXPECT_EQ(cache.textForValue(present, 1, 256, "d"), "first");
    // Both files were asked for above, so the new contents go unseen.
    writeFile(dir, "later.txt", "1 late\n");
    writeFile(dir, "now.txt", "1 changed\n");
    EXPECT_EQ(cache.textForValue(missing, 1, 256, "d"), "d");
    EXPECT_EQ(cache.textForValue(present, 1, 256, "d"), "first");
    EXPECT_EQ(cache.textForValue(writeFile(dir, "empty.txt", ""), 0, 256, "d"), "d");
}

}  // namespace
