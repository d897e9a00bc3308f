/*
 * Saves pages to real files in a temporary folder and checks what comes back, what is refused and
 * what survives a failed save. The PanelFile fixture supplies the folder, the parent widget of the
 * pages and fullPage(), whose bytes many tests alter at computed offsets before loading them
 * again. A TScriptedInteraction in scope collects the messages a load or save would show and gives
 * the scripted answers, so it has to exist before the call under test. Failures of a save come
 * from file permissions, a file size limit, a second holder of the file or the static fault hook
 * of TPanelFile. Vtninfo builds on the same fixture and runs the command line tool as a separate
 * process on such files.
 */
#include "TTestKind.h"

#include "platform/WinTypes.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPageDump.h"
#include "studio/document/TPanelFile.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelStream.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/video/TVideoWindow.h"
#include "studio/objects/text/TTextObject.h"

#include <QProcess>
#include <QScrollBar>

#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The first text answers damage found after the magic number, the second a file that is not
// recognised at all: missing, not a regular file, shorter than the two magic bytes or with a wrong
// magic. A version that is too new has a text of its own.
const QString broken = QStringLiteral("File is broken!!");
const QString corrupt = QStringLiteral("File is corrupt");

// A file that cannot be opened gives an empty vector instead of an error. The fault hooks below
// rely on that: while a page is missing under its name, its bytes simply differ from the expected
// ones.
Bytes readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the caller can load the file at once.
void writeAll(const fs::path& p, const Bytes& b)
{
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Returns the offset of the first match, or npos if there is none. Tests use it to reach fields
// whose distance from a known text is fixed.
std::size_t find(const Bytes& b, const std::string& text)
{
    const auto it = std::search(b.begin(), b.end(), text.begin(), text.end());
    return it == b.end() ? std::string::npos : static_cast<std::size_t>(it - b.begin());
}

// Gives each test an empty folder and a parent widget, together with the helpers that build, save,
// load and refuse pages.
class PanelFile : public ::testing::Test {
protected:
    // Runs for PanelFile and again for Vtninfo, which inherits it, so registering the kinds has to
    // bear repetition within one process. An object of an unregistered class cannot be saved, as
    // UnregisteredClassFailsTheSave shows.
    static void SetUpTestSuite()
    {
        TTestKind::registerKinds();
        TTextObject::registerKinds();
        TVideoWindow::registerKind();
    }

    // The process number and the test name keep tests that run side by side out of each other's
    // folder. Anything left there by an earlier run with the same number is removed first, because
    // some tests count the entries or expect a file to be missing.
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("panelfile-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        owner = std::make_unique<QWidget>();
        owner->resize(800, 600);
    }
    // The widget goes before the folder, and with it any page still parented to it. Owner access
    // is given back to the folder itself but not to what lies below, so a test that restricts a
    // subfolder has to undo that on its own.
    void TearDown() override
    {
        owner.reset();
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    // The page is a child of the owner widget, yet the tests put it into a unique_ptr. That is
    // sound in Qt, since a child deleted first takes itself off its parent's list.
    TPanelPage* newPage() { return new TPanelPage(owner.get()); }

    // Every item of the page record with a non-default value.
    TPanelPage* fullPage()
    {
        // Several tests depend on the values set here: the byte offsets are counted from
        // "back.png" or from the start of a page whose first object is alpha, and the dump test
        // looks for the literal texts. A change here has to be carried over to them.
        TPanelPage* page = newPage();
        page->setPageSize(480, 272);
        page->setBackground("back.png", true, 0x00336699);
        TLogFont font = TPanelPage::newPageFont();
        font.faceName = "Liberation Sans";
        font.height = -20;
        font.weight = 700;
        font.italic = 1;
        page->setDefaultFont(font);
        page->setDefaultTextColor(0x000000FF);
        page->setAddressFormat(2);
        TDocumentInfo info;
        info.author = "Author";
        info.organization = "Org";
        info.project = "Project";
        info.version = "1.2";
        // 256 characters, like the text of the third object below, have to come back without the
        // last one being cut off.
        info.comment = std::string(256, 'c');
        info.legalCopyright = "(c)";
        info.legalTrademark = "TM";
        info.displayFlags = 0x29;
        page->setDocumentInfo(info);
        page->setProperties({true, 600});
        page->setReservedWords({1, 2, 3, 4}, 0x1234);
        page->setTitle("page title");
        page->protect("s3cret");
        for (int ch = 0; ch < TPanelPage::channelCount; ++ch) {
            TCommParams& p = page->commParams(ch);
            p.connectionType = 2;
            p.ipAddress = "127.0.0." + std::to_string(ch + 1);
            p.portNumber = static_cast<std::uint16_t>(502 + ch);
            p.macAddress = "00:11:22:33:44:5" + std::to_string(ch);
            p.useSpp = ch % 2;
            p.keepConnection = true;
            p.protocol = 6;
            p.deviceId = static_cast<std::uint16_t>(ch);
            p.s7DefaultDatablock = 10;
            p.lifeBitEnabled = true;
            p.lifeBitAddress = "M0.0";
            p.use32BitRegisters = true;
            p.wordSwap = ch % 2 == 0;
            p.pollInterval = 250;
            p.s7Rack = 1;
            p.s7Slot = 3;
            p.specifiedMask = 0x3FF1F;
        }
        // The objects belong to the page, which deletes them. Their order matters: tests index
        // objects() by creation order, so alpha is 0, the nameless one 1 and gamma 2.
        auto* a = new TTestKind(page, "alpha", 10, 20, 100, 40);
        a->number = 7;
        a->text = "first";
        a->setNumericId(12);
        a->setChannel(5);
        a->setKindByte(0xAB);
        // The script is more than text to be kept: after loading, deviceIdOverride() is expected
        // to give the 12 found in it.
        a->setScript("$deviceID=\"12\";");
        auto* b = new TTestKind(page, "", 50, 30, 60, 60);
        // Hidden and without a numeric id, which has to read back as -1, so that the absent values
        // are covered beside the set ones.
        b->setVisibleFlag(false);
        auto* c = new TTestKind(page, "gamma", 0, 0, 1, 1);
        c->text = std::string(256, 't');
        (void)c;
        return page;
    }

    // The TPanelFile lives just for this call. A successful save leaves it open, and its end
    // releases the page file for other holders.
    static bool saveTo(TPanelPage& page, const fs::path& p)
    {
        TPanelFile file;
        return file.save(page, p.string());
    }

    // Returns null when the load is refused; otherwise the page is a child of the owner and the
    // caller takes it into a unique_ptr. The file object is passed in because it stays open on the
    // page it has loaded, and callers check its state.
    TPanelPage* load(const fs::path& p, TPanelFile& file)
    {
        return file.load(p.string(), owner.get());
    }

    // Loads and expects a refusal with exactly this text.
    void expectRefused(const fs::path& p, const QString& text, const std::string& what = {})
    {
        // A fresh recorder for this one load, so that the count of one below cannot include
        // messages from earlier calls.
        TScriptedInteraction ui;
        TPanelFile file;
        EXPECT_EQ(load(p, file), nullptr) << what;
        // A failed ASSERT leaves this helper but not the calling test; here it keeps the next
        // lines from indexing an empty list.
        ASSERT_EQ(ui.messages().size(), 1u) << what;
        EXPECT_EQ(ui.messages()[0].text, text) << what;
        EXPECT_EQ(ui.messages()[0].caption, QStringLiteral("HMI Korvo Studio"));
        EXPECT_EQ(ui.messages()[0].style, unsigned(MB_OK | MB_ICONSTOP));
        // A refused load must leave the file object as if nothing had been opened: no open file
        // and no name.
        EXPECT_FALSE(file.isOpen());
        EXPECT_TRUE(file.fileName().empty());
    }

    // Returns the bytes of a freshly saved full page. Callers change their copy and write it under
    // another name, so one test can damage the same good page in many ways.
    Bytes savedFullPage()
    {
        TScriptedInteraction ui;
        TPanelFile file;
        std::unique_ptr<TPanelPage> page(fullPage());
        const fs::path p = dir / "full.vtn";
        EXPECT_TRUE(file.save(*page, p.string()));
        return readAll(p);
    }

    fs::path dir;
    std::unique_ptr<QWidget> owner;
};

TEST_F(PanelFile, RoundTripWithEveryItem)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(fullPage());
    page->setModified(true);
    const fs::path p = dir / "page.vtn";
    TPanelFile file;
    ASSERT_TRUE(file.save(*page, p.string()));
    // Saving has side effects on the page itself: it clears the modified flag and enters the file
    // name and time stamp in the document info. The comparison of documentInfo() further down
    // works because the page in memory already carries what was written.
    EXPECT_FALSE(page->isModified());
    EXPECT_TRUE(file.isOpen());
    EXPECT_EQ(page->documentInfo().originalFileName, "page.vtn");
    EXPECT_TRUE(page->documentInfo().timeStampValid);

    // The first TPanelFile still has the page open here. Holding a file keeps another one from
    // saving onto it, but loading has to work.
    TPanelFile second;
    std::unique_ptr<TPanelPage> back(load(p, second));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_FALSE(back->isModified());
    EXPECT_EQ(back->fileName(), p.string());
    EXPECT_EQ(back->pageWidth(), 480);
    EXPECT_EQ(back->pageHeight(), 272);
    EXPECT_TRUE(back->backgroundColorEnabled());
    EXPECT_EQ(back->backgroundColor(), 0x00336699u);
    EXPECT_EQ(back->backgroundImage(), "back.png");
    EXPECT_EQ(back->defaultFont(), page->defaultFont());
    EXPECT_EQ(back->defaultTextColor(), 0x000000FFu);
    EXPECT_EQ(back->addressFormat(), 2);
    EXPECT_EQ(back->documentInfo(), page->documentInfo());
    EXPECT_EQ(back->properties(), page->properties());
    EXPECT_EQ(back->reservedWords(), page->reservedWords());
    EXPECT_EQ(back->reservedWord16(), 0x1234);
    EXPECT_EQ(back->title(), "page title");
    EXPECT_TRUE(back->isProtected());
    EXPECT_EQ(back->password(), "s3cret");
    for (int ch = 0; ch < TPanelPage::channelCount; ++ch)
        EXPECT_EQ(back->commParams(ch), page->commParams(ch)) << "channel " << ch;

    ASSERT_EQ(back->objects().size(), 3u);
    auto* a = dynamic_cast<TTestKind*>(back->objects()[0]);
    auto* b = dynamic_cast<TTestKind*>(back->objects()[1]);
    auto* c = dynamic_cast<TTestKind*>(back->objects()[2]);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->name(), "alpha");
    EXPECT_EQ(a->pageRect(), QRect(10, 20, 100, 40));
    EXPECT_EQ(a->number, 7);
    EXPECT_EQ(a->text, "first");
    EXPECT_EQ(a->ownFlags, 0x5Au);
    EXPECT_EQ(a->numericId(), 12);
    EXPECT_EQ(a->channel(), 5);
    EXPECT_EQ(a->kindByte(), 0xAB);
    // Comes from the $deviceID line in the script, not from the numeric id, which happens to be 12
    // as well.
    EXPECT_EQ(a->deviceIdOverride(), 12);
    EXPECT_EQ(b->name(), "");
    EXPECT_EQ(b->numericId(), -1);
    EXPECT_FALSE(b->isVisibleFlag());
    EXPECT_EQ(c->text, std::string(256, 't'));
}

TEST_F(PanelFile, WriterSetsTheFlagsAndTheTopByte)
{
    const Bytes b = savedFullPage();
    ASSERT_GT(b.size(), 8u);
    // Numbers are stored low byte first. The magic takes bytes 0 and 1, the version bytes 2 and 3,
    // and the 32-bit flags bytes 4 to 7.
    EXPECT_EQ(b[0] | (b[1] << 8), 0x1156);
    EXPECT_EQ(b[2] | (b[3] << 8), 0x060D);
    // All eight flags of the low byte are set, giving 0xFF, and the top byte holds the address
    // format. With format 2 the flags read 0x020000FF, the value the dump test passes in.
    EXPECT_EQ(b[4], 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x40 | 0x80);
    EXPECT_EQ(b[5], 0);
    EXPECT_EQ(b[6], 0);
    EXPECT_EQ(b[7], 2) << "address format";
}

TEST_F(PanelFile, EmptyPageWritesNoChildren)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(newPage());
    TPanelStream s;
    // The page record starts at the flags. The magic and version belong to the file around it, so
    // offsets here are 4 less than in a saved file.
    TPanelFile::writePageRecord(s, *page);
    // flags, check block, then the window head: status, flags, creation order, child count.
    const std::size_t head = 4 + 14 * 2 + 4;
    // The head starts at 4 + 28 + 4 = 36. Status (2 bytes), flags (1) and creation order (2) come
    // before the child count, which therefore lies at 41 and 42; the stream has to be longer than
    // 43 bytes for the checks to be within range.
    ASSERT_GT(s.bytes().size(), head + 7);
    EXPECT_EQ(s.bytes()[head + 5] | (s.bytes()[head + 6] << 8), 0);
    std::unique_ptr<TPanelPage> back(newPage());
    TPanelStream r(s.bytes());
    ASSERT_TRUE(TPanelFile::readPageRecord(r, *back));
    EXPECT_TRUE(back->objects().empty());
    EXPECT_FALSE(back->isProtected());
}

// The oldest layout: none of the optional records announced by 0x20, 0x40, 0x10, 0x08, 0x80.
TEST_F(PanelFile, OldestLayoutLoadsWithDefaults)
{
    // Written by hand because the writer produces the current layout. The order and width of these
    // calls are the layout itself: one call moved or left out puts the fields after it out of
    // step.
    TPanelStream s;
    s.writeU16(0x1156);
    s.writeU16(0x0500);
    // Just 0x01 and 0x04 are set in the low byte, and the top byte carries address format 4, so
    // the value is 0x04000005.
    s.writeU32(0x01 | 0x04 | (4u << 24));
    TWindowRecord window;
    window.width = 240;
    window.height = 128;
    // Announces one child, so exactly one entry has to follow before the window tail.
    s.writeWindowHead(window, 1);
    TTestKind::registerKinds();
    {
        // The object needs a page as its parent, though that page is not written. It lives on the
        // stack and is declared after the page, so it is destroyed first; in the other order the
        // page would try to delete it.
        std::unique_ptr<TPanelPage> scratch(newPage());
        TTestKind object(scratch.get(), "old", 1, 2, 3, 4);
        TKindRegistry::instance().writeEntry(s, &object);
    }
    s.writeWindowTail(window);
    s.writeLogFont(TPanelPage::newPageFont());
    s.writeColour(0);
    for (int i = 0; i < 4; ++i)
        s.writeU32(0);
    s.writeU16(0xFFFF);
    s.writeFixedText("", 256);
    // Channel 0 is the one channel in this layout. Channels 1 to 7 have to come back with the
    // values of setDefaults(), which the loop at the end checks.
    TCommParams ch0;
    ch0.setDefaults();
    ch0.protocol = 8;
    TPanelFile::writeCommParams(s, ch0);
    ASSERT_TRUE(s.good());
    writeAll(dir / "old.vtn", s.bytes());

    TScriptedInteraction ui;
    TPanelFile file;
    std::unique_ptr<TPanelPage> page(load(dir / "old.vtn", file));
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(ui.messages().empty());
    EXPECT_EQ(page->pageWidth(), 240);
    EXPECT_EQ(page->addressFormat(), 4);
    // From here on the expectations cover records the file does not contain, so the values are
    // those a loaded page falls back to.
    EXPECT_FALSE(page->documentInfo().timeStampValid);
    EXPECT_TRUE(page->documentInfo().author.empty());
    EXPECT_EQ(page->documentInfo().displayFlags, 1u);
    EXPECT_FALSE(page->backgroundColorEnabled());
    EXPECT_EQ(page->backgroundColor(), 0xFFFFFFu);
    EXPECT_FALSE(page->properties().returnToStart);
    EXPECT_EQ(page->properties().inactivityTime, 0u);
    EXPECT_EQ(page->commParams(0).protocol, 8);
    TCommParams defaults;
    defaults.setDefaults();
    for (int ch = 1; ch < TPanelPage::channelCount; ++ch)
        EXPECT_EQ(page->commParams(ch), defaults);
    ASSERT_EQ(page->objects().size(), 1u);
    EXPECT_EQ(page->objects()[0]->name(), "old");
    EXPECT_FALSE(page->isModified());
}

TEST_F(PanelFile, MagicAndVersionChecks)
{
    Bytes b = savedFullPage();
    // Changes the low byte of the version from 0x0D to 0x0E, one above the highest version
    // accepted.
    b[2] = 0x0E;  // 0x060E
    writeAll(dir / "newer.vtn", b);
    expectRefused(dir / "newer.vtn",
                  QStringLiteral("File not compatible with this version\nFile version = 0x060E\nMax version = 0x060D"));

    // The version in these bytes is still the one that is too new. Getting the corrupt text all
    // the same shows that the magic is checked before the version.
    b[0] = 0x57;
    writeAll(dir / "magic.vtn", b);
    expectRefused(dir / "magic.vtn", corrupt);
    expectRefused(dir / "missing.vtn", corrupt, "a missing file");

    // Takes unaltered bytes again, to show that the limit is inclusive: the maximum version is
    // itself accepted.
    b = savedFullPage();
    writeAll(dir / "current.vtn", b);
    TScriptedInteraction ui;
    TPanelFile file;
    std::unique_ptr<TPanelPage> page(load(dir / "current.vtn", file));
    EXPECT_NE(page, nullptr) << "0x060D itself loads";
}

TEST_F(PanelFile, ChangingTheProtectedByteBreaksTheCheck)
{
    Bytes b = savedFullPage();
    const std::size_t image = find(b, "back.png");
    ASSERT_NE(image, std::string::npos);
    // The image name occupies a field of 256 bytes however short it is, and 4 more bytes lie
    // between it and the protection flag. The ASSERT below confirms the flag is where the sum says
    // before it is changed.
    const std::size_t protectedByte = image + 256 + 4;
    ASSERT_EQ(b[protectedByte], 1);
    // Clearing the flag alone has to make the load fail as broken; it must not yield a page
    // without protection.
    b[protectedByte] = 0;
    writeAll(dir / "flipped.vtn", b);
    expectRefused(dir / "flipped.vtn", broken);
}

TEST_F(PanelFile, RefusedRecordsInsideThePage)
{
    const Bytes good = savedFullPage();
    const std::size_t image = find(good, "back.png");
    // Continues from the protection flag of the test above: one byte for the flag and two more
    // lead to the first factor.
    const std::size_t firstFactor = image + 256 + 4 + 1 + 2;
    // Magic and version (4), flags (4), check block (28 + 4), then status, flags, creation order
    // and child count (2 + 1 + 2 + 2) put the first child's tag at offset 47. The ASSERT proves
    // the sum by finding the tag of TTestKind there, and so vouches for the child count two bytes
    // earlier.
    const std::size_t firstTag = 4 + 4 + 14 * 2 + 4 + 2 + 1 + 2 + 2;
    ASSERT_EQ(good[firstTag] | (good[firstTag + 1] << 8), TTestKind::tag);
    const std::size_t childCount = firstTag - 2;

    // One 16-bit value to plant at an offset of an otherwise good page.
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint16_t value;
    };
    // The factor index sits above the lowest four bits, so index 54 is stored as 54 << 4 = 864.
    // The count 0x7FFF promises 32767 children where three follow, and 0x8000 is -32768 when read
    // as a signed 16-bit number.
    for (const Case c : {Case{"factor index 54", firstFactor, 54 << 4},
                         Case{"unregistered tag", firstTag, 999},
                         Case{"huge child count", childCount, 0x7FFF},
                         Case{"negative child count", childCount, 0x8000}}) {
        Bytes b = good;
        // Low byte first, as in the file: 999 is 0x03E7 and goes in as E7 03.
        b[c.offset] = static_cast<std::uint8_t>(c.value);
        b[c.offset + 1] = static_cast<std::uint8_t>(c.value >> 8);
        writeAll(dir / "bad.vtn", b);
        expectRefused(dir / "bad.vtn", broken, c.what);
    }
}

// A wrong magic would leave every later field read out of step (a colour or a time of nonsense).
TEST_F(PanelFile, BadChannelMagicBreaksThePage)
{
    const Bytes good = savedFullPage();
    const std::string magic = "COCO";
    const auto first = std::search(good.begin(), good.end(), magic.begin(), magic.end());
    const auto last = std::find_end(good.begin(), good.end(), magic.begin(), magic.end());
    // Both searches return the end if the text is missing, and the same place if it occurs once.
    // Being different therefore proves that there are at least two channel records to damage.
    ASSERT_NE(first, last);
    for (const auto at : {first - good.begin(), last - good.begin()}) {
        Bytes b = good;
        b[static_cast<std::size_t>(at)] = 'X';
        writeAll(dir / "channel.vtn", b);
        expectRefused(dir / "channel.vtn", broken, "magic at " + std::to_string(at));
    }
}

TEST_F(PanelFile, EveryTruncationIsRefused)
{
    const Bytes b = savedFullPage();
    // Tries all lengths from nothing up to one byte short of the full file, so even the last byte
    // cannot be missing unnoticed.
    for (std::size_t n = 0; n < b.size(); ++n) {
        writeAll(dir / "cut.vtn", Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)));
        TScriptedInteraction ui;
        TPanelFile file;
        std::unique_ptr<TPanelPage> page(load(dir / "cut.vtn", file));
        ASSERT_EQ(page, nullptr) << "cut at " << n;
        ASSERT_EQ(ui.messages().size(), 1u) << "cut at " << n;
        // With 0 or 1 bytes the magic cannot be read and the file is corrupt. From 2 bytes on the
        // magic is right, and whatever is missing after it makes the file broken.
        ASSERT_EQ(ui.messages()[0].text, n < 2 ? corrupt : broken) << "cut at " << n;
    }
}

TEST_F(PanelFile, DamagedBytesNeverCrash)
{
    const Bytes good = savedFullPage();
    // The fixed seed gives the same damage in each run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 400; ++round) {
        Bytes b = good;
        // One round in four replaces everything after byte 3 with noise, at a length of 4 to 603
        // bytes. The others overwrite 1 to 5 places of a good page. The first four bytes stay
        // untouched in both, since a wrong magic or version would end the load before the damaged
        // part is read.
        if (round % 4 == 0) {
            b.resize(4 + random() % 600);
            for (std::size_t i = 4; i < b.size(); ++i)
                b[i] = static_cast<std::uint8_t>(random());
        } else {
            for (int k = 0; k < 1 + round % 5; ++k)
                b[4 + random() % (b.size() - 4)] = static_cast<std::uint8_t>(random());
        }
        writeAll(dir / "noise.vtn", b);
        TScriptedInteraction ui;
        TPanelFile file;
        std::unique_ptr<TPanelPage> page(load(dir / "noise.vtn", file));
        // Some damage hits bytes whose value does not matter, such as a colour, so a page may well
        // load. A refusal, however, has to come with exactly one message.
        if (!page) {
            ASSERT_EQ(ui.messages().size(), 1u);
        }
    }
}

TEST_F(PanelFile, VideoObjectKeepsItsFileName)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(newPage());
    auto* video = new TVideoWindow(page.get(), "clip", 3, 4, 160, 120);
    // 300 characters are more than the record holds; 256 of them are expected back after loading.
    video->setVideoFile(std::string(300, 'v'));
    TPanelStream s;
    // The 37 bytes in brackets are the window record, in which the 6 is the name "clip" with its
    // two-byte length. In all that makes 2 + 4 + 37 + 2 + 1 + 1 + 257 = 304 bytes.
    TKindRegistry::instance().writeEntry(s, video);
    // tag, common record (flags, window record, script, visible, locked), 257 bytes of name.
    EXPECT_EQ(s.bytes().size(), 2u + 4 + (2 + 1 + 2 + 2 + 6 + 4 + 4 + 8 + 4 + 2 + 2) + 2 + 1 + 1 + 257);
    ASSERT_TRUE(saveTo(*page, dir / "video.vtn"));
    TPanelFile file;
    std::unique_ptr<TPanelPage> back(load(dir / "video.vtn", file));
    ASSERT_NE(back, nullptr);
    auto* read = dynamic_cast<TVideoWindow*>(back->objects().at(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->videoFile(), std::string(256, 'v'));
    EXPECT_EQ(read->pageRect(), QRect(3, 4, 160, 120));
    EXPECT_EQ(read->name(), "clip");
}

TEST_F(PanelFile, LargePageIsReadAcrossPieces)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(newPage());
    // The texts alone come to 1000 * 256 = 256000 bytes, which is beyond the 196608 asked for
    // below, so the file spans more than three blocks of 64 KiB. The letter changes with the
    // index, so data from the wrong place would show.
    for (int i = 0; i < 1000; ++i)
        (new TTestKind(page.get(), "o" + std::to_string(i), i, i, 5, 5))->text = std::string(256, char('a' + i % 26));
    TPanelFile file;
    ASSERT_TRUE(file.save(*page, (dir / "large.vtn").string()));
    ASSERT_GT(fs::file_size(dir / "large.vtn"), 3 * 65536u);
    TPanelFile second;
    std::unique_ptr<TPanelPage> back(load(dir / "large.vtn", second));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->objects().size(), 1000u);
    // The last object shows that nothing slipped on the way: 999 % 26 is 11, so its text consists
    // of the letter l.
    EXPECT_EQ(static_cast<TTestKind*>(back->objects()[999])->text, std::string(256, char('a' + 999 % 26)));
}

TEST_F(PanelFile, StackingOrderReturnsAfterLoading)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(newPage());
    auto* a = new TTestKind(page.get(), "a", 0, 0, 50, 50);
    new TTestKind(page.get(), "b", 10, 10, 50, 50);
    new TTestKind(page.get(), "c", 20, 20, 50, 50);
    // raise() changes the stacking order but not objects(), which stays in creation order. The
    // file has to carry both.
    a->raise();
    ASSERT_EQ(page->stackingOrder().front(), a);
    TPanelFile file;
    ASSERT_TRUE(file.save(*page, (dir / "z.vtn").string()));

    TPanelFile second;
    std::unique_ptr<TPanelPage> back(load(dir / "z.vtn", second));
    ASSERT_NE(back, nullptr);
    std::vector<std::string> list, stack;
    for (TPanelObject* o : back->objects())
        list.push_back(o->name());
    for (TPanelObject* o : back->stackingOrder())
        stack.push_back(o->name());
    EXPECT_EQ(list, (std::vector<std::string>{"a", "b", "c"}));
    // stackingOrder() runs from the top down: a was raised, and c was created after b and so lies
    // above it.
    EXPECT_EQ(stack, (std::vector<std::string>{"a", "c", "b"}));
    // At this point a and b overlap, while c begins at 20, so the answer depends on the order of
    // those two alone.
    EXPECT_EQ(back->childAt(15, 15), back->objects()[0]) << "a is drawn above b";
}

// Loading moves only the objects out of place; every arrangement must come back whole, with the
// scroll bars above every object.
TEST_F(PanelFile, EveryStackingOrderReturns)
{
    TScriptedInteraction ui;
    std::mt19937 random(7);
    // From no change at all to twenty random moves. The last two capture the generator by
    // reference, so they continue one sequence instead of repeating it; the fixed indices need at
    // least five objects.
    const std::vector<std::function<void(std::vector<TPanelObject*>&)>> arrangements = {
        [](auto&) {},
        [](auto& o) { o.front()->raise(); },
        [](auto& o) { o.back()->lower(); },
        [](auto& o) { for (TPanelObject* x : o) x->lower(); },
        [](auto& o) { o[2]->raise(); o[4]->lower(); o[1]->raise(); },
        [&](auto& o) { for (int i = 0; i < 20; ++i) o[random() % o.size()]->raise(); },
        [&](auto& o) { for (int i = 0; i < 20; ++i) o[random() % o.size()]->lower(); },
    };
    for (std::size_t k = 0; k < arrangements.size(); ++k) {
        std::unique_ptr<TPanelPage> page(newPage());
        std::vector<TPanelObject*> objects;
        for (int i = 0; i < 7; ++i)
            objects.push_back(new TTestKind(page.get(), std::string(1, char('a' + i)), i, i, 50, 50));
        arrangements[k](objects);
        std::vector<std::string> saved, loaded;
        // Taken before the save, as the order to be matched by the loaded page.
        for (TPanelObject* o : page->stackingOrder())
            saved.push_back(o->name());
        TPanelFile file;
        ASSERT_TRUE(file.save(*page, (dir / "s.vtn").string()));
        TPanelFile second;
        std::unique_ptr<TPanelPage> back(load(dir / "s.vtn", second));
        ASSERT_NE(back, nullptr);
        for (TPanelObject* o : back->stackingOrder())
            loaded.push_back(o->name());
        EXPECT_EQ(loaded, saved) << "arrangement " << k;
        // Qt keeps child widgets in stacking order with the topmost last, so scroll bars above all
        // objects are the last two children.
        const QObjectList& children = back->children();
        ASSERT_GE(children.size(), 2);
        EXPECT_TRUE(qobject_cast<QScrollBar*>(children[children.size() - 1]) &&
                    qobject_cast<QScrollBar*>(children[children.size() - 2]))
            << "arrangement " << k;
    }
}

// Objects never numbered (a file from elsewhere) lie below the numbered ones, each below the
// one before it in the list.
TEST_F(PanelFile, UnnumberedObjectsLieBelowInListOrder)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(newPage());
    for (const char* name : {"objA", "objB", "objC", "objD"})
        new TTestKind(page.get(), name, 0, 0, 50, 50);
    TPanelFile file;
    ASSERT_TRUE(file.save(*page, (dir / "u.vtn").string()));
    // Gives up the page file first, because its bytes are rewritten in place and the same
    // TPanelFile then loads it.
    file.close();
    Bytes b = readAll(dir / "u.vtn");
    // objB keeps its number, the other three lose theirs. The distinctive names let the byte
    // search land on the titles.
    for (const char* name : {"objA", "objC", "objD"}) {
        const std::size_t title = find(b, name);
        ASSERT_NE(title, std::string::npos);
        // Before the title come its length at -2, the child count at -4 and the creation order at
        // -6, two bytes each. Zero stands for an object that was not numbered.
        b[title - 6] = b[title - 5] = 0;  // creation order, before child count and title length
    }
    writeAll(dir / "u.vtn", b);
    std::unique_ptr<TPanelPage> back(load(dir / "u.vtn", file));
    ASSERT_NE(back, nullptr);
    std::vector<std::string> stack;
    for (TPanelObject* o : back->stackingOrder())
        stack.push_back(o->name());
    EXPECT_EQ(stack, (std::vector<std::string>{"objB", "objA", "objC", "objD"}));
}

TEST_F(PanelFile, LockedObjectsQuestion)
{
    // The file is saved anew for both answers, in a scope whose recorder is gone before the one
    // with the scripted answer is set up.
    for (const int answer : {IDYES, IDNO}) {
        {
            TScriptedInteraction ui;
            std::unique_ptr<TPanelPage> page(newPage());
            (new TTestKind(page.get(), "locked", 0, 0, 5, 5))->setLocked(true);
            TPanelFile file;
            ASSERT_TRUE(file.save(*page, (dir / "locked.vtn").string()));
        }
        TScriptedInteraction ui;
        // The answer has to be in place before the load, which asks the question on the way.
        ui.answer(answer);
        TPanelFile file;
        std::unique_ptr<TPanelPage> page(load(dir / "locked.vtn", file));
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(ui.messages().size(), 1u);
        EXPECT_EQ(ui.messages()[0].text,
                  QStringLiteral("The panel contains locked objects. Do you want to unlock them now?"));
        EXPECT_EQ(ui.messages()[0].style, unsigned(MB_YESNO | MB_ICONEXCLAMATION));
        // Either answer lets the page load. Yes unlocks the objects, no leaves them locked.
        EXPECT_EQ(page->objects()[0]->isLocked(), answer == IDNO);
    }
}

TEST_F(PanelFile, BackupOnSave)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(fullPage());
    const fs::path p = dir / "b.vtn";
    const fs::path backup = dir / "b.~vtn";
    EXPECT_EQ(TPanelFile::backupName(p.string()), backup.string());

    TPanelFile file;
    ASSERT_TRUE(file.save(*page, p.string())) << "neither file nor backup exists yet";
    EXPECT_FALSE(fs::exists(backup));
    const Bytes first = readAll(p);

    // The title changes between saves so that successive files differ; otherwise the comparisons
    // could not tell which of them became the backup.
    page->setTitle("second");
    ASSERT_TRUE(file.save(*page, p.string())) << "no backup exists yet";
    EXPECT_EQ(readAll(backup), first);
    const Bytes second = readAll(p);

    page->setTitle("third");
    ASSERT_TRUE(file.save(*page, p.string())) << "a backup exists";
    // The backup is one generation deep: the third save replaces the first page's bytes with the
    // second's.
    EXPECT_EQ(readAll(backup), second);
    EXPECT_TRUE(ui.messages().empty());
}

TEST_F(PanelFile, AFileHeldOpenByAnotherStudioIsNotReplaced)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(fullPage());
    const fs::path p = dir / "held.vtn";
    TPanelFile holder;
    ASSERT_TRUE(holder.save(*page, p.string()));
    // The second save makes the backup that the refused one must not delete. It also shows that
    // the holder itself may go on saving onto its file.
    ASSERT_TRUE(holder.save(*page, p.string()));
    const Bytes before = readAll(p);
    const Bytes backup = readAll(dir / "held.~vtn");

    page->setModified(true);
    // A second TPanelFile plays the other studio. Its save fails with EWOULDBLOCK while the holder
    // is open, reported with the message for the backup step.
    TPanelFile other;
    EXPECT_FALSE(other.save(*page, p.string()));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text,
              QString::asprintf("Error code = %d when creating backup file.", EWOULDBLOCK));
    EXPECT_EQ(ui.messages()[0].caption, QStringLiteral("File access error"));
    EXPECT_EQ(readAll(p), before);
    EXPECT_EQ(readAll(dir / "held.~vtn"), backup) << "a refused save deletes nothing";
    EXPECT_TRUE(page->isModified());
}

// Root ignores folder permissions, so as root the folder is replaced by a regular file of that
// name: creating anything below it fails for every user.
TEST_F(PanelFile, SaveIntoAnUnwritableFolderLosesNothing)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(fullPage());
    const fs::path folder = dir / "readonly";
    fs::create_directories(folder);
    const fs::path p = folder / "page.vtn";
    Bytes before;
    std::string expected;
    // An ordinary user first gets a page into the folder and then loses write permission on it.
    // Read and search permission remain, so the page can still be compared afterwards, and
    // creating a file there fails with EACCES.
    if (::geteuid() != 0) {
        TPanelFile first;
        ASSERT_TRUE(first.save(*page, p.string()));
        first.close();
        before = readAll(p);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        expected = QString::asprintf("Error code = %d when creating *.vtn-file.", EACCES).toStdString();
    } else {
        // As root the path continues below a regular file, which fails with ENOTDIR. What must
        // survive is then that file's one byte.
        fs::remove(folder);
        writeAll(folder, {'x'});
        before = readAll(folder);
        expected = QString::asprintf("Error code = %d when creating *.vtn-file.", ENOTDIR).toStdString();
    }
    ui.clear();
    page->setModified(true);
    // A successful save enters a name and time stamp in the document info; a failed one must not
    // leave them behind, so the earlier state is kept for comparison.
    const TDocumentInfo info = page->documentInfo();
    TPanelFile file;
    EXPECT_FALSE(file.save(*page, p.string()));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text.toStdString(), expected);
    EXPECT_EQ(ui.messages()[0].style, unsigned(MB_OK | MB_ICONSTOP));
    EXPECT_TRUE(page->isModified());
    EXPECT_EQ(page->documentInfo(), info);
    EXPECT_EQ(readAll(::geteuid() != 0 ? p : folder), before);
    // Restores access to the subfolder, which TearDown does not do but needs in order to delete
    // what is inside.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
}

// A write that fails half way (here: the file size limit, which binds root too) must not leave
// a broken page file that the next save would turn into the backup.
TEST_F(PanelFile, FailedWriteRestoresThePreviousFile)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(fullPage());
    const fs::path p = dir / "big.vtn";
    TPanelFile file;
    ASSERT_TRUE(file.save(*page, p.string()));
    const Bytes before = readAll(p);
    page->setModified(true);

    // Crossing the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored the write returns EFBIG instead, and the save can report it.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Lowers the soft limit and leaves the hard one alone, so the old value can be set again
    // without privileges. 100 bytes are far less than a full page needs.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = file.save(*page, p.string());
    // The limit applies to the whole process, so it is lifted before the checks, which may write
    // to files themselves.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QString::asprintf("Error code = %d when writing *.vtn-file.", EFBIG));
    EXPECT_EQ(readAll(p), before);
    EXPECT_TRUE(page->isModified());
}

// A save that fails at any step leaves the previous page complete under its name, the page
// modified, no temporary file behind and the file still kept open; and at every step a
// complete page (old or new) exists under the name or the backup's.
TEST_F(PanelFile, SaveFailingAtEachStepLosesNothing)
{
    using Step = TPanelFile::SaveStep;
    // backupKept tells whether the old backup is still there after the failure.
    struct Case {
        Step step;
        const char* message;
        bool backupKept;
    };
    // Listed in the order a save goes through them. Up to a failed deletion the old backup
    // survives; in the last two rows it has already been deleted when the failure comes.
    const Case cases[] = {
        {Step::createTemporary, "Error code = %d when creating *.vtn-file.", true},
        {Step::writeTemporary, "Error code = %d when writing *.vtn-file.", true},
        {Step::deleteBackup, "Error code = %d when deleting old backup file.", true},
        {Step::renameToBackup, "Error code = %d when creating backup file.", false},
        {Step::renameIntoPlace, "Error code = %d when creating *.vtn-file.", false},
    };
    const fs::path p = dir / "steps.vtn";
    const fs::path backup = dir / "steps.~vtn";
    for (const Case& c : cases) {
        const std::string what = "step " + std::to_string(static_cast<int>(c.step));
        TScriptedInteraction ui;
        std::unique_ptr<TPanelPage> page(fullPage());
        TPanelFile file;
        // Two saves build the starting point: a page and a backup with different contents. The
        // change to "newer" is then the one that fails to be stored.
        ASSERT_TRUE(file.save(*page, p.string()));
        page->setTitle("older");
        ASSERT_TRUE(file.save(*page, p.string()));
        const Bytes before = readAll(p);
        const Bytes oldBackup = readAll(backup);
        page->setTitle("newer");
        page->setModified(true);

        bool alwaysWhole = true;
        // The hook is called with the step at hand; a nonzero result makes that step fail with
        // this error number, and 0 lets it go on. It also looks at the disk each time: the old
        // page must be complete under its own name or the backup's.
        TPanelFile::setFaultHook([&](Step step) {
            const bool whole = readAll(p) == before || (fs::exists(backup) && readAll(backup) == before);
            alwaysWhole = alwaysWhole && whole;
            return step == c.step ? ENOSPC : 0;
        });
        const bool saved = file.save(*page, p.string());
        // The hook is static and refers to locals of this round, so it has to be removed before
        // they go, and before any check can leave the test.
        TPanelFile::setFaultHook({});

        EXPECT_FALSE(saved) << what;
        EXPECT_TRUE(alwaysWhole) << what;
        ASSERT_EQ(ui.messages().size(), 1u) << what;
        EXPECT_EQ(ui.messages()[0].text, QString::asprintf(c.message, ENOSPC)) << what;
        EXPECT_EQ(ui.messages()[0].caption, QStringLiteral("File access error"));
        // For renameIntoPlace this means more than leaving things alone: the old page may already
        // have been moved to the backup name and must be back under its own.
        EXPECT_EQ(readAll(p), before) << what;
        if (c.backupKept) {
            EXPECT_EQ(readAll(backup), oldBackup) << what;
        }
        EXPECT_TRUE(page->isModified()) << what;
        EXPECT_TRUE(file.isOpen()) << what;
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
            ++entries;
        // Two entries are the page and its backup, one is the page alone. A forgotten temporary
        // file would add to that.
        EXPECT_EQ(entries, c.backupKept ? 2u : 1u) << what << ": a temporary file was left";
        // Lets each round start without a backup. Where the case has left none, remove() just
        // returns false.
        fs::remove(backup);
    }
}

// The save that succeeds goes through the same steps: the new page appears only complete.
TEST_F(PanelFile, SavePutsACompleteFileInPlace)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(fullPage());
    const fs::path p = dir / "whole.vtn";
    TPanelFile file;
    ASSERT_TRUE(file.save(*page, p.string()));
    const Bytes before = readAll(p);
    // Group read access is added so that the mode can be recognised later. The save puts a new
    // file in place, which has to take over the permissions of the one it replaces.
    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    page->setTitle("next");
    bool alwaysWhole = true;
    // Returning 0 throughout lets the save succeed; the hook merely watches that the old page is
    // complete under one of the two names at each step.
    TPanelFile::setFaultHook([&](TPanelFile::SaveStep) {
        alwaysWhole = alwaysWhole && (readAll(p) == before || readAll(dir / "whole.~vtn") == before);
        return 0;
    });
    ASSERT_TRUE(file.save(*page, p.string()));
    TPanelFile::setFaultHook({});
    EXPECT_TRUE(alwaysWhole);
    EXPECT_EQ(readAll(dir / "whole.~vtn"), before);
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    file.close();
    TPanelFile again;
    std::unique_ptr<TPanelPage> loaded(load(p, again));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->title(), "next");
}

TEST_F(PanelFile, OnlyARegularFileIsSavedOnto)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(fullPage());
    fs::create_directories(dir / "folder.vtn");
    ASSERT_EQ(::mkfifo((dir / "fifo.vtn").c_str(), 0600), 0);
    const fs::path outside = dir / "elsewhere";
    fs::create_directories(outside);
    writeAll(outside / "real.vtn", {'o', 'l', 'd'});
    // This link holds the full path of a page in another folder. Saving onto it has to be refused,
    // leaving both the link and that page as they were.
    fs::create_symlink(outside / "real.vtn", dir / "link.vtn");
    for (const char* name : {"folder.vtn", "fifo.vtn", "link.vtn"}) {
        // The recorder is shared by the three rounds, so it is emptied for the count of one to
        // hold in each.
        ui.clear();
        TPanelFile file;
        EXPECT_FALSE(file.save(*page, (dir / name).string())) << name;
        ASSERT_EQ(ui.messages().size(), 1u) << name;
        EXPECT_EQ(ui.messages()[0].caption, QStringLiteral("File access error"));
        EXPECT_TRUE(ui.messages()[0].text.contains(QStringLiteral("is not a regular file"))) << name;
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.vtn"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.vtn"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.vtn"));
    EXPECT_EQ(readAll(outside / "real.vtn"), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(dir / "folder.~vtn"));

    // A link to a page beside it is saved through, and stays a link.
    writeAll(dir / "target.vtn", {'o', 'l', 'd'});
    // A bare file name as target is resolved in the folder of the link itself.
    fs::create_symlink("target.vtn", dir / "near.vtn");
    TPanelFile file;
    EXPECT_TRUE(file.save(*page, (dir / "near.vtn").string()));
    EXPECT_TRUE(fs::is_symlink(dir / "near.vtn"));
    // The backup is named after the target and not after the link, so it is the target that gets
    // replaced.
    EXPECT_EQ(readAll(dir / "target.~vtn"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(readAll(dir / "target.vtn"), readAll(dir / "near.vtn"));
}

// Opening a FIFO or a folder must answer at once instead of waiting for a writer.
TEST_F(PanelFile, NonRegularFilesAreRefusedWithoutBlocking)
{
    // Nobody opens the other end of the FIFO, so an open that waits for a writer would hang the
    // test here.
    ASSERT_EQ(::mkfifo((dir / "fifo.vtn").c_str(), 0600), 0);
    fs::create_directories(dir / "folder.vtn");
    for (const char* name : {"fifo.vtn", "folder.vtn"})
        expectRefused(dir / name, corrupt, name);
}

TEST_F(PanelFile, UnregisteredClassFailsTheSave)
{
    TScriptedInteraction ui;
    std::unique_ptr<TPanelPage> page(newPage());
    new TUnregisteredTestKind(page.get(), "stranger", 0, 0, 5, 5);
    TPanelStream s;
    TKindRegistry::instance().writeEntry(s, page->objects()[0]);
    // The registry has no tag to write for this class and reports that through the status of the
    // stream. A save then turns it into EINVAL at the writing step, and no page file appears.
    EXPECT_EQ(s.status(), TPanelStream::statusWriteFailed);

    page->setModified(true);
    TPanelFile file;
    EXPECT_FALSE(file.save(*page, (dir / "u.vtn").string()));
    ASSERT_EQ(ui.messages().size(), 1u);
    EXPECT_EQ(ui.messages()[0].text, QString::asprintf("Error code = %d when writing *.vtn-file.", EINVAL));
    EXPECT_FALSE(fs::exists(dir / "u.vtn"));
    EXPECT_TRUE(page->isModified());
}

TEST_F(PanelFile, DumpShowsEveryFieldButNeverThePassword)
{
    std::unique_ptr<TPanelPage> page(fullPage());
    // A line break, quotes and a control character, to check that the dump escapes them and keeps
    // each field on one line.
    page->objects()[1]->setScript("line\n\"quoted\"\x01");
    // Version and flags are passed in, since they belong to the file and not to the page. These
    // are the values the writer uses for the full page.
    const std::string text = TPageDump::describe(*page, 0x060D, 0x020000FF);
    for (const char* line :
         {"header: magic 0x1156 version 0x060D\n",
          "flags: 0x020000FF image protection channel0 properties background docinfo infodisplay channels1-7\n",
          "  size: 480 x 272\n", "  protected: yes\n", "  background colour: enabled 0x00336699\n",
          "  inactivity time: 600\n", "  author: \"Author\"\n", "channel 7:\n",
          "  ip address: \"127.0.0.8\"\n", "  protocol: 6 \"Modbus/TCP class 1\"\n",
          "  s7 rack/slot: 1/3\n", "objects: 3\n", "object 0: tag 901 \"other\" name \"alpha\"\n",
          "  rect: 10,20 100 x 40\n", "  id: 12\n", "  channel: 5\n", "  number: 7\n",
          "  script: \"line\\n\\\"quoted\\\"\\x01\"\n", "  visible: 0\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
}

// The tool itself: printing, refusing and resaving, through real files and a real process.
class Vtninfo : public PanelFile {
protected:
    // What one run of the tool produced; exitCode is -1 if the process did not end normally.
    struct Run {
        int exitCode;
        std::string out;
        std::string err;
    };
    // Starts the tool from the folder named by HMIKORVO_TEST_BINARY_DIR, which has to be set for
    // these tests, and waits up to a minute for it to end.
    Run run(const QStringList& args)
    {
        QProcess p;
        // Keeps Qt's note about a missing runtime folder out of the tool's error output.
        const fs::path runtime = dir / "runtime";
        fs::create_directories(runtime);
        // The runtime folder has to be accessible to its owner alone, or Qt would complain about
        // its permissions instead.
        fs::permissions(runtime, fs::perms::owner_all);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), q(runtime));
        p.setProcessEnvironment(env);
        p.start(QString::fromLocal8Bit(std::getenv("HMIKORVO_TEST_BINARY_DIR")) +
                    QStringLiteral("/tools/vtninfo/vtninfo"),
                args);
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << p.errorString().toStdString();
        // After a crash the exit code means nothing, so -1 is returned, which matches none of the
        // codes 0, 1 and 2 expected by the tests.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
    }
    static QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

    // Saves a protected page with one locked text object, so that a run of the tool meets both the
    // password and the unlock question.
    fs::path textPage()
    {
        TScriptedInteraction ui;
        std::unique_ptr<TPanelPage> page(newPage());
        page->protect("hidden-word");
        (new TTextObject(page.get(), 5, 6))->setLocked(true);
        const fs::path p = dir / "text.vtn";
        TPanelFile file;
        EXPECT_TRUE(file.save(*page, p.string()));
        return p;
    }
};

TEST_F(Vtninfo, PrintsAPageWithoutItsPassword)
{
    const Run r = run({q(textPage())});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("object 0: tag 304 \"Text\" name \"label\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  locked: 1\n"), std::string::npos) << "the unlock question is answered no";
    EXPECT_NE(r.out.find("  protected: yes\n"), std::string::npos);
    EXPECT_EQ(r.out.find("hidden-word"), std::string::npos);
}

TEST_F(Vtninfo, RefusedFileGivesTheStudioMessageAndExitCode1)
{
    Bytes b = readAll(textPage());
    // One byte short is enough for the refusal, and nothing of the page may have been printed by
    // then.
    b.resize(b.size() - 1);
    writeAll(dir / "cut.vtn", b);
    const Run r = run({q(dir / "cut.vtn")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "vtninfo: " + (dir / "cut.vtn").string() + ": File is broken!!\n");
    EXPECT_TRUE(r.out.empty());
}

TEST_F(Vtninfo, ResaveUpgradesAndKeepsTheBackup)
{
    const fs::path in = textPage();
    Bytes old = readAll(in);
    old[2] = 0x00;
    old[3] = 0x05;  // an older version with the same layout
    writeAll(dir / "old.vtn", old);
    // Four bytes that are no page at all: an existing output file becomes the backup whatever it
    // contains.
    writeAll(dir / "out.vtn", {'p', 'r', 'e', 'v'});

    const Run r = run({QStringLiteral("--resave"), q(dir / "old.vtn"), q(dir / "out.vtn")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readAll(dir / "out.~vtn"), (Bytes{'p', 'r', 'e', 'v'}));
    const Bytes upgraded = readAll(dir / "out.vtn");
    ASSERT_GT(upgraded.size(), 4u);
    EXPECT_EQ(upgraded[2] | (upgraded[3] << 8), 0x060D);

    // A save enters a new time stamp and file name, so these two lines are cut out before
    // comparing. Both keys must be present, because erase() throws when given npos.
    const auto withoutStampAndName = [](std::string text) {
        for (const char* key : {"  time stamp: ", "  original file name: "}) {
            const auto at = text.find(key);
            text.erase(at, text.find('\n', at) - at);
        }
        return text;
    };
    // The page as first saved serves for comparison, not the copy marked as older, because its
    // header already has the version the resaved file gets.
    const Run a = run({q(in)});
    const Run b = run({q(dir / "out.vtn")});
    EXPECT_EQ(withoutStampAndName(a.out), withoutStampAndName(b.out));
}

}  // namespace

TEST_F(Vtninfo, ExplainsItselfAndItsUsageErrors)
{
    // Standard output is compared by its start and standard error in full.
    struct Case {
        QStringList args;
        int exitCode;
        const char* out;  // start of standard output
        const char* err;  // whole standard error
    };
    const std::string missing = (dir / "missing.vtn").string();
    // Exit code 0 goes with help and version, 2 with a wrong command line and 1 with a file that
    // cannot be loaded. MISSING stands for the path in the test folder, which is not known until
    // the test runs.
    const Case cases[] = {
        {{"--help"}, 0, "usage: vtninfo PAGE.vtn", ""},
        {{"-h"}, 0, "usage: vtninfo PAGE.vtn", ""},
        {{"--version"}, 0, "vtninfo (HMI Korvo) 1.", ""},
        {{}, 2, "", "vtninfo: no page file (see vtninfo --help)\n"},
        {{"--frobnicate"}, 2, "", "vtninfo: unknown option: --frobnicate (see vtninfo --help)\n"},
        {{"a.vtn", "b.vtn"}, 2, "", "vtninfo: one page file only (see vtninfo --help)\n"},
        {{"--resave", "a.vtn"}, 2, "", "vtninfo: --resave needs IN.vtn and OUT.vtn (see vtninfo --help)\n"},
        {{q(missing)}, 1, "", "vtninfo: MISSING: File is corrupt (no such file)\n"},
    };
    for (const Case& c : cases) {
        const Run r = run(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << what;
        // rfind() with position 0 can match at the very start and nowhere else, so it tests for a
        // prefix. An empty expectation matches any output.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << what << ": " << r.out;
        std::string err = c.err;
        // Puts the real path in place of the seven letters of the marker.
        if (const auto at = err.find("MISSING"); at != std::string::npos)
            err.replace(at, 7, missing);
        EXPECT_EQ(r.err, err) << what;
    }
}

TEST_F(Vtninfo, NeitherBlocksOnAFifoNorResavesOntoFoldersOrLinks)
{
    ASSERT_EQ(::mkfifo((dir / "fifo.vtn").c_str(), 0600), 0);
    const Run fifo = run({q(dir / "fifo.vtn")});
    EXPECT_EQ(fifo.exitCode, 1);
    EXPECT_EQ(fifo.err, "vtninfo: " + (dir / "fifo.vtn").string() + ": File is corrupt (not a regular file)\n");

    const fs::path in = textPage();
    fs::create_directories(dir / "folder.vtn");
    writeAll(dir / "real.vtn", {'k', 'e', 'e', 'p'});
    // The link holds the full path, although its target lies in the same folder, and is refused;
    // near.vtn in OnlyARegularFileIsSavedOnto, which is accepted, holds a bare file name.
    fs::create_symlink(dir / "real.vtn", dir / "link.vtn");
    for (const char* name : {"folder.vtn", "link.vtn"}) {
        const Run r = run({QStringLiteral("--resave"), q(in), q(dir / name)});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder.vtn"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.vtn"));
    // The refusal must come before anything is moved: the target keeps its bytes, and no backup
    // appears for the folder or the link.
    EXPECT_EQ(readAll(dir / "real.vtn"), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(fs::exists(dir / "folder.~vtn"));
    EXPECT_FALSE(fs::exists(dir / "link.~vtn"));
}
