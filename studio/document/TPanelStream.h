#pragma once
// The page file stream: packed little-endian fields on a file or a memory buffer, with a status
// word. After the first error every further transfer does nothing, so a reader can run to the
// end of a record and test the status once.
#include "studio/document/TLogFont.h"
#include "studio/document/TWindowRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPanelStream {
public:
    static constexpr int statusGood = 0;
    static constexpr int statusOpenFailed = -2;   // errorCode() holds the errno value
    static constexpr int statusReadFailed = -3;   // short read or refused content
    static constexpr int statusWriteFailed = -4;  // short write or unregistered kind

    // In-memory buffers hold every counted string in 257 bytes.
    static constexpr std::size_t maxCountedString = 256;

    // A memory stream for writing (empty) or reading (the given bytes).
    TPanelStream();
    explicit TPanelStream(std::vector<std::uint8_t> bytes);
    ~TPanelStream();
    TPanelStream(const TPanelStream&) = delete;
    TPanelStream& operator=(const TPanelStream&) = delete;

    // Opens a file for reading with a shared advisory lock, so that studios holding the file
    // keep others from writing, renaming or deleting it. Fails while someone writes it, and at
    // once for anything but a regular file (a FIFO would block, a folder cannot be read).
    bool openForReading(const std::string& path);
    // Creates (or empties) a file for writing under an exclusive advisory lock; fails while
    // someone else holds it.
    bool create(const std::string& path);
    // Creates a file that must not exist yet (a temporary name), for writing.
    bool createNew(const std::string& path);
    // Flushes and closes a file stream; a failed close of a written file sets -4.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    // Hands the open descriptor (with its lock) to the caller; the stream forgets it.
    int releaseDescriptor();

    int status() const { return status_; }
    int errorCode() const { return errorCode_; }
    bool good() const { return status_ == statusGood; }
    // Puts the stream into an error state; the first error is the one kept.
    void fail(int status, int errorCode = 0);

    // The bytes written to a memory stream.
    const std::vector<std::uint8_t>& bytes() const { return buffer_; }

    void readBytes(void* data, std::size_t n);
    void writeBytes(const void* data, std::size_t n);

    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::int16_t readI16();
    std::uint32_t readColour();  // 0x00bbggrr
    // Longer than maxCountedString: the stream fails with -3 and nothing is read past it.
    std::string readCountedString();
    // N bytes, text up to the first zero and at most N - 1 characters.
    std::string readFixedText(std::size_t n);
    TLogFont readLogFont();

    void writeU8(std::uint8_t v);
    void writeU16(std::uint16_t v);
    void writeU32(std::uint32_t v);
    void writeI16(std::int16_t v);
    void writeColour(std::uint32_t v);
    // Texts longer than maxCountedString are cut to it: the file must stay readable.
    void writeCountedString(std::string_view text);
    // Text cut to N - 1 characters, then zeros up to N bytes.
    void writeFixedText(std::string_view text, std::size_t n);
    void writeLogFont(const TLogFont& font);

    // The window record around its child list: the head ends with the child count, the tail
    // follows the children. A negative child count fails the stream.
    void writeWindowHead(const TWindowRecord& rec, std::int16_t childCount);
    void writeWindowTail(const TWindowRecord& rec);
    TWindowRecord readWindowHead(std::int16_t& childCount);
    void readWindowTail(TWindowRecord& rec);
    // A record without children (every panel object's); stored children fail the stream.
    void writeWindowRecord(const TWindowRecord& rec);
    TWindowRecord readWindowRecord();

private:
    bool refill();

    int fd_ = -1;
    bool writing_ = false;
    bool memory_ = true;
    int status_ = statusGood;
    int errorCode_ = 0;
    std::vector<std::uint8_t> buffer_;
    std::size_t readPos_ = 0;
};
