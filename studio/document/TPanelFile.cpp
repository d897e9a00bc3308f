/*
 * Turns a page into a file and back, and keeps the open file's descriptor so that its lock lasts
 * while the page is open. A load checks magic and version, fills a new page through readPageRecord
 * and then takes the descriptor over from the stream. A save writes a whole temporary file beside
 * the target, gives up its own handle, locks the target, renames it to the backup name, renames
 * the temporary into place and reopens the result. The record has no field names, so
 * writePageRecord and readPageRecord must handle the fields in the same order, with the page flags
 * telling which optional parts are present.
 */
#include "studio/document/TPanelFile.h"

#include "platform/WinTypes.h"
#include "studio/document/TCommParams.h"
#include "studio/document/TInteraction.h"
#include "studio/document/TKindRegistry.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TPanelProtection.h"
#include "studio/document/TPanelStream.h"
#include "studio/objects/TPanelObject.h"

#include <QApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* fileAccessError = "File access error";

// The first two bits carry settings themselves; the last two only tell the reader that the poll
// interval and the rack and slot fields follow.
constexpr std::uint32_t commOption32Bit = 0x01;
constexpr std::uint32_t commOptionWordSwap = 0x02;
constexpr std::uint32_t commOptionPollInterval = 0x04;
constexpr std::uint32_t commOptionRackSlot = 0x08;

// Shared by writer and reader: a different size on one side would shift every field after the
// image name.
constexpr std::size_t imageNameSize = 256;

// The format must take exactly one int. Text beyond 127 characters is cut off.
void reportError(const char* format, int code)
{
    char text[128];
    std::snprintf(text, sizeof text, format, code);
    TInteraction::current().messageBox(nullptr, QString::fromLatin1(text),
                                       QString::fromLatin1(fileAccessError), MB_OK | MB_ICONSTOP);
}

void reportRefusal(QWidget* owner, const QString& text)
{
    TInteraction::current().messageBox(owner, text, QString::fromLatin1(TInteraction::programName),
                                       MB_OK | MB_ICONSTOP);
}

// The wait cursor for the length of a save, when there is a screen to show it on.
class WaitCursor {
public:
    // The cast gives null without an application object or with one that has no widgets, and then
    // no cursor is touched.
    WaitCursor() : shown_(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr)
    {
        if (shown_)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    // Qt stacks override cursors, so each one set needs one restore. Doing it here covers every
    // early return of save.
    ~WaitCursor()
    {
        if (shown_)
            QApplication::restoreOverrideCursor();
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_;
};

// Renames or removes a file unless a studio holds it open (its shared lock): the stand-in for
// the sharing rules that keep an open page file in place. Returns 0 or the errno value.
int changeUnlessHeld(const std::string& path, const std::string* newPath)
{
    // Read access is enough for flock. A missing file comes back as ENOENT, which save accepts for
    // the old backup.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    // LOCK_NB makes a held file fail at once instead of waiting. The lock lasts until the close
    // below, so it covers the change itself, and errno is stored before that close can alter it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        error = errno;
    else if ((newPath ? ::rename(path.c_str(), newPath->c_str()) : ::unlink(path.c_str())) != 0)
        error = errno;
    ::close(fd);
    return error;
}

// The words follow the order of the Windows SYSTEMTIME structure, with the weekday (0 is Sunday)
// before the day of the month. tm_year counts from 1900 and tm_mon from 0, hence the two
// additions.
std::array<std::uint16_t, 8> localTimeStamp()
{
    // The clock is read once, so the seconds and the milliseconds belong to the same instant.
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(
                            now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    return {static_cast<std::uint16_t>(local.tm_year + 1900),
            static_cast<std::uint16_t>(local.tm_mon + 1),
            static_cast<std::uint16_t>(local.tm_wday),
            static_cast<std::uint16_t>(local.tm_mday),
            static_cast<std::uint16_t>(local.tm_hour),
            static_cast<std::uint16_t>(local.tm_min),
            static_cast<std::uint16_t>(local.tm_sec),
            static_cast<std::uint16_t>(millis)};
}

std::string baseName(const std::string& fileName)
{
    const auto slash = fileName.find_last_of('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// Objects numbered 1, 2, ... by creation order lie from the top down, then those never
// numbered, each below the ones before it. Every raise or lower searches the page's child list,
// so only the objects out of place are moved: the longest bottom part of the wanted order that
// already lies in that order stays and the rest is raised, or the longest top part stays and
// the rest is lowered, whichever moves fewer. A page saved as it was built moves none.
void restoreStackingOrder(const std::vector<TPanelObject*>& objects)
{
    const std::size_t n = objects.size();
    std::vector<std::size_t> bottomUp(n);  // list positions, wanted order from the bottom
    for (std::size_t i = 0; i < n; ++i)
        bottomUp[i] = i;
    // Unnumbered objects get 0x10000, one more than a 16-bit number can hold, so they sort to the
    // bottom. Numbers 2, 0, 1 at list positions 0, 1, 2 give the bottom-up order 1, 0, 2.
    // Comparing positions on equal keys keeps the order strict.
    std::sort(bottomUp.begin(), bottomUp.end(), [&](std::size_t a, std::size_t b) {
        const unsigned ka = objects[a]->creationOrder() == 0 ? 0x10000u : objects[a]->creationOrder();
        const unsigned kb = objects[b]->creationOrder() == 0 ? 0x10000u : objects[b]->creationOrder();
        return ka != kb ? ka > kb : a > b;  // of equal numbers the earlier lies higher
    });
    // Objects were created in list order, so list positions are the present order.
    std::size_t keptBelow = 1;
    // Rising positions mean these objects already lie in the wanted order among themselves. In the
    // example 0 follows 1, so only one object is kept.
    while (keptBelow < n && bottomUp[keptBelow] > bottomUp[keptBelow - 1])
        ++keptBelow;
    // The same test from the top down. In the example 0 lies below 2 but 1 does not lie below 0,
    // so two objects are kept.
    std::size_t keptAbove = 1;
    while (keptAbove < n && bottomUp[n - 1 - keptAbove] < bottomUp[n - keptAbove])
        ++keptAbove;
    // Both counters start at 1, so an empty list has to leave here before the unsigned
    // subtractions below wrap round.
    if (n < 2 || keptBelow == n)
        return;
    // Each raised object goes on top of the previous one, so going upwards ends with the topmost.
    if (n - keptBelow <= n - keptAbove) {
        for (std::size_t i = keptBelow; i < n; ++i)
            objects[bottomUp[i]]->raise();
    } else {
        // Going downwards puts each lowered object under the previous one. In the example only
        // list position 1 is lowered, where raising would have moved two objects.
        for (std::size_t i = n - keptAbove; i-- > 0;)
            objects[bottomUp[i]]->lower();
    }
}

}  // namespace

TPanelFile::~TPanelFile()
{
    close();
}

// Closing the descriptor also gives up its lock. A second call does nothing, and fileName_ is left
// as it was.
void TPanelFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

std::string TPanelFile::backupName(const std::string& fileName)
{
    const auto slash = fileName.find_last_of('/');
    const auto dot = fileName.find_last_of('.');
    // A dot in a folder name is not an extension: "a.b/page" becomes "a.b/page.~". The backup
    // stays in the file's own folder, so a plain rename can reach it.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return fileName + ".~";
    return fileName.substr(0, dot + 1) + "~" + fileName.substr(dot + 1);
}

// On failure the earlier handle is already closed and fileName_ still holds the earlier name.
bool TPanelFile::reopen(const std::string& fileName)
{
    close();
    TPanelStream s;
    if (!s.openForReading(fileName))
        return false;
    // Taken out of the stream so that the descriptor, and the lock on it, outlive this function.
    fd_ = s.releaseDescriptor();
    fileName_ = fileName;
    return true;
}

TPanelPage* TPanelFile::readPage(TPanelStream& s, QWidget* owner, QString& refusal)
{
    const std::uint16_t magic = s.readU16();
    if (!s.good() || magic != fileMagic) {
        refusal = QStringLiteral("File is corrupt");
        return nullptr;
    }
    // Versions up to fileVersion are accepted, so 0x060D passes and 0x060E is refused with both
    // numbers in the text.
    const std::int16_t version = s.readI16();
    if (version > static_cast<std::int16_t>(fileVersion)) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "File not compatible with this version\nFile version = 0x%04X\nMax version = 0x%04X",
                      static_cast<unsigned>(static_cast<std::uint16_t>(version)), unsigned{fileVersion});
        refusal = QString::fromLatin1(text);
        return nullptr;
    }
    // The page is filled in place. If its record is refused it is deleted here, so owner keeps no
    // half-read child.
    auto* page = new TPanelPage(owner);
    if (!readPageRecord(s, *page)) {
        delete page;
        refusal = QStringLiteral("File is broken!!");
        return nullptr;
    }
    return page;
}

TPanelPage* TPanelFile::load(const std::string& fileName, QWidget* owner)
{
    // The previous file is let go before the new one is tried, so a refused load leaves neither a
    // handle nor a name.
    close();
    fileName_.clear();
    TPanelStream s;
    s.openForReading(fileName);
    QString refusal;
    TPanelPage* page = readPage(s, owner, refusal);
    if (!page) {
        reportRefusal(owner, refusal);
        return nullptr;
    }
    // Only an accepted page gets this far; after a refusal the descriptor stays with the local
    // stream.
    fd_ = s.releaseDescriptor();
    fileName_ = fileName;
    page->setFileName(fileName);
    page->setModified(false);
    page->show();
    // Asked once the page is visible. Any answer but Yes leaves the objects locked, and the page
    // is returned either way.
    if (page->hasLockedObjects() &&
        TInteraction::current().messageBox(
            owner, QStringLiteral("The panel contains locked objects. Do you want to unlock them now?"),
            QString::fromLatin1(TInteraction::programName), MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
        page->unlockAll();
    return page;
}

std::function<int(TPanelFile::SaveStep)>& TPanelFile::faultHook()
{
    // One hook for the whole process, created empty on first use and shared by all instances.
    static std::function<int(SaveStep)> hook;
    return hook;
}

// An empty function switches the injected failures off again.
void TPanelFile::setFaultHook(std::function<int(SaveStep)> hook)
{
    faultHook() = std::move(hook);
}

namespace {

// "a/b.vtn" gives "a", "/b.vtn" gives "/" and "b.vtn" gives ".", so the result can always be
// opened as a path.
std::string folderOf(const std::string& fileName)
{
    const auto slash = fileName.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string realFolder(const std::string& path)
{
    // With a null buffer realpath allocates the result, which has to be freed here. A folder that
    // cannot be resolved gives an empty string.
    char* real = ::realpath(folderOf(path).c_str(), nullptr);
    std::string result = real ? real : "";
    std::free(real);
    return result;
}

// The file a save replaces: the name itself, or the target of a link that stays in the same
// folder (the link is kept). Anything but a regular file is refused, so a save never renames a
// folder, a device or a link that leads elsewhere.
bool saveTarget(const std::string& fileName, std::string& target)
{
    // lstat looks at the link itself, where stat would report the file behind it. A name that
    // cannot be examined counts as a new file, and a missing folder then shows up when the
    // temporary is created.
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) != 0) {
        target = fileName;
        return true;
    }
    if (S_ISREG(st.st_mode)) {
        target = fileName;
        return true;
    }
    if (!S_ISLNK(st.st_mode))
        return false;
    // A link whose target does not exist cannot be resolved and is refused.
    char* real = ::realpath(fileName.c_str(), nullptr);
    if (!real)
        return false;
    target = real;
    std::free(real);
    // Both folders are compared in resolved form, so a folder reached through a link still
    // matches. A link /p/a.vtn to /p/b.vtn is accepted, one to /q/b.vtn is not.
    return ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           realFolder(target) == realFolder(fileName);
}

// Renames change the folder, so the folder has to be synced as well for them to survive a power
// loss. A failure is ignored, because the new file is already in place.
void syncFolder(const std::string& fileName)
{
    const int fd = ::open(folderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

// Gives 0 when no hook is set, so the real file operation decides.
int TPanelFile::injected(SaveStep step)
{
    const auto& hook = faultHook();
    return hook ? hook(step) : 0;
}

// True means a complete, closed file stands under temporary. On false the user has been told, the
// file is removed and temporary is empty. The page is not const because writing its record
// renumbers the objects and stamps the time.
bool TPanelFile::writeTemporary(TPanelPage& page, const std::string& target, std::string& temporary)
{
    const std::string folder = folderOf(target);
    // The temporary lies in the target's folder because rename cannot cross file systems. For
    // "dir/page.vtn" the name is "dir/.page.vtn." plus six hex digits.
    const std::string prefix = folder + "/." + baseName(target) + ".";
    struct stat old {};
    const bool hadOld = ::stat(target.c_str(), &old) == 0;
    std::random_device random;
    std::optional<TPanelStream> stream;
    int error = injected(SaveStep::createTemporary);
    // Only a name already taken is tried again, up to 101 tries in all; any other error ends the
    // loop at once. An injected error skips it altogether.
    for (int attempt = 0; error == 0; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(random() & 0xFFFFFF));
        temporary = prefix + suffix;
        // Each try gets a new stream, so no error state carries over from the last one.
        stream.emplace();
        if (stream->createNew(temporary))
            break;
        error = stream->errorCode();
        if (error == EEXIST && attempt < 100)
            error = 0;
    }
    if (error != 0) {
        temporary.clear();
        reportError("Error code = %d when creating *.vtn-file.", error);
        return false;
    }
    TPanelStream& s = *stream;
    // The replacement keeps the access rights of the file it replaces.
    if (hadOld)
        ::chmod(temporary.c_str(), old.st_mode & 07777);
    s.writeU16(fileMagic);
    s.writeU16(fileVersion);
    writePageRecord(s, page);
    // Set on the stream itself, so an injected failure takes the same path as a real one.
    if (const int fault = injected(SaveStep::writeTemporary); fault != 0)
        s.fail(TPanelStream::statusWriteFailed, fault);
    // Closed before good() is asked, so that an error met while closing also refuses the save.
    s.close();
    if (!s.good()) {
        ::unlink(temporary.c_str());
        temporary.clear();
        reportError("Error code = %d when writing *.vtn-file.", s.errorCode());
        return false;
    }
    return true;
}

// The new page is complete on disk before anything is renamed; at every instant a complete
// page exists under the file's name or its backup's, and a refused save deletes nothing.
bool TPanelFile::save(TPanelPage& page, const std::string& fileName,
                      const std::function<bool()>& confirm)
{
    // Confirm runs before the page or the disk is touched, so its refusal needs no undoing.
    WaitCursor wait;
    if (confirm && !confirm())
        return false;

    // For a link, target is the file behind it. The disk steps use target, while the page and the
    // reopened handle keep fileName.
    std::string target;
    if (!saveTarget(fileName, target)) {
        TInteraction::current().messageBox(
            nullptr, QStringLiteral("%1 is not a regular file. The page was not saved.")
                         .arg(QString::fromLocal8Bit(fileName.c_str())),
            QString::fromLatin1(fileAccessError), MB_OK | MB_ICONSTOP);
        return false;
    }
    const std::string backup = backupName(target);

    const TDocumentInfo previousInfo = page.documentInfo();
    const bool wasModified = page.isModified();
    // Restores what a failed save must not leave changed: the new original file name and time
    // stamp, and the modified flag.
    const auto undo = [&] {
        page.setDocumentInfo(previousInfo);
        page.setModified(wasModified);
    };
    TDocumentInfo info = previousInfo;
    info.originalFileName = baseName(fileName);
    // Set before writing, because the record includes the file name.
    page.setDocumentInfo(info);

    std::string temporary;
    // writeTemporary has reported its own failure and cleaned up, so only the page needs
    // restoring.
    if (!writeTemporary(page, target, temporary)) {
        undo();
        return false;
    }

    // Our own read handle would bar the exclusive lock that proves no other studio holds it.
    const bool wasOpen = isOpen();
    // Copied so that refuse can take the old handle back.
    const std::string keptName = fileName_;
    close();
    // Held until the new file is in place, so no other studio opens the old one meanwhile.
    int lock = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    const bool hadFile = lock >= 0;
    // Stored at once, before another call can overwrite errno.
    const int openError = errno;
    // The common way out once the temporary exists. The exclusive lock is dropped before reopen,
    // since flock locks taken through two separate opens conflict even within one process. The
    // error arrives by value, so unlink cannot change what is reported.
    const auto refuse = [&](const char* format, int error) {
        ::unlink(temporary.c_str());
        if (lock >= 0)
            ::close(lock);
        if (wasOpen)
            reopen(keptName);
        undo();
        reportError(format, error);
        return false;
    };
    // ENOENT means a first save with nothing to back up. Any other error means there may be a file
    // that cannot be locked.
    if (!hadFile && openError != ENOENT)
        return refuse("Error code = %d when creating backup file.", openError);
    if (hadFile && ::flock(lock, LOCK_EX | LOCK_NB) != 0)
        return refuse("Error code = %d when creating backup file.", errno);

    // The old backup goes first, while the previous page still stands under its own name. A backup
    // open in another studio refuses the save, and a missing one is fine.
    int error = injected(SaveStep::deleteBackup);
    if (error == 0)
        error = changeUnlessHeld(backup, nullptr);
    if (error != 0 && error != ENOENT)
        return refuse("Error code = %d when deleting old backup file.", error);

    // The lock belongs to the open file and not to its name, so it stays in force after the
    // rename.
    if (hadFile) {
        error = injected(SaveStep::renameToBackup);
        if (error == 0 && ::rename(target.c_str(), backup.c_str()) != 0)
            error = errno;
        if (error != 0)
            return refuse("Error code = %d when creating backup file.", error);
    }
    error = injected(SaveStep::renameIntoPlace);
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        // Puts the previous file back under its name, so that refuse can reopen it there.
        if (hadFile)
            ::rename(backup.c_str(), target.c_str());
        return refuse("Error code = %d when creating *.vtn-file.", error);
    }
    syncFolder(target);
    if (lock >= 0)
        ::close(lock);

    // The handle has to move to the new file, as the old one now lies under the backup name. The
    // modified flag is cleared only after this, when the save has succeeded.
    reopen(fileName);
    page.setFileName(fileName);
    page.setModified(false);
    return true;
}

void TPanelFile::writePageRecord(TPanelStream& s, TPanelPage& page)
{
    std::mt19937 random = TPanelProtection::newGenerator();
    const bool isProtected = page.isProtected();
    // All optional parts but the protection record are always written; the reader tests the flags
    // because a file may lack some. The address format fills the top byte: format 2 without
    // protection gives 0x020000FD.
    std::uint32_t flags = flagImage | flagChannel0 | flagProperties | flagBackground |
                          flagDocumentInfo | flagInfoDisplay | flagChannels1To7;
    if (isProtected)
        flags |= flagProtected;
    flags |= static_cast<std::uint32_t>(page.addressFormat() & 0xFF) << addressFormatShift;
    s.writeU32(flags);
    TPanelProtection::writeCheckBlock(s, isProtected, random);

    // Works on a copy, so the page's own window keeps its style. The file describes a popup at 0,
    // 0 without scroll bars, and readPageRecord turns it back into a scrolling child.
    TWindowRecord window = page.windowAttributes();
    window.flags |= TWindowRecord::flagAutoCreate;
    window.style = (window.style & ~(TWindowRecord::styleChild | TWindowRecord::styleScrollBars |
                                     TWindowRecord::styleMinimize | TWindowRecord::styleMaximize)) |
                   TWindowRecord::stylePopup;
    window.title = page.title();
    window.x = 0;
    window.y = 0;
    window.width = page.pageWidth();
    window.height = page.pageHeight();

    // Entries are written in list order, and the stacking travels separately as creation numbers,
    // which restoreStackingOrder reads with 1 as the topmost. The numbers must be set before the
    // entries are written.
    const std::vector<TPanelObject*>& objects = page.objects();
    const std::vector<TPanelObject*> stacking = page.stackingOrder();
    for (std::size_t i = 0; i < stacking.size(); ++i)
        stacking[i]->setCreationOrder(static_cast<std::uint16_t>(i + 1));
    // The count is a signed 16-bit field, so it and the loop below both stop at 32767 and agree
    // with each other.
    s.writeWindowHead(window, static_cast<std::int16_t>(std::min<std::size_t>(objects.size(), 0x7FFF)));
    const TKindRegistry& kinds = TKindRegistry::instance();
    for (std::size_t i = 0; i < objects.size() && i < 0x7FFF; ++i)
        kinds.writeEntry(s, objects[i]);
    // With more objects the stream is failed, so the save is refused instead of leaving some out.
    if (objects.size() > 0x7FFF)
        s.fail(TPanelStream::statusWriteFailed, EOVERFLOW);
    s.writeWindowTail(window);

    TDocumentInfo info = page.documentInfo();
    // The stamp is also stored in the page, so the page and its file show the same time.
    info.timeStamp = localTimeStamp();
    info.timeStampValid = true;
    page.setDocumentInfo(info);
    for (const std::uint16_t part : info.timeStamp)
        s.writeU16(part);
    for (const std::string* text : {&info.author, &info.organization, &info.project, &info.version,
                                    &info.comment, &info.originalFileName, &info.legalCopyright,
                                    &info.legalTrademark})
        s.writeCountedString(*text);
    s.writeU32(info.displayFlags);

    s.writeLogFont(page.defaultFont());
    s.writeColour(page.defaultTextColor());
    // The reserved values are carried from load to save so that they are not lost.
    for (const std::uint32_t word : page.reservedWords())
        s.writeU32(word);
    s.writeU16(page.reservedWord16());
    s.writeFixedText(page.backgroundImage(), imageNameSize);
    // Present only with flagProtected; without it the channels follow the image name directly.
    if (isProtected)
        TPanelProtection::writeRecord(s, true, page.password(), random);
    for (int channel = 0; channel < TPanelPage::channelCount; ++channel)
        writeCommParams(s, page.commParams(channel));

    const TPanelProperties& properties = page.properties();
    // The reader discards the constant fields of this block but still consumes them, so their
    // sizes must stay as they are.
    s.writeU8(0x10);
    s.writeU8(properties.returnToStart ? 1 : 0);
    s.writeU16(0);
    s.writeU32(0);
    s.writeU32(properties.inactivityTime);
    s.writeU32(0);

    s.writeU8(page.backgroundColorEnabled() ? 1 : 0);
    s.writeColour(page.backgroundColor());
}

// Objects and channel settings go straight into the page while the rest waits in locals until
// everything has been read. After a false result the page is therefore partly filled and has to be
// thrown away.
bool TPanelFile::readPageRecord(TPanelStream& s, TPanelPage& page)
{
    // Clears the loading state on every way out, including the early refusals.
    struct Loading {
        TPanelPage& page;
        explicit Loading(TPanelPage& p) : page(p) { page.setLoading(true); }
        ~Loading() { page.setLoading(false); }
    } loading(page);
    const std::uint32_t flags = s.readU32();
    TPanelProtection::CheckBlock check;
    // Can only be kept for now: it is compared with the protection state, which comes much later
    // in the record.
    if (flags & flagDocumentInfo)
        check = TPanelProtection::readCheckBlock(s);

    std::int16_t childCount = 0;
    TWindowRecord window = s.readWindowHead(childCount);
    const TKindRegistry& kinds = TKindRegistry::instance();
    // Stops at the first stream error, so a damaged count cannot keep it running. A zero or
    // negative count reads nothing.
    for (int i = 0; i < childCount && s.good(); ++i)
        kinds.readEntry(s, &page);
    s.readWindowTail(window);
    if (!s.good())
        return false;

    TDocumentInfo info;
    if (flags & flagDocumentInfo) {
        for (std::uint16_t& part : info.timeStamp)
            part = s.readU16();
        info.timeStampValid = true;
        for (std::string* text : {&info.author, &info.organization, &info.project, &info.version,
                                  &info.comment, &info.originalFileName, &info.legalCopyright,
                                  &info.legalTrademark})
            *text = s.readCountedString();
    }
    // The time stamp bit is set on every load, whether or not the file has display flags.
    info.displayFlags = (flags & flagInfoDisplay) ? (s.readU32() | TDocumentInfo::displayTimeStamp)
                                                  : TDocumentInfo::displayTimeStamp;

    const TLogFont font = s.readLogFont();
    const std::uint32_t textColour = s.readColour();
    std::array<std::uint32_t, 4> reserved{};
    for (std::uint32_t& word : reserved)
        word = s.readU32();
    const std::uint16_t reserved16 = s.readU16();
    const std::string image = (flags & flagImage) ? s.readFixedText(imageNameSize) : std::string();

    bool isProtected = false;
    std::string password;
    if (flags & flagProtected)
        TPanelProtection::readRecord(s, isProtected, password);
    // Without flagProtected the page counts as unprotected, and the check block has to agree with
    // that too.
    if ((flags & flagDocumentInfo) && !TPanelProtection::matches(check, isProtected))
        return false;

    for (int channel = 0; channel < TPanelPage::channelCount; ++channel) {
        TCommParams& params = page.commParams(channel);
        // A channel whose flag is missing takes no bytes from the stream and keeps these defaults.
        // With flagChannel0 alone, one record is read.
        params.setDefaults();
        // A wrong magic means every later field would be read out of step: the page is refused.
        if (((channel == 0 && (flags & flagChannel0)) || (channel > 0 && (flags & flagChannels1To7))) &&
            !readCommParams(s, params))
            return false;
    }

    TPanelProperties properties;
    if (flags & flagProperties) {
        s.readU8();
        properties.returnToStart = s.readU8() != 0;
        s.readU16();
        s.readU32();
        properties.inactivityTime = s.readU32();
        s.readU32();
    }
    // Used when the file has no background part: colour off, value white.
    bool colourEnabled = false;
    std::uint32_t colour = 0xFFFFFF;
    if (flags & flagBackground) {
        colourEnabled = s.readU8() != 0;
        colour = s.readColour();
    }
    // A truncated or damaged file is refused as a whole rather than shown half read.
    if (!s.good())
        return false;

    // Reverses the style change of writePageRecord.
    window.style = (window.style & ~TWindowRecord::stylePopup) | TWindowRecord::styleChild |
                   TWindowRecord::styleScrollBars;
    page.setWindowAttributes(window);
    page.setTitle(window.title);
    page.setPageSize(window.width, window.height);
    // The shift leaves only the top byte, so 0x020000FD gives 2.
    page.setAddressFormat(static_cast<int>(flags >> addressFormatShift));
    page.setDocumentInfo(info);
    page.setDefaultFont(font);
    page.setDefaultTextColor(textColour);
    page.setReservedWords(reserved, reserved16);
    page.setBackground(image, colourEnabled, colour);
    page.setProtection(isProtected, password);
    page.setProperties(properties);
    // Needs all objects in place with their numbers read. Clearing the modified flag comes last,
    // so the setters above cannot leave a fresh page marked as changed.
    restoreStackingOrder(page.objects());
    page.setModified(false);
    return true;
}

void TPanelFile::writeCommParams(TPanelStream& s, const TCommParams& p)
{
    s.writeU32(commMagic);
    // The two presence bits are always set because those fields are always written. 32-bit
    // registers without word swap give 0x0D.
    s.writeU32((p.use32BitRegisters ? commOption32Bit : 0) | (p.wordSwap ? commOptionWordSwap : 0) |
               commOptionPollInterval | commOptionRackSlot);
    s.writeU32(p.specifiedMask);
    s.writeU16(p.connectionType);
    s.writeCountedString(p.ipAddress);
    s.writeU16(p.portNumber);
    s.writeCountedString(p.macAddress);
    s.writeU8(p.useSpp ? 1 : 0);
    s.writeU8(p.keepConnection ? 1 : 0);
    s.writeU16(p.protocol);
    s.writeU16(p.deviceId);
    s.writeU16(p.s7DefaultDatablock);
    s.writeU8(p.lifeBitEnabled ? 1 : 0);
    s.writeCountedString(p.lifeBitAddress);
    s.writeU16(p.pollInterval);
    s.writeU16(p.s7Rack);
    s.writeU16(p.s7Slot);
}

bool TPanelFile::readCommParams(TPanelStream& s, TCommParams& p)
{
    // Set first, so a wrong magic leaves the channel with defaults.
    p.setDefaults();
    if (s.readU32() != commMagic)
        return false;
    const std::uint32_t options = s.readU32();
    p.use32BitRegisters = (options & commOption32Bit) != 0;
    p.wordSwap = (options & commOptionWordSwap) != 0;
    p.specifiedMask = s.readU32();
    p.connectionType = s.readU16();
    p.ipAddress = s.readCountedString();
    p.portNumber = s.readU16();
    p.macAddress = s.readCountedString();
    p.useSpp = s.readU8() != 0;
    p.keepConnection = s.readU8() != 0;
    p.protocol = s.readU16();
    p.deviceId = s.readU16();
    p.s7DefaultDatablock = s.readU16();
    p.lifeBitEnabled = s.readU8() != 0;
    p.lifeBitAddress = s.readCountedString();
    // Without its bit the field is not in the stream. Reading it anyway would take bytes of the
    // next part, so the default stays.
    if (options & commOptionPollInterval)
        p.pollInterval = s.readU16();
    if (options & commOptionRackSlot) {
        p.s7Rack = s.readU16();
        p.s7Slot = s.readU16();
    }
    // A record cut short has filled some fields already; resetting them keeps the caller from
    // seeing a mixture.
    if (!s.good()) {
        p.setDefaults();
        return false;
    }
    return true;
}
