#include "plcvar/drivers/s7/PlcProtocolDriverSiemensS7CommunicationIsoOnTCP.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/links/PlcConnectionBase.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// 16-bit reads and writes from this address on reach the driver's own registers and cause no
// exchange with the PLC.
constexpr int FIRST_SYSTEM_REGISTER = 0xFC00;
// 61440 is 0xF000, the same border as the tests against 0xEFFF below. From here on bytes, words,
// double words and strings are not registered for polling.
constexpr int FIRST_IGNORED_ADDRESS = 61440;
// The 4 header bytes and 3 more, with no payload behind them.
constexpr int TPKT_EMPTY = 7;
// Limits for the length field of a frame, which counts the 4 header bytes too. receiveFrame checks
// them before it reads the rest.
constexpr int TPKT_MIN = 16;
constexpr int TPKT_MAX = 487;
// The most bytes thrown away in one go, so that a peer that keeps sending cannot hold process in
// its drain loops.
constexpr int DRAIN_LIMIT = 300;
// Empty frames a peer may send before an answer, per exchange.
constexpr int EMPTY_FRAME_LIMIT = 8;
// Late answers of earlier jobs dropped while waiting for the answer to this one.
constexpr int STALE_ANSWER_LIMIT = 8;
// The longest single wait, so that a shutdown is seen soon.
constexpr DWORD WAIT_SLICE_MS = 100;

// The entry registers describe the plan entry under the cursor, the write registers the request in
// record 0. Numbers not listed here are left to the base class.
enum SystemRegister {
    REG_POLL_INTERVAL = 0xFC04,
    REG_LAST_CONNECT_ERROR = 0xFC08,
    REG_RACK = 0xFC09,
    REG_SLOT = 0xFC0A,
    REG_PLAN_SIZE = 0xFC15,
    REG_PLAN_CURSOR = 0xFC16,
    REG_ENTRY_LETTER = 0xFC19,
    REG_ENTRY_START = 0xFC1A,
    REG_ENTRY_COUNT = 0xFC1B,
    REG_ENTRY_DATABLOCK = 0xFC1E,
    REG_WRITE_LETTER = 0xFC29,
    REG_WRITE_ADDRESS = 0xFC2A,
    REG_WRITE_LENGTH = 0xFC2B,
    REG_WRITE_DATABLOCK = 0xFC2C,
};

bool isDatablockArea(int area) { return area == PLC_AREA_DEFAULT || area == PLC_AREA_DATABLOCK; }
// Depends on the order of the area constants: whatever lies between PLC_AREA_DEFAULT and
// PLC_AREA_OUTPUT counts as byte-addressed.
bool isByteArea(int area) { return area >= PLC_AREA_DEFAULT && area <= PLC_AREA_OUTPUT; }
bool isElementArea(int area) { return area == PLC_AREA_COUNTERS || area == PLC_AREA_TIMERS; }
// A number has to pass this test before it is used as an index into datablocks.
bool validDatablock(int db) { return db >= 1 && db <= 2047; }
// count bytes from address lie in an image; no sum may leave the range of an int.
bool inImage(int address, int count)
{
    return address >= 0 && count >= 0 && address <= S5Datablock::SIZE - count;
}
// The first byte of a counter or timer, or -1 outside the image.
int elementByte(int element) { return element >= 0 && element < S5Datablock::SIZE / 2 ? 2 * element : -1; }

char letterOf(int area)
{
    // The result 0 marks an area without a letter; the write methods test the area first, so no
    // request is placed with it.
    switch (area) {
    case PLC_AREA_DEFAULT:
    case PLC_AREA_DATABLOCK: return 'D';
    case PLC_AREA_INPUT: return 'I';
    case PLC_AREA_MEMORY: return 'M';
    case PLC_AREA_OUTPUT: return 'Q';
    case PLC_AREA_COUNTERS: return 'C';
    case PLC_AREA_TIMERS: return 'T';
    default: return 0;
    }
}

const char* messageNameOfLetter(char letter)
{
    switch (letter) {
    case 'C': return "Counters";
    case 'T': return "Timers";
    case 'I': return "Inputs";
    case 'Q': return "Outputs";
    case 'M': return "Memories";
    default: return "Datablocks";
    }
}

std::string format(const char* pattern, int a, int b = 0, int c = 0)
{
    // Longer texts are cut to 63 characters. Patterns with fewer than three numbers are fine,
    // since surplus arguments are ignored.
    char text[64];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

} // namespace

PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::PlcProtocolDriverSiemensS7CommunicationIsoOnTCP(
    int defaultDatablock, int rack, int slot)
    : defaultDatablock(defaultDatablock), rack(rack), slot(slot)
{
    // Set once for good: buildPlan fills records 1 to PLAN_ENTRIES only and leaves record 0 to the
    // writes.
    requests[0].kind.store(CommunicationAreaS5FW::WRITE);
    frame.reserve(TPKT_MAX);
}

PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::~PlcProtocolDriverSiemensS7CommunicationIsoOnTCP()
{
    // The datablock images are created on demand by markImage and owned here; a slot that never
    // got one holds null, which delete accepts.
    for (auto& block : datablocks)
        delete block.load();
}

// ---- images ----

S5Datablock* PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::image(int area, int db)
{
    // Only looks up and never creates: a datablock nobody has registered gives null, as does a
    // number out of range or an unknown area. Callers have to test the result.
    switch (area) {
    case PLC_AREA_DEFAULT:
    case PLC_AREA_DATABLOCK: {
        const int n = resolveDatablock(db);
        return validDatablock(n) ? datablocks[static_cast<std::size_t>(n)].load() : nullptr;
    }
    case PLC_AREA_INPUT: return &inputs;
    case PLC_AREA_MEMORY: return &marks;
    case PLC_AREA_OUTPUT: return &outputs;
    case PLC_AREA_COUNTERS: return &counters;
    case PLC_AREA_TIMERS: return &timers;
    default: return nullptr;
    }
}

// Requests carry a letter instead of an area, so this finds the image in which the answer to a
// request belongs.
S5Datablock* PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::imageOfLetter(char letter,
                                                                           int datablock)
{
    switch (letter) {
    case 'D': return image(PLC_AREA_DATABLOCK, datablock);
    case 'I': return &inputs;
    case 'M': return &marks;
    case 'Q': return &outputs;
    case 'C': return &counters;
    case 'T': return &timers;
    default: return nullptr;
    }
}

S5Datablock* PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::markImage(int area, int db)
{
    // Registration goes through here rather than through image, because a datablock's image comes
    // into being with its first registration. The other areas have fixed images.
    if (!isDatablockArea(area))
        return image(area, db);
    const int n = resolveDatablock(db);
    if (!validDatablock(n))
        return nullptr;
    auto& slotOfBlock = datablocks[static_cast<std::size_t>(n)];
    // The first test spares the lock once the image exists. The second is needed because two
    // threads can both see null; without it the later one would replace the image, losing the
    // marks of the first and leaking its memory.
    if (!slotOfBlock.load()) {
        std::lock_guard<std::mutex> guard(imagesLock);
        if (!slotOfBlock.load())
            slotOfBlock.store(new S5Datablock);
    }
    // A registration with db 0 sets no flag. buildPlan polls such a block only if its number is
    // defaultDatablock.
    if (db != 0)
        datablockUsed[static_cast<std::size_t>(n)].store(1);
    return slotOfBlock.load();
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::bytesValid(S5Datablock* block, int address,
                                                                 int count) const
{
    // Before the first successful poll, and after a dropped connection, driverState is 0 and
    // nothing counts as valid. A negative address, such as the -1 from elementByte, fails the
    // range test. A count of 0 passes the loop, which is what an empty string needs.
    if (!block || driverState.load() == 0 || !inImage(address, count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!block->valid(address + i))
            return false;
    return true;
}

std::uint32_t PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::bigEndian(S5Datablock* block,
                                                                         int address,
                                                                         int count) const
{
    // The byte at the lowest address is the most significant: 0x12 followed by 0x34 gives 0x1234.
    // A missing image or a range outside it gives 0, so a caller who must tell that from a real 0
    // has to ask for validity first.
    std::uint32_t value = 0;
    if (!inImage(address, count))
        return 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | (block ? block->byte(address + i) : 0);
    return value;
}

// ---- validity and reads ----

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::clearValidPolledBoolean(int area, int db,
                                                                             int bitAddress, int)
{
    // Validity is kept per byte, so this also invalidates the seven other bits of the same byte.
    if (S5Datablock* block = isByteArea(area) ? image(area, db) : nullptr)
        block->clearValid(bitAddress >> 3);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::hasValidPolledBoolean(int area, int db,
                                                                           int bitAddress, int)
{
    return isByteArea(area) && bytesValid(image(area, db), bitAddress >> 3, 1);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::hasValidPolledByte(int area, int db,
                                                                        int address)
{
    return isByteArea(area) && bytesValid(image(area, db), address, 1);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::hasValidPolledInt16(int area, int db,
                                                                         int address, int)
{
    // No poll covers these addresses, so they could never become valid by being read; they are
    // reported valid at once, whatever the area.
    if (address > 0xEFFF)
        return true;
    // Counters and timers are addressed by element and take two bytes each: counter 5 lies in
    // bytes 10 and 11.
    if (isElementArea(area))
        return bytesValid(image(area, db), elementByte(address), 2);
    return isByteArea(area) && bytesValid(image(area, db), address, 2);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::hasValidPolledInt32(int area, int db,
                                                                         int address, int device)
{
    // The double word is tested as two words, at address and address + 2.
    return isByteArea(area) && hasValidPolledInt16(area, db, address, device)
           && (address > 0xEFFF || hasValidPolledInt16(area, db, address + 2, device));
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::hasValidPolledString(int area, int db,
                                                                          int address,
                                                                          int length, int)
{
    S5Datablock* block = isByteArea(area) ? image(area, db) : nullptr;
    // A string starts with two bytes, its maximum and its current length; both must be valid
    // before they can be used.
    if (!bytesValid(block, address, 2))
        return false;
    const int maximum = block->byte(address);
    const int current = block->byte(address + 1);
    // Only the characters in use have to be valid. With a length of 20 and a current length of 5,
    // the first byte must be 20 and the seven bytes from address on must be valid.
    return maximum == length && current <= maximum && bytesValid(block, address + 2, current);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readBoolean(int area, int db, int bitAddress,
                                                                 int device)
{
    if (!isByteArea(area))
        return false;
    // An invalid datablock bit reads as false. Bits of the other areas are taken from the image
    // whatever their validity.
    if (isDatablockArea(area) && !hasValidPolledBoolean(area, db, bitAddress, device))
        return false;
    S5Datablock* block = image(area, db);
    // Bit address 19 is bit 3 of byte 2: 19 >> 3 is 2 and 19 & 7 is 3.
    return block && ((block->byte(bitAddress >> 3) >> (bitAddress & 7)) & 1);
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readByte(int area, int db, int address)
{
    S5Datablock* block = isByteArea(area) ? image(area, db) : nullptr;
    // Validity is not looked at here; a caller who needs it asks hasValidPolledByte.
    return block ? block->byte(address) : 0;
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readInt16(int area, int db, int address, int)
{
    if (address >= FIRST_SYSTEM_REGISTER)
        return readSystemRegister(address);
    if (isElementArea(area))
        return static_cast<int>(bigEndian(image(area, db), elementByte(address), 2));
    // The word comes back unsigned: the bytes FF FE give 65534, not -2.
    return isByteArea(area) ? static_cast<int>(bigEndian(image(area, db), address, 2)) : 0;
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readInt32(int area, int db, int address, int)
{
    // All 32 bits are filled, so here the cast does bring back the sign: FF FF FF FE gives -2.
    return isByteArea(area) ? static_cast<int>(bigEndian(image(area, db), address, 4)) : 0;
}

std::string PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readString(int area, int db,
                                                                       int address, int length,
                                                                       int, int)
{
    S5Datablock* block = isByteArea(area) ? image(area, db) : nullptr;
    // Problems are reported as texts that start with two asterisks, since the return value has no
    // other way to tell them from a string.
    if (!block || !inImage(address, 2) || !block->valid(address) || !block->valid(address + 1))
        return "**";
    const int maximum = block->byte(address);
    const int current = block->byte(address + 1);
    // Lengths of 0 and 255 lie outside the 1 to 254 that pollAddString accepts, so such a first
    // byte is not taken for a string header.
    if (maximum == 0 || maximum == 0xFF)
        return "**ERROR: Not a S7 String.";
    if (maximum != length)
        return "**ERROR: Maximum length does not match.";
    if (current > maximum)
        return "**ERROR: Corrupt S7 String.";
    std::string text;
    for (int i = 0; i < current; ++i)
        text.push_back(static_cast<char>(block->byte(address + 2 + i)));
    return text;
}

std::string PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::getVariableDesignation(
    int area, int db, int size, int address, int)
{
    const int n = resolveDatablock(db);
    const bool datablock = isDatablockArea(area);
    // size is in bits. A single bit has a name only in a datablock, where bit address 19 of
    // datablock 5 becomes DB5.DBX2.3; combinations without a name end in the question mark.
    switch (size) {
    case 1:
        if (datablock)
            return format("DB%d.DBX%d.%d", n, address >> 3, address & 7);
        break;
    case 8:
        if (datablock)
            return format("DB%d.DBB%d", n, address);
        if (area == PLC_AREA_INPUT) return format("IB%d", address);
        if (area == PLC_AREA_MEMORY) return format("MB%d", address);
        if (area == PLC_AREA_OUTPUT) return format("QB%d", address);
        break;
    case 16:
        if (datablock)
            return format("DB%d.DBW%d", n, address);
        if (area == PLC_AREA_INPUT) return format("IW%d", address);
        if (area == PLC_AREA_MEMORY) return format("MW%d", address);
        if (area == PLC_AREA_OUTPUT) return format("QW%d", address);
        if (area == PLC_AREA_REGISTER)
            return format(address < FIRST_IGNORED_ADDRESS ? "R%d" : "System.R%d", address);
        break;
    case 32:
        if (datablock)
            return format("DB%d.DBD%d", n, address);
        if (area == PLC_AREA_INPUT) return format("ID%d", address);
        if (area == PLC_AREA_MEMORY) return format("MD%d", address);
        if (area == PLC_AREA_OUTPUT) return format("QD%d", address);
        break;
    default: break;
    }
    return "?";
}

std::string PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::protocolName()
{
    return format("Siemens S7 (ISO on TCP) rack = %d slot = %d", rack.load(), slot.load());
}

// ---- registration ----

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollAddBoolean(int area, int db,
                                                                    int bitAddress, int)
{
    if (bitAddress == 0xFFFF || !isByteArea(area))
        return;
    // Marks the whole byte, so bits 16 to 23 together cost the plan a single byte.
    if (S5Datablock* block = markImage(area, db))
        block->mark(bitAddress >> 3);
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollAddByte(int area, int db, int address)
{
    if (address >= FIRST_IGNORED_ADDRESS || !isByteArea(area))
        return;
    if (S5Datablock* block = markImage(area, db))
        block->mark(address);
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollAddInt16(int area, int db, int address,
                                                                  int)
{
    if (address < 0 || address >= FIRST_IGNORED_ADDRESS || !(isByteArea(area) || isElementArea(area)))
        return;
    S5Datablock* block = markImage(area, db);
    if (!block)
        return;
    const int first = isElementArea(area) ? elementByte(address) : address;
    block->mark(first);
    block->mark(first + 1);
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollAddInt32(int area, int db, int address,
                                                                  int)
{
    if (address >= FIRST_IGNORED_ADDRESS || !isByteArea(area))
        return;
    if (S5Datablock* block = markImage(area, db))
        for (int i = 0; i < 4; ++i)
            block->mark(address + i);
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollAddString(int area, int db, int address,
                                                                   int length, int)
{
    if (length < 1 || length > 254 || address >= FIRST_IGNORED_ADDRESS || !isByteArea(area))
        return;
    // The two length bytes in front are marked as well: a string of length 20 takes 22 bytes.
    if (S5Datablock* block = markImage(area, db))
        for (int i = 0; i < length + 2; ++i)
            block->mark(address + i);
}

// Only leaves a request. The plan is rebuilt inside process, between two transactions, so no entry
// changes while it is being polled.
void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollStart() { rebuildRequest.store(1); }

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollStop()
{
    // The marks in the images stay, so a later pollStart can build the plan again. Writes do not
    // depend on the plan and still go out.
    for (int i = 1; i <= PLAN_ENTRIES; ++i)
        requests[static_cast<std::size_t>(i)].enabled.store(0);
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::setPollInterval(int milliseconds)
{
    // A negative interval becomes 0, with which polls follow each other without a pause.
    pollInterval.store(milliseconds < 0 ? 0 : milliseconds);
}

// ---- system registers ----

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readSystemRegister(int index)
{
    // The fields are separate atomics, so registers read one after another while the plan is
    // rebuilt or the cursor moves on can describe different entries.
    const CommunicationAreaS5FW& entry = requests[static_cast<std::size_t>(planCursor.load())];
    const CommunicationAreaS5FW& write = requests[0];
    switch (index) {
    case REG_POLL_INTERVAL: return pollInterval.load();
    case REG_LAST_CONNECT_ERROR: return lastConnectError.load();
    case REG_RACK: return rack.load();
    case REG_SLOT: return slot.load();
    case REG_PLAN_SIZE: return planSize.load();
    case REG_PLAN_CURSOR: return planCursor.load();
    case REG_ENTRY_LETTER: return entry.areaLetter.load();
    case REG_ENTRY_START: return entry.start.load();
    case REG_ENTRY_COUNT: return entry.count.load();
    case REG_ENTRY_DATABLOCK:
        return entry.areaLetter.load() == 'D' ? resolveDatablock(entry.datablock.load()) : 0;
    case REG_WRITE_LETTER: return write.areaLetter.load();
    case REG_WRITE_ADDRESS: return write.start.load();
    case REG_WRITE_LENGTH: return write.count.load();
    case REG_WRITE_DATABLOCK: return write.datablock.load();
    default: return PlcProtocolDriverTransaction::readSystemRegister(index);
    }
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeSystemRegister(int index, int value)
{
    switch (index) {
    case REG_POLL_INTERVAL: setPollInterval(value); return true;
    case REG_LAST_CONNECT_ERROR: lastConnectError.store(value); return true;
    case REG_RACK:
    case REG_SLOT:
        // The same limits as in connect, so a value that could not be used for connecting is
        // refused here already.
        if (value < 0 || value > (index == REG_RACK ? 7 : 31))
            return false;
        (index == REG_RACK ? rack : slot).store(value);
        // Rack and slot take part only in connecting, so a new value needs a new connection. The
        // flag is set after the value; process then drops the connection, and connect reads both
        // again.
        reconnectRequest.store(1);
        return true;
    default: return PlcProtocolDriverTransaction::writeSystemRegister(index, value);
    }
}

// ---- writes ----

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::placeWrite(char letter, int datablock,
                                                                 int start, int count,
                                                                 std::uint32_t value,
                                                                 int byteCount, int bitAddress,
                                                                 bool bitState, bool lifeBit)
{
    CommunicationAreaS5FW& write = requests[0];
    return placeWriteAndWait(
        write,
        [&] {
            // A text left by an earlier write is not this one's.
            if (!lifeBit)
                clearLastWriteError();
            write.lifeBit = lifeBit;
            write.bitWrite = bitAddress >= 0;
            write.bitMask = static_cast<std::uint8_t>(1u << (bitAddress & 7));
            write.bitState = bitState;
            write.areaLetter.store(letter);
            write.datablock.store(datablock);
            write.start.store(start);
            write.count.store(count);
            for (int i = 0; i < byteCount; ++i)
                write.value[i] = static_cast<std::uint8_t>(value >> (8 * (byteCount - 1 - i)));
        },
        messageNameOfLetter(letter));
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeByte(int area, int db, int address,
                                                               int value)
{
    if (isDatablockArea(area) && !validDatablock(resolveDatablock(db))) {
        setLastWriteError("A byte variable can not be written to the datablock %d using the %s "
                          "protocol.",
                          resolveDatablock(db), protocolName().c_str());
        return false;
    }
    if (!isByteArea(area) || !S5Datablock::inRange(address)) {
        setLastWriteError("A byte variable can not be written to the variable area %s using the "
                          "%s protocol.",
                          areaMessageName(area), protocolName().c_str());
        return false;
    }
    // Only the low 8 bits are sent: 300 is 0x12C and goes out as 0x2C, which is 44.
    return placeWrite(letterOf(area), resolveDatablock(db), address, 1,
                      static_cast<std::uint32_t>(value), 1);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeBoolean(int area, int db, int bitAddress,
                                                                  int state, int)
{
    const int address = bitAddress >> 3;
    if (isDatablockArea(area) && !validDatablock(resolveDatablock(db))) {
        setLastWriteError("A byte variable can not be written to the datablock %d using the %s "
                          "protocol.",
                          resolveDatablock(db), protocolName().c_str());
        return false;
    }
    if (!isByteArea(area) || bitAddress < 0 || !S5Datablock::inRange(address)) {
        setLastWriteError("A byte variable can not be written to the variable area %s using the "
                          "%s protocol.",
                          areaMessageName(area), protocolName().c_str());
        return false;
    }
    // The byte is read inside the write, so the other bits go back as the PLC holds them.
    return placeWrite(letterOf(area), resolveDatablock(db), address, 1, 0, 1, bitAddress,
                      state != 0);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writableWord(const char* variable, int area,
                                                                   int db, int address)
{
    if (!isByteArea(area) || !S5Datablock::inRange(address)) {
        setLastWriteError("A %s variable can not be written to the variable area %s using the %s "
                          "protocol.",
                          variable, areaMessageName(area), protocolName().c_str());
        return false;
    }
    if (isDatablockArea(area) && !validDatablock(resolveDatablock(db))) {
        setLastWriteError("A %s variable can not be written to the datablock %d using the %s "
                          "protocol.",
                          variable, resolveDatablock(db), protocolName().c_str());
        return false;
    }
    return true;
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeInt16(int area, int db, int address,
                                                                int value, int)
{
    if (address >= FIRST_SYSTEM_REGISTER)
        return writeSystemRegister(address, value);
    const auto word = static_cast<std::uint32_t>(value) & 0xFFFF;
    if (isElementArea(area) && address >= 0 && address < S5Datablock::SIZE / 2)
        return placeWrite(letterOf(area), 0, address, 1, word, 2);
    if (!writableWord("16 bit integer", area, db, address))
        return false;
    return placeWrite(letterOf(area), resolveDatablock(db), address, 2, word, 2);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeInt32(int area, int db, int address,
                                                                int value, int)
{
    if (address >= FIRST_SYSTEM_REGISTER)
        return address == REG_COMPLETED_WRITES && writeSystemRegister(address, value);
    if (!writableWord("32 bit integer", area, db, address))
        return false;
    return placeWrite(letterOf(area), resolveDatablock(db), address, 4,
                      static_cast<std::uint32_t>(value), 4);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeFloat(int area, int db, int address,
                                                                float value, int)
{
    if (!writableWord("floating point", area, db, address))
        return false;
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return placeWrite(letterOf(area), resolveDatablock(db), address, 4, bits, 4);
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeLifeBitWord(int, int,
                                                                      int lifeBitAddress,
                                                                      int value, int device)
{
    (void)device;
    // The address counts bits while a whole word is written, starting at the byte that holds the
    // bit: bit address 19 writes bytes 2 and 3. The target is the default datablock, whatever area
    // and datablock the caller names.
    const int address = lifeBitAddress >> 3;
    if (lifeBitAddress < 0 || !S5Datablock::inRange(address) || !validDatablock(defaultDatablock))
        return false;
    return placeWrite('D', defaultDatablock, address, 2, static_cast<std::uint32_t>(value) & 0xFFFF,
                      2, -1, false, true);
}

// ---- the exchange ----

PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::Clock::time_point
PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::nextProcessTime()
{
    // Every exchange runs inside one process call, so only a due poll, a placed write or a
    // connection to take down or build brings the next one.
    if (awaitingReset || reconnectRequest.load() || rebuildRequest.load() || requests[0].pending.load())
        return Clock::now();
    if (!connected.load() || planSize.load() == 0 || nothingToPoll)
        return Clock::time_point::max();
    return pollDueAt();
}

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::awaitingAnswer() { return false; }

bool PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::receiveBytes(PlcConnectionBase& link,
                                                                   std::uint8_t* into, int count,
                                                                   DWORD deadline)
{
    int got = 0;
    while (got < count) {
        const int taken = link.readBytes(into + got, count - got);
        if (taken > 0) {
            got += taken;
            continue;
        }
        const DWORD now = GetTickCount();
        const auto left = static_cast<std::int32_t>(deadline - now);
        if (left <= 0 || isShuttingDown())
            return false;
        const DWORD slice = std::min<DWORD>(static_cast<DWORD>(left), WAIT_SLICE_MS);
        // A wait that ends early with nothing to read means the peer has closed.
        if (!link.waitForBytes(1, slice) && link.bytesWaiting() == 0
            && GetTickCount() - now + 5 < slice)
            return false;
    }
    return true;
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::receiveFrame(PlcConnectionBase& link,
                                                                  DWORD deadline)
{
    for (int empty = 0;; ++empty) {
        // Each round starts with just the header, so nothing of the previous frame is left in the
        // buffer.
        frame.assign(4, 0);
        if (!receiveBytes(link, frame.data(), 4, deadline))
            return ERROR_TIMEOUT;
        // The length is sent high byte first and includes the header: 00 16 means 22 bytes, of
        // which 18 are still to come.
        const int length = frame[2] << 8 | frame[3];
        if (length == TPKT_EMPTY) {
            // Keep-alive frames carry nothing; a peer sending only those has not answered.
            std::uint8_t cotp[3];
            // The three bytes have to be taken off the link, or the next header would be read from
            // the middle of this frame. Eight empty frames are skipped; the ninth ends the wait.
            if (empty >= EMPTY_FRAME_LIMIT || !receiveBytes(link, cotp, 3, deadline))
                return ERROR_TIMEOUT;
            continue;
        }
        // The rest of such a frame stays unread and the stream is out of step, so callers drop the
        // connection on this code.
        if (length < TPKT_MIN || length > TPKT_MAX)
            return ERROR_FRAME_LENGTH;
        frame.resize(static_cast<std::size_t>(length));
        if (!receiveBytes(link, frame.data() + 4, length - 4, deadline))
            return ERROR_TIMEOUT;
        return 0;
    }
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::exchange(PlcConnectionBase& link,
                                                              S7Frame::Bytes request, bool job)
{
    // The two steps of connecting run without a reference check; each read or write gets the next
    // number, which wraps from 65535 to 0. The request is passed by value, so the number goes into
    // this call's own copy.
    if (job) {
        pduReference = static_cast<std::uint16_t>(pduReference + 1);
        S7Frame::setPduReference(request, pduReference);
    }
    if (!link.send(request.data(), static_cast<int>(request.size())))
        return ERROR_SEND;
    // One deadline covers all frames of the exchange, so late answers and empty frames cannot
    // stretch it.
    const DWORD deadline = GetTickCount() + RECEIVE_TIMEOUT_MS;
    for (int stale = 0;; ++stale) {
        if (const int code = receiveFrame(link, deadline))
            return code;
        // On success the answer stays in frame until the next exchange overwrites it; callers have
        // to take out what they need first.
        if (!job || S7Frame::pduReference(frame) == pduReference)
            return 0;
        // The answer to a job that was given up on: never let it pass for this one's.
        if (stale >= STALE_ANSWER_LIMIT)
            return ERROR_TIMEOUT;
    }
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::connect(PlcConnectionBase& link)
{
    const int r = rack.load();
    const int s = slot.load();
    // Tested before anything is sent, so process can keep the link on this code and simply try
    // again on its next call.
    if (r < 0 || r > 7 || s < 0 || s > 31)
        return ERROR_RACK_SLOT;
    if (const int code = exchange(link, S7Frame::connectionRequest(connectionType, r, s), false))
        return code;
    if (frame.size() != S7Frame::CONNECTION_CONFIRM_LENGTH)
        return ERROR_FRAME_LENGTH;
    if (frame[5] != S7Frame::COTP_CONNECTION_CONFIRM)
        return ERROR_NOT_CONFIRMED;
    // The second step is possible only once the PLC has confirmed the connection; its answer
    // brings the PDU size.
    if (const int code = exchange(link, S7Frame::setupCommunication(), false))
        return code;
    if (frame.size() != S7Frame::SETUP_ANSWER_LENGTH || frame[S7Frame::ERROR_CLASS_OFFSET] != 0
        || frame[S7Frame::ERROR_CLASS_OFFSET + 1] != 0)
        return ERROR_SETUP;
    const int pdu = frame[S7Frame::PDU_SIZE_OFFSET] << 8 | frame[S7Frame::PDU_SIZE_OFFSET + 1];
    // Reads and writes derive their size per request from this number, so a connection without a
    // usable one is refused.
    if (pdu == 0)
        return ERROR_SETUP;
    negotiatedPduSize.store(pdu);
    return 0;
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readEntry(PlcConnectionBase& link,
                                                               const CommunicationAreaS5FW& entry,
                                                               std::vector<std::uint8_t>& data)
{
    const char letter = entry.areaLetter.load();
    const int elementSize = S7Frame::elementSize(letter);
    const int perRequest = S7Frame::readElementsPerRequest(negotiatedPduSize.load(), letter);
    const int datablock = resolveDatablock(entry.datablock.load());
    data.clear();
    // With less than one element per request the loop below would never get anywhere.
    if (perRequest < 1)
        return ERROR_SETUP;
    for (int done = 0; done < entry.count.load();) {
        // Splits an entry that is larger than one answer: with 200 elements per request, a count
        // of 510 is read as 200, 200 and 110.
        const int count = std::min(perRequest, entry.count.load() - done);
        if (const int code = exchange(link, S7Frame::readRequest(letter, datablock,
                                                                  entry.start.load() + done, count)))
            return code;
        // Has to come before the subtraction below, which is unsigned and would wrap to a huge
        // number for a short frame.
        if (frame.size() < S7Frame::READ_DATA_OFFSET)
            return ERROR_ANSWER_LENGTH;
        // The answer must hold exactly what was asked for; fewer or more bytes would shift all
        // data that follow in the image.
        if (frame.size() - S7Frame::READ_DATA_OFFSET != static_cast<std::size_t>(count * elementSize)
            || frame[S7Frame::ITEM_RETURN_CODE_OFFSET] != S7Frame::ITEM_SUCCESS)
            return ERROR_READ_DATA;
        data.insert(data.end(), frame.begin() + S7Frame::READ_DATA_OFFSET, frame.end());
        done += count;
    }
    return 0;
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeEntry(PlcConnectionBase& link,
                                                                const CommunicationAreaS5FW& entry)
{
    const char letter = entry.areaLetter.load();
    const int elementSize = S7Frame::elementSize(letter);
    const int byteCount = entry.count.load() * elementSize;
    // A write is not split like a read, because its value must arrive in one piece; if it does not
    // fit into one request, nothing is sent.
    if (S7Frame::writeElementsPerRequest(negotiatedPduSize.load(), letter) * elementSize < byteCount)
        return ERROR_SETUP;
    if (const int code = exchange(link, S7Frame::writeRequest(letter, entry.datablock.load(),
                                                              entry.start.load(),
                                                              entry.value, byteCount)))
        return code;
    if (frame.size() != S7Frame::WRITE_ANSWER_LENGTH)
        return ERROR_ANSWER_LENGTH;
    // The error class pair speaks for the whole job, the return code for the single item, so both
    // have to report success. This code means that the PLC answered but refused, and
    // writeTransaction keeps the connection for it.
    if (frame[S7Frame::ERROR_CLASS_OFFSET] != 0 || frame[S7Frame::ERROR_CLASS_OFFSET + 1] != 0
        || frame[S7Frame::ITEM_RETURN_CODE_OFFSET] != S7Frame::ITEM_SUCCESS)
        return ERROR_WRITE_ANSWER;
    return 0;
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::invalidateAll()
{
    for (auto& block : datablocks)
        if (S5Datablock* image = block.load())
            image->clearAllValid();
    for (S5Datablock* image : {&inputs, &marks, &outputs, &counters, &timers})
        image->clearAllValid();
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::dropConnection(PlcConnectionBase& link)
{
    // What was read over this connection counts again only when read over the next one.
    invalidateAll();
    // From here on bytesValid refuses everything until a poll over the next connection succeeds.
    driverState.store(0);
    connected.store(0);
    link.requestReset();
    // The reset has only been asked for. This flag keeps process from connecting again over the
    // link that is about to go down.
    awaitingReset = true;
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::pollTransaction(PlcConnectionBase& link,
                                                                      CommunicationAreaS5FW& entry)
{
    pollStarted(pollInterval.load());
    std::vector<std::uint8_t> data;
    const int code = readEntry(link, entry, data);
    if (code != 0) {
        lastErrorCode.store(code);
        dropConnection(link);
    } else {
        countPollAnswer(static_cast<std::uint32_t>(data.size()));
        driverState.store(1);
        const char letter = entry.areaLetter.load();
        const int first = entry.start.load() * S7Frame::elementSize(letter);
        if (S5Datablock* block = imageOfLetter(letter, entry.datablock.load()))
            block->store(first, data.data(), static_cast<int>(data.size()));
    }
    entry.pending.store(0);
}

int PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::readBitWriteByte(PlcConnectionBase& link,
                                                                       CommunicationAreaS5FW& write)
{
    const char letter = write.areaLetter.load();
    if (const int code = exchange(link, S7Frame::readRequest(letter, write.datablock.load(),
                                                              write.start.load(), 1)))
        return code;
    // Exactly one data byte is expected; anything else must not be used as the base for the write.
    if (frame.size() != S7Frame::READ_DATA_OFFSET + 1u
        || frame[S7Frame::ITEM_RETURN_CODE_OFFSET] != S7Frame::ITEM_SUCCESS)
        return ERROR_READ_DATA;
    const std::uint8_t byte = frame[S7Frame::READ_DATA_OFFSET];
    // Changes only the masked bit: with mask 0x08, setting turns 0x41 into 0x49 and clearing turns
    // 0x49 back into 0x41. The result goes where writeEntry takes its value from.
    write.value[0] = write.bitState ? (byte | write.bitMask)
                                    : static_cast<std::uint8_t>(byte & ~write.bitMask);
    return 0;
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::writeTransaction(PlcConnectionBase& link)
{
    CommunicationAreaS5FW& write = requests[0];
    int code = write.bitWrite ? readBitWriteByte(link, write) : 0;
    // Remembers which step failed, since code alone cannot tell a failed read from a failed write
    // when the error text is chosen.
    const bool unread = code != 0;
    if (code == 0)
        code = writeEntry(link, write);
    if (code != 0) {
        lastErrorCode.store(code);
        // The life bit's failures are its own; a client's write reports only what it caused.
        const char* area = messageNameOfLetter(write.areaLetter.load());
        if (!write.lifeBit && unread)
            setLastWriteError("Error %d when reading the byte of a bit to write in variable area "
                              "%s using the %s protocol; the bit was not written.",
                              code, area, protocolName().c_str());
        else if (!write.lifeBit)
            setLastWriteError("Error %d when writing to variable area %s using the %s protocol.",
                              code, area, protocolName().c_str());
        // Only a refusal leaves the exchange in step; after anything else a late answer could
        // still arrive, so the connection starts over.
        if (code != ERROR_WRITE_ANSWER && code != ERROR_READ_DATA)
            dropConnection(link);
    } else if (S7Frame::elementSize(write.areaLetter.load()) == 1 && write.count.load() == 1) {
        // Only a byte write goes into the image at once; wider values come with the next poll.
        if (S5Datablock* block = imageOfLetter(write.areaLetter.load(), write.datablock.load()))
            block->store(write.start.load(), write.value, 1);
    }
    // Comes last because it ends the writer's wait: the error text and the image have to be in
    // place by then.
    completeWrite(write, code != 0);
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::buildPlan()
{
    // Clears the previous plan first, or entries beyond the new size would still be polled.
    for (int i = 1; i <= PLAN_ENTRIES; ++i)
        requests[static_cast<std::size_t>(i)].enabled.store(0);
    int size = 0;
    auto add = [&](char letter, int datablock, S5Datablock& block, int window) {
        for (const S5Datablock::Run& run : block.markedRuns(window, S7Frame::elementSize(letter))) {
            // Runs that find the plan full get no entry and are not polled. Datablocks are added
            // first, so the areas added later are the first to go without.
            if (size == PLAN_ENTRIES)
                return;
            // Counting up before use puts the first run into record 1 and leaves record 0 to the
            // writes.
            CommunicationAreaS5FW& entry = requests[static_cast<std::size_t>(++size)];
            entry.kind.store(CommunicationAreaS5FW::READ);
            entry.areaLetter.store(letter);
            entry.datablock.store(datablock);
            entry.start.store(run.start);
            entry.count.store(run.count);
            entry.pending.store(0);
            entry.failed.store(0);
            entry.enabled.store(1);
        }
    };
    for (int db = 1; db < DATABLOCKS; ++db) {
        S5Datablock* block = datablocks[static_cast<std::size_t>(db)].load();
        // An image alone is not enough: the block must have been registered by number or be the
        // default datablock.
        if (block && (datablockUsed[static_cast<std::size_t>(db)].load() || db == defaultDatablock))
            add('D', db, *block, 510);
    }
    add('M', 0, marks, 254);
    add('I', 0, inputs, 126);
    add('Q', 0, outputs, 126);
    add('C', 0, counters, 254);
    add('T', 0, timers, 254);
    planSize.store(size);
    // Standing on the last record makes the next step wrap to record 1, so a new plan starts with
    // its first entry.
    planCursor.store(PLAN_ENTRIES);
}

CommunicationAreaS5FW* PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::nextPlanEntry()
{
    int cursor = planCursor.load();
    // Goes round robin from the record after the last one polled. The full number of steps comes
    // back to the starting record, so a plan with a single entry finds it again each time. If none
    // is enabled the result is null.
    for (int step = 0; step < PLAN_ENTRIES; ++step) {
        if (++cursor > PLAN_ENTRIES) {
            cursor = 1;
            planCycleWrapped();
        }
        CommunicationAreaS5FW& entry = requests[static_cast<std::size_t>(cursor)];
        if (entry.enabled.load()) {
            planCursor.store(cursor);
            return &entry;
        }
    }
    planCursor.store(cursor);
    return nullptr;
}

void PlcProtocolDriverSiemensS7CommunicationIsoOnTCP::process(PlcConnectionBase* link, bool running)
{
    PlcProtocolDriverTransaction::process(link, running);

    if (reconnectRequest.exchange(0) && connected.load())
        dropConnection(*link);
    if (awaitingReset) {
        // The reset happens at the link's next read; connect again only once it is down.
        link->discardWaiting(DRAIN_LIMIT);
        if (link->isConnected())
            return;
        awaitingReset = false;
    }

    if (!link->isConnected()) {
        if (connected.exchange(0))
            invalidateAll();
        driverState.store(0);
    } else if (!connected.load()) {
        const int code = connect(*link);
        lastConnectError.store(code);
        if (code == 0)
            connected.store(1);
        else if (code != ERROR_RACK_SLOT)
            dropConnection(*link);
    }

    if (rebuildRequest.exchange(0))
        buildPlan();

    CommunicationAreaS5FW& write = requests[0];
    if (!connected.load() || !link->isConnected()) {
        // Nobody will carry out a write now: fail it rather than leave the writer waiting.
        if (write.pending.load()) {
            if (!write.lifeBit)
                setLastWriteError("The write to variable area %s using the %s protocol failed: "
                                  "there is no connection to the PLC.",
                                  messageNameOfLetter(write.areaLetter.load()),
                                  protocolName().c_str());
            completeWrite(write, true);
        }
        return;
    }
    CommunicationAreaS5FW* entry = nullptr;
    if (!write.pending.load()) {
        if (!pollDue())
            return;
        entry = nextPlanEntry();
        // A plan withdrawn by poll stop: the channel waits for the next poll start.
        nothingToPoll = entry == nullptr;
        if (!entry)
            return;
        entry->pending.store(1);
    }

    link->discardWaiting(DRAIN_LIMIT);
    if (entry)
        pollTransaction(*link, *entry);
    else
        writeTransaction(*link);
}
