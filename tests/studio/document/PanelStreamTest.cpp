/*
 * Pins down the byte layout and error rules of TPanelStream by writing into one stream, handing
 * its bytes to a second one and comparing what comes back. Layout tests use memory only, while the
 * last three go through real files in a temporary directory and also check locking. A stream keeps
 * its first failure, and later reads yield zero or empty values, so many tests do several
 * transfers and check the status once at the end.
 */
#include "studio/document/TPanelStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path tempDir()
{
    // The process id keeps simultaneous runs apart. Calls within one process get the same
    // directory, so each test needs its own file name.
    auto dir = std::filesystem::temp_directory_path() / ("panelstream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

TEST(PanelStream, PrimitivesArePackedLittleEndian)
{
    TPanelStream w;
    w.writeU8(0x12);
    w.writeU16(0x3456);
    w.writeU32(0x789ABCDE);
    w.writeI16(-2);
    w.writeColour(0x00112233);
    w.writeCountedString("ab");
    w.writeFixedText("xyz", 5);
    // Low bytes come first: 0x3456 becomes 56 34, and -2 becomes FE FF. The counted string has a
    // 16-bit length, 02 00, and no terminator, while the fixed text is padded with zeros to its
    // five bytes.
    const Bytes expected = {0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0x33, 0x22,
                            0x11, 0x00, 0x02, 0x00, 'a',  'b',  'x',  'y',  'z',  0,    0};
    EXPECT_EQ(w.bytes(), expected);

    TPanelStream r(w.bytes());
    EXPECT_EQ(r.readU8(), 0x12);
    EXPECT_EQ(r.readU16(), 0x3456);
    EXPECT_EQ(r.readU32(), 0x789ABCDEu);
    EXPECT_EQ(r.readI16(), -2);
    EXPECT_EQ(r.readColour(), 0x00112233u);
    EXPECT_EQ(r.readCountedString(), "ab");
    EXPECT_EQ(r.readFixedText(5), "xyz");
    EXPECT_TRUE(r.good());
}

TEST(PanelStream, CountedStringOf256IsReadAnd257IsRefusedWithoutReadingOn)
{
    // 256 is the longest length accepted, so these two values sit on either side of the limit.
    for (const std::size_t n : {std::size_t{256}, std::size_t{257}}) {
        TPanelStream w;
        w.writeU16(static_cast<std::uint16_t>(n));
        const std::string text(n, 'q');
        w.writeBytes(text.data(), n);
        // Marks the position after the text. Reading it back at 256 proves that exactly the
        // counted bytes were consumed.
        w.writeU16(0xBEEF);
        TPanelStream r(w.bytes());
        const std::string read = r.readCountedString();
        if (n == 256) {
            EXPECT_EQ(read, text);
            EXPECT_EQ(r.readU16(), 0xBEEF);
            EXPECT_TRUE(r.good());
        } else {
            EXPECT_TRUE(read.empty());
            EXPECT_EQ(r.status(), TPanelStream::statusReadFailed);
            EXPECT_EQ(r.readU16(), 0) << "reads after an error must do nothing";
        }
    }
}

TEST(PanelStream, WriterCutsLongTextsSoTheFileStaysReadable)
{
    TPanelStream w;
    w.writeCountedString(std::string(300, 'x'));
    // The writer applies the reader's limits: 300 characters become 256 with a matching length,
    // and 40 become 31 because the last byte of the 32-byte field is kept for the terminator.
    w.writeFixedText(std::string(40, 'y'), 32);
    TPanelStream r(w.bytes());
    EXPECT_EQ(r.readCountedString().size(), 256u);
    EXPECT_EQ(r.readFixedText(32), std::string(31, 'y'));
    EXPECT_TRUE(r.good());
}

TEST(PanelStream, FixedTextWithoutTerminatorStaysInsideItsField)
{
    // No byte here is zero, so the field width alone must stop the read. The eighth byte counts as
    // the terminator's place, leaving seven characters.
    const Bytes raw(8, 'z');
    TPanelStream r(raw);
    EXPECT_EQ(r.readFixedText(8), std::string(7, 'z'));
    EXPECT_TRUE(r.good());
}

TEST(PanelStream, FirstErrorIsKeptAndLaterTransfersDoNothing)
{
    TPanelStream r(Bytes{1, 2, 3});
    EXPECT_EQ(r.readU16(), 0x0201);
    // One byte is left where two are needed. The result is 0, not a value built from the remaining
    // 3.
    EXPECT_EQ(r.readU16(), 0) << "short read";
    EXPECT_EQ(r.status(), TPanelStream::statusReadFailed);
    // A second failure must not replace the first, or the original cause would be lost.
    r.fail(TPanelStream::statusWriteFailed, 5);
    EXPECT_EQ(r.status(), TPanelStream::statusReadFailed);

    TPanelStream w;
    w.writeU8(1);
    w.fail(TPanelStream::statusWriteFailed, 22);
    // Dropped because the stream has already failed, so the size stays at the one byte written
    // before.
    w.writeU32(7);
    EXPECT_EQ(w.bytes().size(), 1u);
    EXPECT_EQ(w.errorCode(), 22);
}

TEST(PanelStream, WindowRecordRoundTripAndResourceWindowsOmitTheirAttributes)
{
    TWindowRecord rec;
    rec.flags = TWindowRecord::flagKeyboard;
    rec.creationOrder = 3;
    rec.title = "Lamp";
    rec.style = 0x50000000;
    rec.exStyle = 0x200;
    rec.x = -5;
    rec.y = 70000;  // truncated to 16 bits on writing
    rec.width = 40;
    rec.height = 20;
    rec.id = 0xFFFF;

    TPanelStream w;
    w.writeWindowRecord(rec);
    // The bracketed part is the title, a 2-byte length plus the four letters of "Lamp". The 8
    // covers position and size at 16 bits each, which is why y cannot keep 70000.
    EXPECT_EQ(w.bytes().size(), 2u + 1 + 2 + 2 + (2 + 4) + 4 + 4 + 8 + 4 + 2 + 2);
    TPanelStream r(w.bytes());
    TWindowRecord back = r.readWindowRecord();
    EXPECT_TRUE(r.good());
    // 70000 - 65536 = 4464 is what survives in 16 bits, so the expected record is adjusted before
    // comparing.
    rec.y = static_cast<std::int16_t>(70000);
    EXPECT_EQ(back, rec);

    TWindowRecord fromResource;
    fromResource.flags = TWindowRecord::flagFromResource;
    fromResource.id = 9;
    TPanelStream w2;
    w2.writeWindowRecord(fromResource);
    // Title, styles and geometry are left out for this flag, giving 11 bytes instead of 37. The
    // reader has to test the flag before it knows which fields follow.
    EXPECT_EQ(w2.bytes().size(), 2u + 1 + 2 + 2 + 2 + 2);
    TPanelStream r2(w2.bytes());
    EXPECT_EQ(r2.readWindowRecord().id, 9);
    EXPECT_TRUE(r2.good());
}

TEST(PanelStream, WindowRecordRefusesNegativeChildCountAndScrollerRecords)
{
    struct Case {
        const char* what;
        std::int16_t children;
        std::uint16_t scroller;
    };
    for (const Case c : {Case{"negative child count", -1, 0}, Case{"scroller record", 0, 1}}) {
        TPanelStream w;
        // Built by hand, because the record writer is not given a way here to produce these
        // refused values. Field order must match what the reader expects.
        w.writeU16(0);
        w.writeU8(TWindowRecord::flagFromResource);
        w.writeU16(0);
        w.writeI16(c.children);
        w.writeU16(1);
        w.writeU16(c.scroller);
        TPanelStream r(w.bytes());
        // Starting at 99 lets the check accept an untouched or a zeroed count. Only a negative one
        // reaching the caller fails it.
        std::int16_t count = 99;
        TWindowRecord rec = r.readWindowHead(count);
        EXPECT_GE(count, 0) << c.what;
        // The scroller word is the last in the record, after the child count, so the status is
        // checked only once both halves have been read.
        r.readWindowTail(rec);
        EXPECT_EQ(r.status(), TPanelStream::statusReadFailed) << c.what;
    }
}

TEST(PanelStream, LogFontIs50BytesAndSignExtends)
{
    TLogFont f;
    // A negative height shows whether the sign survives: 16-bit 0xFFE0 widened without it would
    // give 65504 instead of -32.
    f.height = -32;
    f.weight = 700;
    f.italic = 1;
    f.pitchAndFamily = 0x22;
    f.faceName = "Arial";
    TPanelStream w;
    w.writeLogFont(f);
    EXPECT_EQ(w.bytes().size(), 50u);
    TPanelStream r(w.bytes());
    EXPECT_EQ(r.readLogFont(), f);
}

TEST(PanelStream, FilesAreWrittenOnCloseAndReadBack)
{
    const auto path = (tempDir() / "plain.bin").string();
    {
        TPanelStream w;
        ASSERT_TRUE(w.create(path));
        w.writeU32(0xCAFEBABE);
        // Closing comes before the status check so that a failure while storing the file would
        // show up in it.
        w.close();
        EXPECT_TRUE(w.good());
    }
    TPanelStream r;
    ASSERT_TRUE(r.openForReading(path));
    EXPECT_EQ(r.readU32(), 0xCAFEBABEu);
    // The file holds just four bytes, so this read runs past the end.
    EXPECT_EQ(r.readU8(), 0);
    EXPECT_EQ(r.status(), TPanelStream::statusReadFailed);
}

TEST(PanelStream, OpenFailureKeepsTheSystemErrorCode)
{
    TPanelStream r;
    EXPECT_FALSE(r.openForReading((tempDir() / "missing.vtn").string()));
    EXPECT_EQ(r.status(), TPanelStream::statusOpenFailed);
    EXPECT_EQ(r.errorCode(), ENOENT);
    EXPECT_EQ(r.readU8(), 0);
}

TEST(PanelStream, AReaderBarsWritersAndAWriterBarsReaders)
{
    const auto path = (tempDir() / "locked.bin").string();
    {
        // No explicit close here: leaving the scope must store the data and release the lock, or
        // the readers below could not open the file.
        TPanelStream w;
        ASSERT_TRUE(w.create(path));
        w.writeU32(1);
    }
    TPanelStream reader;
    ASSERT_TRUE(reader.openForReading(path));
    TPanelStream secondReader;
    EXPECT_TRUE(secondReader.openForReading(path)) << "readers share the file";

    TPanelStream writer;
    // The lock has to be obtained before the file is emptied. Truncating first would destroy the
    // content even though the open is then refused, which the later read of 1 rules out.
    EXPECT_FALSE(writer.create(path));
    EXPECT_EQ(writer.status(), TPanelStream::statusOpenFailed);
    EXPECT_EQ(writer.errorCode(), EWOULDBLOCK);
    reader.close();
    secondReader.close();
    TPanelStream check;
    ASSERT_TRUE(check.openForReading(path));
    EXPECT_EQ(check.readU32(), 1u) << "a refused writer must not empty the file";
    // Releases the shared lock, without which the next create would be refused too.
    check.close();

    TPanelStream holder;
    ASSERT_TRUE(holder.create(path));
    TPanelStream blocked;
    EXPECT_FALSE(blocked.openForReading(path));
    EXPECT_EQ(blocked.errorCode(), EWOULDBLOCK);
}

}  // namespace
