/*
 * Moves packed fields between memory and a page file through one buffer, buffer_. The typed
 * readers and writers end in readBytes and writeBytes; reading draws file data in through refill,
 * while writing just collects bytes that close() puts on disk. The flags writing_ and memory_ with
 * the descriptor fd_ decide which transfers are allowed. The first failure stays in status_ and
 * turns later transfers into no-ops, so a file is known to be written only when the status is
 * still good after close().
 */
#include "studio/document/TPanelStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens and locks without blocking: a held lock is reported as the errno of the lock call.
int openLocked(const std::string& path, int flags, int lockMode, int& error)
{
    // O_CLOEXEC keeps the descriptor out of programs started from here; an inherited copy would
    // keep the lock held after this process closes its own.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::flock(fd, lockMode | LOCK_NB) != 0) {
        // Saved before the close, which may overwrite errno.
        error = errno;
        ::close(fd);
        return -1;
    }
    return fd;
}

// One write call may take less than was asked: if 6 of 10 bytes go out, the loop goes on with the
// remaining 4. A call interrupted by a signal is repeated.
bool writeAll(int fd, const std::uint8_t* data, std::size_t n, int& error)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, data, n);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

}  // namespace

TPanelStream::TPanelStream() : writing_(true) {}

TPanelStream::TPanelStream(std::vector<std::uint8_t> bytes) : buffer_(std::move(bytes)) {}

TPanelStream::~TPanelStream()
{
    // An open file that was written is flushed here too, but nobody can read the status any more,
    // so callers that need the result call close() themselves.
    close();
}

void TPanelStream::fail(int status, int errorCode)
{
    // Nothing sets status_ back to good, so a stream that has failed stays failed, even if another
    // file is opened on it.
    if (status_ != statusGood)
        return;
    status_ = status;
    errorCode_ = errorCode;
}

bool TPanelStream::openForReading(const std::string& path)
{
    // Must come before the flags change: close() needs the old writing_ and memory_ to know
    // whether buffered bytes still have to go out.
    close();
    memory_ = false;
    writing_ = false;
    buffer_.clear();
    readPos_ = 0;
    int error = 0;
    // With O_NONBLOCK the open of a FIFO returns at once, and the file type test below can refuse
    // it.
    fd_ = openLocked(path, O_RDONLY | O_NONBLOCK, LOCK_SH, error);
    if (fd_ < 0) {
        fail(statusOpenFailed, error);
        return false;
    }
    // Zeroed so that the mode is defined even if fstat fails; the error reported is then EINVAL.
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        fail(statusOpenFailed, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool TPanelStream::createNew(const std::string& path)
{
    close();
    memory_ = false;
    writing_ = true;
    buffer_.clear();
    // O_EXCL makes an existing name fail with EEXIST instead of opening it. Unlike create(), this
    // takes no lock.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        fail(statusOpenFailed, errno);
        return false;
    }
    return true;
}

bool TPanelStream::create(const std::string& path)
{
    close();
    memory_ = false;
    writing_ = true;
    buffer_.clear();
    int error = 0;
    fd_ = openLocked(path, O_WRONLY | O_CREAT, LOCK_EX, error);
    if (fd_ < 0) {
        fail(statusOpenFailed, error);
        return false;
    }
    // Emptied only once the lock is ours, so a file held by another studio is left whole.
    if (::ftruncate(fd_, 0) != 0) {
        fail(statusOpenFailed, errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

void TPanelStream::close()
{
    if (fd_ < 0)
        return;
    // The steps depend on each other: write the buffer, force it to disk, then close. After an
    // earlier error the buffer is dropped unwritten, so no half-built page lands in the file.
    if (writing_ && !memory_) {
        int error = 0;
        if (status_ == statusGood && !writeAll(fd_, buffer_.data(), buffer_.size(), error))
            fail(statusWriteFailed, error);
        // Disk errors that write did not report can still show up here, while the status can
        // record them.
        if (status_ == statusGood && ::fsync(fd_) != 0)
            fail(statusWriteFailed, errno);
        buffer_.clear();
    }
    if (::close(fd_) != 0 && writing_)
        fail(statusWriteFailed, errno);
    fd_ = -1;
}

int TPanelStream::releaseDescriptor()
{
    // The caller must close the descriptor from now on. close() and the destructor see -1 and
    // return, so bytes still waiting in a writing stream are not put out.
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void TPanelStream::readBytes(void* data, std::size_t n)
{
    if (status_ != statusGood || writing_) {
        // Callers get zeros instead of stale memory, so values read after an error are defined.
        std::memset(data, 0, n);
        if (writing_)
            fail(statusReadFailed);
        return;
    }
    // readPos_ never passes buffer_.size(), so the subtraction cannot wrap. The loop ends when n
    // bytes are waiting or refill finds the end or an error.
    while (!memory_ && buffer_.size() - readPos_ < n && refill()) {
    }
    // A short field is not delivered in part: with 3 bytes left, readU32 returns 0 and the rest
    // counts as consumed. If refill has already failed with an errno, that error is kept.
    if (buffer_.size() - readPos_ < n) {
        std::memset(data, 0, n);
        readPos_ = buffer_.size();
        fail(statusReadFailed);
        return;
    }
    std::memcpy(data, buffer_.data() + readPos_, n);
    readPos_ += n;
}

// Takes in the next piece of the file, so that even a huge file costs no more than a piece.
bool TPanelStream::refill()
{
    // Unread bytes move to the front. If 2 remain and readU32 needs 4, a full chunk makes the
    // buffer 65538 bytes long and the field is whole.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(readPos_));
    readPos_ = 0;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd_, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            fail(statusReadFailed, errno);
            return false;
        }
        buffer_.insert(buffer_.end(), chunk, chunk + got);
        // Zero bytes mean the end of the file, which stops the loop in readBytes.
        return got > 0;
    }
}

void TPanelStream::writeBytes(const void* data, std::size_t n)
{
    if (status_ != statusGood)
        return;
    // A file stream takes data only while its descriptor is open. Disk errors do not show here,
    // since the bytes merely join the buffer.
    if (!writing_ || (!memory_ && fd_ < 0)) {
        fail(statusWriteFailed, EBADF);
        return;
    }
    const auto* p = static_cast<const std::uint8_t*>(data);
    buffer_.insert(buffer_.end(), p, p + n);
}

std::uint8_t TPanelStream::readU8()
{
    std::uint8_t b = 0;
    readBytes(&b, 1);
    return b;
}

std::uint16_t TPanelStream::readU16()
{
    std::uint8_t b[2];
    readBytes(b, 2);
    // Put together by shifts, so the host's byte order does not matter: bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t TPanelStream::readU32()
{
    std::uint8_t b[4];
    readBytes(b, 4);
    // Widened before the shift, because a byte of 0x80 or more moved up 24 places would not fit a
    // signed int.
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int16_t TPanelStream::readI16()
{
    return static_cast<std::int16_t>(readU16());
}

std::uint32_t TPanelStream::readColour()
{
    return readU32();
}

std::string TPanelStream::readCountedString()
{
    const std::uint16_t n = readU16();
    // Tested before the text is allocated or read; a length of exactly 256 still passes.
    if (n > maxCountedString) {
        fail(statusReadFailed);
        return {};
    }
    std::string text(n, '\0');
    readBytes(text.data(), n);
    if (status_ != statusGood)
        return {};
    return text;
}

std::string TPanelStream::readFixedText(std::size_t n)
{
    std::string raw(n, '\0');
    readBytes(raw.data(), n);
    // The n == 0 test also keeps n - 1 below from wrapping.
    if (status_ != statusGood || n == 0)
        return {};
    const std::size_t end = raw.find('\0');
    // All n bytes are consumed wherever the text ends, so the next field starts in the right
    // place. For n = 4, "ABCD" gives "ABC".
    raw.resize(std::min(end == std::string::npos ? n : end, n - 1));
    return raw;
}

// Takes 50 bytes: five 16-bit numbers, eight single bytes and a 32-byte name. The order must match
// writeLogFont.
TLogFont TPanelStream::readLogFont()
{
    TLogFont f;
    f.height = readI16();
    f.width = readI16();
    f.escapement = readI16();
    f.orientation = readI16();
    f.weight = readI16();
    f.italic = readU8();
    f.underline = readU8();
    f.strikeOut = readU8();
    f.charSet = readU8();
    f.outPrecision = readU8();
    f.clipPrecision = readU8();
    f.quality = readU8();
    f.pitchAndFamily = readU8();
    f.faceName = readFixedText(32);
    return f;
}

void TPanelStream::writeU8(std::uint8_t v)
{
    writeBytes(&v, 1);
}

void TPanelStream::writeU16(std::uint16_t v)
{
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    writeBytes(b, 2);
}

void TPanelStream::writeU32(std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 24)};
    writeBytes(b, 4);
}

void TPanelStream::writeI16(std::int16_t v)
{
    writeU16(static_cast<std::uint16_t>(v));
}

void TPanelStream::writeColour(std::uint32_t v)
{
    writeU32(v);
}

void TPanelStream::writeCountedString(std::string_view text)
{
    // Cut before the count is written, so both agree: 300 characters are stored as count 256 and
    // 256 bytes.
    text = text.substr(0, maxCountedString);
    writeU16(static_cast<std::uint16_t>(text.size()));
    writeBytes(text.data(), text.size());
}

void TPanelStream::writeFixedText(std::string_view text, std::size_t n)
{
    if (n == 0)
        return;
    // Without a zero in the text, find returns the largest size_t and n - 1 wins. The last byte is
    // therefore always zero.
    std::string raw(text.substr(0, std::min(text.find('\0'), n - 1)));
    raw.resize(n, '\0');
    writeBytes(raw.data(), n);
}

void TPanelStream::writeLogFont(const TLogFont& f)
{
    // These numbers come back unchanged only within -32768 to 32767.
    writeI16(static_cast<std::int16_t>(f.height));
    writeI16(static_cast<std::int16_t>(f.width));
    writeI16(static_cast<std::int16_t>(f.escapement));
    writeI16(static_cast<std::int16_t>(f.orientation));
    writeI16(static_cast<std::int16_t>(f.weight));
    writeU8(f.italic);
    writeU8(f.underline);
    writeU8(f.strikeOut);
    writeU8(f.charSet);
    writeU8(f.outPrecision);
    writeU8(f.clipPrecision);
    writeU8(f.quality);
    writeU8(f.pitchAndFamily);
    writeFixedText(f.faceName, 32);
}

void TPanelStream::writeWindowHead(const TWindowRecord& rec, std::int16_t childCount)
{
    // Refused before the first byte, so no partial head is added.
    if (childCount < 0) {
        fail(statusWriteFailed);
        return;
    }
    writeU16(rec.status);
    writeU8(rec.flags);
    writeU16(rec.creationOrder);
    writeI16(childCount);
}

void TPanelStream::writeWindowTail(const TWindowRecord& rec)
{
    // The flag was stored in the head, and readWindowTail uses it to know whether these fields
    // follow. Both sides must test it alike.
    if (!(rec.flags & TWindowRecord::flagFromResource)) {
        writeCountedString(rec.title);
        writeU32(rec.style);
        writeU32(rec.exStyle);
        writeI16(static_cast<std::int16_t>(rec.x));
        writeI16(static_cast<std::int16_t>(rec.y));
        writeI16(static_cast<std::int16_t>(rec.width));
        writeI16(static_cast<std::int16_t>(rec.height));
        writeU32(rec.creationParam);
    }
    writeU16(rec.id);
    writeU16(0);  // no scroller record
}

TWindowRecord TPanelStream::readWindowHead(std::int16_t& childCount)
{
    TWindowRecord rec;
    rec.status = readU16();
    rec.flags = readU8();
    rec.creationOrder = readU16();
    childCount = readI16();
    if (childCount < 0) {
        fail(statusReadFailed);
        childCount = 0;
    }
    // A caller looping over the children then does nothing after an error.
    if (status_ != statusGood)
        childCount = 0;
    return rec;
}

// Needs the record from readWindowHead, whose flags decide the layout. Skipped fields keep the
// values they had.
void TPanelStream::readWindowTail(TWindowRecord& rec)
{
    if (!(rec.flags & TWindowRecord::flagFromResource)) {
        rec.title = readCountedString();
        rec.style = readU32();
        rec.exStyle = readU32();
        rec.x = readI16();
        rec.y = readI16();
        rec.width = readI16();
        rec.height = readI16();
        rec.creationParam = readU32();
    }
    rec.id = readU16();
    // No scroller record layout is defined, so a file announcing one cannot be read on.
    if (readU16() != 0)
        fail(statusReadFailed);
}

void TPanelStream::writeWindowRecord(const TWindowRecord& rec)
{
    writeWindowHead(rec, 0);
    writeWindowTail(rec);
}

TWindowRecord TPanelStream::readWindowRecord()
{
    std::int16_t children = 0;
    TWindowRecord rec = readWindowHead(children);
    if (children != 0)
        fail(statusReadFailed);
    // Runs even after a refusal, which is harmless as reads then give zeros; callers test the
    // status before using the record.
    readWindowTail(rec);
    return rec;
}
