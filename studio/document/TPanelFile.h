#pragma once
// Page files: saving with a backup of the previous file, loading with its checks, and the page
// record itself. An instance is the kept read handle of the open page file: while it is open,
// other studios can neither write, rename nor delete the file (advisory lock, see TPanelStream).
#include <cstdint>
#include <array>
#include <functional>
#include <string>

class QString;
class QWidget;
class TPanelPage;
class TPanelStream;
class TCommParams;

class TPanelFile {
public:
    static constexpr std::uint16_t fileMagic = 0x1156;
    static constexpr std::uint16_t fileVersion = 0x060D;
    static constexpr std::uint32_t commMagic = 0x4F434F43;  // "COCO"

    // Page flags.
    static constexpr std::uint32_t flagImage = 0x01;
    static constexpr std::uint32_t flagProtected = 0x02;
    static constexpr std::uint32_t flagChannel0 = 0x04;
    static constexpr std::uint32_t flagProperties = 0x08;
    static constexpr std::uint32_t flagBackground = 0x10;
    static constexpr std::uint32_t flagDocumentInfo = 0x20;
    static constexpr std::uint32_t flagInfoDisplay = 0x40;
    static constexpr std::uint32_t flagChannels1To7 = 0x80;
    static constexpr int addressFormatShift = 24;

    TPanelFile() = default;
    ~TPanelFile();
    TPanelFile(const TPanelFile&) = delete;
    TPanelFile& operator=(const TPanelFile&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const std::string& fileName() const { return fileName_; }
    void close();

    // Opens the file, keeps it open and builds the page as a shown child of owner. A refused
    // file is reported to the user and gives nullptr, with the file closed and its name
    // forgotten. With locked objects the user is asked whether to unlock them.
    TPanelPage* load(const std::string& fileName, QWidget* owner);

    // Saves the page, keeping the previous file as the backup, then keeps the new file open and
    // clears the page's modified flag. confirm runs the save checks first (false: nothing is
    // written). Every failure is reported to the user; the page keeps its modified flag and
    // the previous file stays under its name or as the backup.
    bool save(TPanelPage& page, const std::string& fileName,
              const std::function<bool()>& confirm = {});

    // Builds the page from a stream holding a whole file (header and page record), or gives
    // nullptr with the text the user is shown.
    static TPanelPage* readPage(TPanelStream& s, QWidget* owner, QString& refusal);

    // The steps of a save where a test can make the file system fail (an errno value; 0 goes on).
    enum class SaveStep { createTemporary, writeTemporary, deleteBackup, renameToBackup, renameIntoPlace };
    static void setFaultHook(std::function<int(SaveStep)> hook);

    // "dir/name.vtn" -> "dir/name.~vtn".
    static std::string backupName(const std::string& fileName);

    // The page record alone (after the header).
    static void writePageRecord(TPanelStream& s, TPanelPage& page);
    // False when the record is refused (bad check block or stream error).
    static bool readPageRecord(TPanelStream& s, TPanelPage& page);

    // A record with a wrong magic gives false and the channel's defaults; other stream
    // errors are left on the stream.
    static void writeCommParams(TPanelStream& s, const TCommParams& params);
    static bool readCommParams(TPanelStream& s, TCommParams& params);

private:
    bool reopen(const std::string& fileName);
    bool writeTemporary(TPanelPage& page, const std::string& target, std::string& temporary);
    static int injected(SaveStep step);
    static std::function<int(SaveStep)>& faultHook();

    int fd_ = -1;
    std::string fileName_;
};
