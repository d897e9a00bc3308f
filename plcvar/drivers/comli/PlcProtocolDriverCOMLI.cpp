/*
 * Runs a COMLI master for one slave: polled I/O bytes and registers land in images that the read
 * methods serve, and writes travel through record 0 of the same request array. Callers mark cells,
 * read images or place a write, while process moves the traffic, one transaction at a time. A
 * transaction runs from startTransaction through sendPiece; receive then collects bytes until
 * handleAnswer stores data, sends a further piece or closes it through endTransaction. These steps
 * share activeRecord, the stamps and the response timer. statisticsTick has to run before process,
 * since it supplies the elapsed time and counts that timer down.
 */
#include "plcvar/drivers/comli/PlcProtocolDriverCOMLI.h"

#include "plcvar/drivers/comli/ComliFrame.h"
#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/links/PlcConnectionBase.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// 16-bit accesses from this address up are diverted to the driver's own system registers before
// the area is looked at, so they cause no traffic to the slave.
constexpr int FIRST_SYSTEM_REGISTER = 0xFC00;
constexpr int DRAIN_LIMIT = 300;

enum SystemRegister {
    REG_POLL_INTERVAL = 0xFC04,
    REG_TOTAL_RETRIES = 0xFC14,
    REG_PLAN_SIZE = 0xFC15,
    REG_CURRENT_RECORD = 0xFC16,
    REG_CURRENT_TYPE = 0xFC19,
    REG_WRITE_TYPE = 0xFC29,
    REG_CHECKSUM_ERRORS = 0xFC50,
    REG_STAMP_ERRORS = 0xFC51,
    REG_BAD_TYPES = 0xFC52,
    REG_UNEXPECTED_ANSWERS = 0xFC53,
    REG_LAST_UNEXPECTED_POLL = 0xFC54,
    REG_LAST_UNEXPECTED_WRITE = 0xFC55,
    REG_WRONG_ADDRESS = 0xFC56,
};

constexpr char ACK = 0x06;

// The default area counts both as bit area and as register area: the data size decides, so a
// boolean there means an I/O bit and an integer there means a register.
bool isBitArea(int area) { return area == PLC_AREA_DEFAULT || area == PLC_AREA_MEMORY; }
bool isRegisterArea(int area) { return area == PLC_AREA_DEFAULT || area == PLC_AREA_REGISTER; }

// The pattern must take exactly one int. snprintf cuts the text at 31 characters, so patterns have
// to stay short.
std::string format(const char* pattern, int value)
{
    char text[32];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The first request to a slave carries '0', and later ones alternate: X, 0, 1, 2, 1, 2. The '0'
// does not come back until the driver is constructed again.
char nextStamp(char stamp) { return stamp == 'X' ? '0' : stamp == '1' ? '2' : '1'; }

} // namespace

// The slave number is taken as given; startTransaction tests its range before it is used as an
// index into stamps. 'X' marks a slave that has not been sent a request yet.
PlcProtocolDriverCOMLI::PlcProtocolDriverCOMLI(int slaveID) : slaveAddress(slaveID)
{
    stamps.fill('X');
    for (CommunicationAreaComli& record : requests)
        record.slaveAddress.store(slaveID);
    requests[0].messageType.store('0');
}

// ---- reads and validity ----

void PlcProtocolDriverCOMLI::clearValidPolledBoolean(int area, int, int bitAddress, int)
{
    if (isBitArea(area))
        ioPolled.clearBitValid(bitAddress);
}

bool PlcProtocolDriverCOMLI::hasValidPolledBoolean(int area, int, int bitAddress, int)
{
    if (isBitArea(area))
        return ioPolled.bitValid(bitAddress);
    // Register bits are numbered through the whole register area, 16 to a register: bit address 83
    // is bit 3 of register 5, since 83 >> 4 is 5 and 83 & 15 is 3.
    return area == PLC_AREA_REGISTER && registersPolled.valid(bitAddress >> 4);
}

bool PlcProtocolDriverCOMLI::hasValidPolledInt16(int area, int, int address, int)
{
    if (isRegisterArea(area))
        return registersPolled.valid(address);
    // A 16-bit value of the I/O bits is two whole bytes.
    return area == PLC_AREA_MEMORY && ioPolled.byteValid(address >> 3)
           && ioPolled.byteValid((address >> 3) + 1);
}

bool PlcProtocolDriverCOMLI::hasValidPolledInt32(int area, int, int address, int)
{
    // The driver's own registers from 0xF000 up always count as valid.
    return isRegisterArea(area) && registersPolled.valid(address)
           && (address > 0xEFFF || registersPolled.valid(address + 1));
}

bool PlcProtocolDriverCOMLI::hasValidPolledString(int, int, int, int, int) { return false; }

bool PlcProtocolDriverCOMLI::readBoolean(int area, int, int bitAddress, int)
{
    // An I/O bit without a valid polled value reads as false, so a caller that must tell "off"
    // from "unknown" has to ask hasValidPolledBoolean as well.
    if (isBitArea(area))
        return ioPolled.bitValid(bitAddress) && ioPolled.bit(bitAddress);
    return area == PLC_AREA_REGISTER
           && ((registersPolled.value(bitAddress >> 4) >> (bitAddress & 15)) & 1);
}

int PlcProtocolDriverCOMLI::readInt16(int area, int, int address, int)
{
    if (address >= FIRST_SYSTEM_REGISTER)
        return readSystemRegister(address);
    if (isRegisterArea(area))
        return registersPolled.value(address);
    // The address counts bits, and the byte that holds it becomes the high half. Address 16 gives
    // byte 2 * 256 + byte 3; addresses 17 to 23 give the same word, because the low three bits are
    // shifted out.
    if (area == PLC_AREA_MEMORY)
        return ioPolled.byte(address >> 3) * 256 + ioPolled.byte((address >> 3) + 1);
    return 0;
}

int PlcProtocolDriverCOMLI::readInt32(int area, int, int address, int)
{
    if (!isRegisterArea(area) || !ComliRegRam::inRange(address))
        return 0;
    // The lower register holds the high half: 1 in register 10 and 2 in register 11 give 65538.
    // The shift is done unsigned, so a set top bit does not overflow an int before the cast.
    return static_cast<int>(static_cast<std::uint32_t>(registersPolled.value(address)) << 16
                            | registersPolled.value(address + 1));
}

std::string PlcProtocolDriverCOMLI::readString(int, int, int, int, int, int) { return {}; }

std::string PlcProtocolDriverCOMLI::getVariableDesignation(int area, int, int size, int address,
                                                           int)
{
    // Bit addresses appear in octal, so bit 15 is shown as M17, while register numbers stay
    // decimal.
    if (size == 1 && isBitArea(area))
        return format("M%o", address);
    if ((size == 16 || size == 32) && (isBitArea(area) || area == PLC_AREA_REGISTER))
        return format(size == 16 ? "R%d" : "DR%d", address);
    return "?";
}

std::string PlcProtocolDriverCOMLI::protocolName() { return "COMLI"; }

// ---- registration ----

void PlcProtocolDriverCOMLI::pollAddBoolean(int area, int, int bitAddress, int)
{
    if (isBitArea(area))
        ioPolled.mark(bitAddress >> 3);
    else if (area == PLC_AREA_REGISTER)
        registersPolled.mark(bitAddress >> 4);
}

void PlcProtocolDriverCOMLI::pollAddInt16(int area, int, int address, int)
{
    if (isRegisterArea(area)) {
        registersPolled.mark(address);
    } else if (area == PLC_AREA_MEMORY) {
        // Both bytes that a 16-bit read of the I/O bits returns.
        ioPolled.mark(address >> 3);
        ioPolled.mark((address >> 3) + 1);
    }
}

void PlcProtocolDriverCOMLI::pollAddInt32(int area, int db, int address, int device)
{
    // Both registers must exist before either is marked, so a double register at the very end of
    // the range is not polled by half.
    if (!ComliRegRam::inRange(address) || !ComliRegRam::inRange(address + 1))
        return;
    pollAddInt16(area, db, address, device);
    pollAddInt16(area, db, address + 1, device);
}

void PlcProtocolDriverCOMLI::pollAddString(int, int, int, int, int) {}

// Only raises a flag. The plan is rebuilt in process once no transaction is under way, because
// buildPlan overwrites the records that a running transaction still reads.
void PlcProtocolDriverCOMLI::pollStart() { rebuildRequest.store(1); }

// A disabled record is passed over by nextPendingRecord even if it is still pending. A poll
// already sent runs to its normal end.
void PlcProtocolDriverCOMLI::pollStop()
{
    for (int i = 1; i <= PLAN_ENTRIES; ++i)
        requests[static_cast<std::size_t>(i)].enabled.store(0);
}

void PlcProtocolDriverCOMLI::setPollInterval(int milliseconds)
{
    // A negative interval becomes 0; writes to the system register pass through here too and get
    // the same limit.
    pollInterval.store(std::max(0, milliseconds));
}

// ---- system registers ----

int PlcProtocolDriverCOMLI::readSystemRegister(int index)
{
    switch (index) {
    case REG_POLL_INTERVAL: return pollInterval.load();
    case REG_TOTAL_RETRIES: return totalRetries.load();
    case REG_PLAN_SIZE: return planSize.load();
    case REG_CURRENT_RECORD: return currentRecord.load();
    case REG_CURRENT_TYPE:
        // currentRecord stays within 1 to 32 and so is a valid index. The message type is returned
        // as its character code: a poll's '2' reads as 50.
        return requests[static_cast<std::size_t>(currentRecord.load())].messageType.load();
    case REG_WRITE_TYPE: return requests[0].messageType.load();
    case REG_CHECKSUM_ERRORS: return wrongChecksum.load();
    case REG_STAMP_ERRORS: return wrongStamp.load();
    case REG_BAD_TYPES: return badType.load();
    case REG_UNEXPECTED_ANSWERS: return unexpectedAnswers.load();
    case REG_LAST_UNEXPECTED_POLL: return lastUnexpectedPoll.load();
    case REG_LAST_UNEXPECTED_WRITE: return lastUnexpectedWrite.load();
    case REG_WRONG_ADDRESS: return wrongAddress.load();
    default: return PlcProtocolDriverTransaction::readSystemRegister(index);
    }
}

bool PlcProtocolDriverCOMLI::writeSystemRegister(int index, int value)
{
    // Only the poll interval and the retry counter are handled here; a write to another of this
    // driver's diagnostic registers goes to the base class.
    switch (index) {
    case REG_POLL_INTERVAL: setPollInterval(value); return true;
    case REG_TOTAL_RETRIES: totalRetries.store(value); return true;
    default: return PlcProtocolDriverTransaction::writeSystemRegister(index, value);
    }
}

// ---- writes ----

std::string PlcProtocolDriverCOMLI::registerName(int reg, int count)
{
    return format(count == 2 ? "DR%d" : "R%d", reg);
}

std::string PlcProtocolDriverCOMLI::ioName(int bitAddress)
{
    // I/O memory is written in octal, as the COMLI address format shows it; no I/O bit has a
    // negative address, so one of those is shown as it came.
    return format(bitAddress < 0 ? "M%d" : "M%o", bitAddress);
}

// Common path of the writes to the slave. The type picks the telegram: '0' transfers bytes or
// registers, '3' a single bit, and '2' reads the register first for a register bit write. The
// addresses are inclusive, and callers must have checked their range before coming here.
bool PlcProtocolDriverCOMLI::placeWrite(CommunicationAreaComli::Kind kind, char type, int first,
                                        int last, std::uint8_t bitState, const std::string& target,
                                        int area, const std::function<void()>& fillData)
{
    CommunicationAreaComli& write = requests[0];
    // The outgoing images are filled under the write lock; the communication thread reads them
    // only while the request is pending.
    return placeWriteAndWait(
        write,
        [&] {
            if (fillData)
                fillData();
            writeTarget = target;
            write.kind.store(kind);
            // Has to be set for each write, because continueRegisterBit changes the type of this
            // same record from '2' to '0' on the way.
            write.messageType.store(type);
            write.slaveAddress.store(slaveAddress);
            write.firstAddress.store(first);
            write.lastAddress.store(last);
            write.bitState = bitState;
        },
        areaMessageName(area));
}

bool PlcProtocolDriverCOMLI::writeIOBytes(int bitAddress, std::uint8_t first, std::uint8_t second,
                                          int area)
{
    // The word needs the following byte too, so both are checked, and a word that would start in
    // the last byte is refused. The negative test looks at the bit address itself, which the error
    // text then shows unchanged.
    const int firstByte = bitAddress >> 3;
    if (bitAddress < 0 || !ComliIORam::inRange(firstByte) || !ComliIORam::inRange(firstByte + 1)) {
        setLastWriteError("COMLI has no I/O word at %s: nothing was written.", ioName(bitAddress).c_str());
        return false;
    }
    return placeWrite(CommunicationAreaComli::IO_BYTES, '0', firstByte, firstByte + 1, 0,
                      ioName(bitAddress), area, [&] {
                          ioOut.setByte(firstByte, first);
                          ioOut.setByte(firstByte + 1, second);
                      });
}

bool PlcProtocolDriverCOMLI::writeRegisters(int reg, std::uint32_t value, int count, int area)
{
    // For a double register the second one is checked as well, so a value is never placed with
    // only half of it inside the image.
    if (!ComliRegRam::inRange(reg) || !ComliRegRam::inRange(reg + count - 1)) {
        setLastWriteError("COMLI has no register %s: nothing was written.",
                          registerName(reg, count).c_str());
        return false;
    }
    return placeWrite(CommunicationAreaComli::REGISTERS, '0', reg, reg + count - 1, 0,
                      registerName(reg, count), area, [&] {
                          // The high half goes to the lower register.
                          if (count == 2) {
                              registersOut.setValue(reg, static_cast<std::uint16_t>(value >> 16));
                              registersOut.setValue(reg + 1, static_cast<std::uint16_t>(value));
                          } else {
                              // Only the low 16 bits travel: -1 is sent as 0xFFFF, and 70000 as
                              // 4464.
                              registersOut.setValue(reg, static_cast<std::uint16_t>(value));
                          }
                      });
}

bool PlcProtocolDriverCOMLI::writeInt16(int area, int, int address, int value, int)
{
    if (address >= FIRST_SYSTEM_REGISTER)
        return writeSystemRegister(address, value);
    if (isRegisterArea(area))
        return writeRegisters(address, static_cast<std::uint32_t>(value), 1, area);
    // The bytes a 16-bit read of the I/O bits takes: byte (address >> 3) high, the next low.
    if (area == PLC_AREA_MEMORY)
        return writeIOBytes(address, static_cast<std::uint8_t>(value >> 8),
                            static_cast<std::uint8_t>(value), area);
    setLastWriteError("A 16 bit integer variable can not be written to the variable area %s using "
                      "the %s protocol.",
                      areaMessageName(area), protocolName().c_str());
    return false;
}

bool PlcProtocolDriverCOMLI::writeInt32(int area, int, int address, int value, int)
{
    if (isRegisterArea(area))
        return writeRegisters(address, static_cast<std::uint32_t>(value), 2, area);
    setLastWriteError("A 32 bit integer variable can not be written to the variable area %s using "
                      "the %s protocol.",
                      areaMessageName(area), protocolName().c_str());
    return false;
}

bool PlcProtocolDriverCOMLI::writeFloat(int area, int, int address, float value, int)
{
    if (isRegisterArea(area)) {
        std::uint32_t bits = 0;
        // The float's bit pattern is sent, not a converted number: 1.0 is 0x3F800000, so the lower
        // register gets 0x3F80 and the next one 0. memcpy takes the bits without breaking the
        // aliasing rules.
        std::memcpy(&bits, &value, sizeof bits);
        return writeRegisters(address, bits, 2, area);
    }
    setLastWriteError("A floating point variable can not be written to the variable area %s using "
                      "the %s protocol.",
                      areaMessageName(area), protocolName().c_str());
    return false;
}

bool PlcProtocolDriverCOMLI::writeBoolean(int area, int, int bitAddress, int state, int)
{
    if (area == PLC_AREA_REGISTER) {
        // A bit of a register, as the read takes it: the register is read inside the write and
        // transferred with that one bit changed.
        const int reg = bitAddress >> 4;
        if (bitAddress < 0 || !ComliRegRam::inRange(reg)) {
            setLastWriteError("COMLI has no register %s: nothing was written.",
                              registerName(reg, 1).c_str());
            return false;
        }
        return placeWrite(CommunicationAreaComli::REGISTER_BIT, '2', reg, reg, state ? 1 : 0,
                          format("bit %d of ", bitAddress & 15) + registerName(reg, 1), area, [&] {
                              // Set inside the fill function like the other fields of the record,
                              // so the mask cannot change under a write that is still being
                              // handled. Bit address 83 gives 0x0008.
                              requests[0].bitMask =
                                  static_cast<std::uint16_t>(1u << (bitAddress & 15));
                          });
    }
    // Areas other than the register area all end up here and are treated as I/O bits.
    if (bitAddress < 0 || !ComliIORam::inRange(bitAddress >> 3)) {
        setLastWriteError("COMLI has no I/O bit %s: nothing was written.", ioName(bitAddress).c_str());
        return false;
    }
    return placeWrite(CommunicationAreaComli::SINGLE_BIT, '3', bitAddress, bitAddress,
                      state ? 1 : 0, ioName(bitAddress), area, nullptr);
}

// The area argument is ignored; the word always goes to I/O memory. The byte order is the reverse
// of writeInt16: 0x0102 is stored as 0x02, 0x01 here and as 0x01, 0x02 there.
bool PlcProtocolDriverCOMLI::writeLifeBitWord(int, int, int lifeBitAddress, int value, int)
{
    // Low byte first: the word's bits 0 to 7 are the I/O bits at the life-bit address.
    return writeIOBytes(lifeBitAddress, static_cast<std::uint8_t>(value),
                        static_cast<std::uint8_t>(value >> 8), PLC_AREA_MEMORY);
}

// ---- the transaction ----

void PlcProtocolDriverCOMLI::statisticsTick(std::uint32_t elapsed)
{
    PlcProtocolDriverTransaction::statisticsTick(elapsed);
    // process adds this value to the age of each enabled plan record, so the two calls belong in
    // pairs: a second process call without a tick would count the same time again.
    lastElapsed = elapsed;
    // The timer stops at 0, which process takes as the time-out; a negative value would also put
    // the wake-up time of nextProcessTime into the past.
    responseTimer = std::max(0, responseTimer - static_cast<int>(elapsed));
}

// Tells when process next has something to do of its own accord; time_point::max() means nothing
// is scheduled. The order of the tests mirrors process: a running transaction first, then a
// rebuild, which is done even when stopped, then a waiting write, then the plan.
PlcProtocolDriverCOMLI::Clock::time_point PlcProtocolDriverCOMLI::nextProcessTime()
{
    const auto now = Clock::now();
    if (transactionInProgress)
        return now + std::chrono::milliseconds(responseTimer);
    if (rebuildRequest.load())
        return now;
    // Stopped, no request starts, a write's neither.
    if (!lastRunning)
        return Clock::time_point::max();
    if (requests[0].pending.load())
        return now;
    // A plan record comes round when its period has passed and the poll interval allows.
    auto due = Clock::time_point::max();
    for (int i = 1; i <= PLAN_ENTRIES; ++i) {
        const CommunicationAreaComli& record = requests[static_cast<std::size_t>(i)];
        if (!record.enabled.load())
            continue;
        // process keeps elapsed below period, so the unsigned difference cannot wrap: with a
        // period of 10 and 4 elapsed, 6 ms are left. A pending record is due at once.
        const int left = record.pending.load() ? 0 : static_cast<int>(record.period - record.elapsed);
        due = std::min(due, now + std::chrono::milliseconds(left));
    }
    // Writes do not wait for the poll interval, but polls do: a record due in 6 ms still waits 50
    // ms if pollDueAt() lies that far ahead.
    return due == Clock::time_point::max() ? due : std::max(due, pollDueAt());
}

bool PlcProtocolDriverCOMLI::awaitingAnswer() { return transactionInProgress; }

// Builds and sends the telegram for the part of the active record that starts at nextAddress. It
// restarts the response timer, so each piece of a long transfer gets the full time. The caller
// must already have advanced the stamp and set retryCounter to 1.
void PlcProtocolDriverCOMLI::sendPiece(PlcConnectionBase& link)
{
    CommunicationAreaComli& record = requests[static_cast<std::size_t>(activeRecord)];
    const int slave = record.slaveAddress.load();
    const char type = record.messageType.load();
    const char stamp = stamps[static_cast<std::size_t>(slave)];
    const int next = record.nextAddress;
    const int last = record.lastAddress.load();
    std::string frame;
    if (record.kind.load() == CommunicationAreaComli::SINGLE_BIT) {
        // The bit state travels as the character '1' or '0', not as a binary byte, and the address
        // is the bit address itself.
        frame = ComliFrame::request(slave, stamp, type, next, 1, record.bitState ? "1" : "0");
        sentAddress = next;
        sentSize = 1;
        pieceElements = 1;
        moreToCome = false;
    } else {
        const bool registers = record.kind.load() != CommunicationAreaComli::IO_BYTES;
        const int elementSize = registers ? 2 : 1;
        // Both ends are inclusive, hence the + 1: registers 5 to 7 are three elements, or 6 data
        // bytes. The limit is in bytes, so half as many registers as I/O bytes fit into one
        // telegram.
        pieceElements = std::min(last - next + 1, ComliFrame::MAX_DATA / elementSize);
        moreToCome = next + pieceElements <= last;
        std::string data;
        // A read request carries no data; its size field says how many bytes the slave is to
        // return.
        if (type != '2') {
            for (int i = 0; i < pieceElements; ++i) {
                if (registers) {
                    char wire[2];
                    ComliFrame::encodeRegister(registersOut.value(next + i), wire);
                    data.append(wire, 2);
                } else {
                    data.push_back(static_cast<char>(ioOut.byte(next + i)));
                }
            }
        }
        const int address = registers ? ComliFrame::registerComliAddress(next)
                                      : ComliFrame::ioComliAddress(next);
        frame = ComliFrame::request(slave, stamp, type, address, pieceElements * elementSize, data);
        sentAddress = address;
        sentSize = pieceElements * elementSize;
    }
    // Kept as a whole because process repeats exactly these bytes after a time-out, with the same
    // stamp.
    lastRequest = frame;
    receiveText.clear();
    expectedLength = 255;
    responseTimer = RESPONSE_TIMEOUT_MS;
    // A failed send closes the transaction before this method returns, so callers do nothing more
    // with the request after calling it.
    if (!link.send(lastRequest.data(), static_cast<int>(lastRequest.size())))
        endTransaction(Failure::notSent);
}

void PlcProtocolDriverCOMLI::startTransaction(PlcConnectionBase& link, int index)
{
    CommunicationAreaComli& record = requests[static_cast<std::size_t>(index)];
    const int slave = record.slaveAddress.load();
    activeRecord = index;
    // This test must come before stamps is indexed, as the array ends at 247. The transaction is
    // opened only to be closed again, so that the write or poll is reported as failed in the usual
    // way.
    if (slave < 1 || slave > 247) {
        transactionInProgress = true;
        endTransaction(Failure::badSlave);
        return;
    }
    // An answer that came too late for the previous request must not pass for this one.
    link.discardWaiting(DRAIN_LIMIT);
    stamps[static_cast<std::size_t>(slave)] = nextStamp(stamps[static_cast<std::size_t>(slave)]);
    pollStarted(pollInterval.load());
    // The work starts from firstAddress again each time, since nextAddress still holds where the
    // record's previous transfer stopped.
    record.nextAddress = record.firstAddress.load();
    retryCounter = 1;
    answerSeen = false;
    transactionInProgress = true;
    sendPiece(link);
}

// Takes the validity from the cells a record covers. It serves failed writes too: after one, the
// slave's value is uncertain, so the cached value must not count until a poll has fetched it
// again.
void PlcProtocolDriverCOMLI::loseValidity(const CommunicationAreaComli& record)
{
    const int first = record.firstAddress.load();
    const int last = record.lastAddress.load();
    switch (record.kind.load()) {
    case CommunicationAreaComli::REGISTERS:
    case CommunicationAreaComli::REGISTER_BIT: registersPolled.invalidate(first, last); break;
    case CommunicationAreaComli::SINGLE_BIT: ioPolled.clearBitValid(first); break;
    default: ioPolled.invalidate(first, last); break;
    }
}

void PlcProtocolDriverCOMLI::endTransaction(Failure failure)
{
    CommunicationAreaComli& record = requests[static_cast<std::size_t>(activeRecord)];
    const bool failed = failure != Failure::none;
    transactionInProgress = false;
    if (failed) {
        driverState.store(0);
        loseValidity(record);
    } else if (activeRecord != 0) {
        // Polls are counted in data bytes, so a record of 31 registers counts 62. Comparing with
        // REGISTERS is enough, because buildPlan creates no other register kind.
        const int elements = record.lastAddress.load() - record.firstAddress.load() + 1;
        const bool registers = record.kind.load() == CommunicationAreaComli::REGISTERS;
        countPollAnswer(static_cast<std::uint32_t>(elements * (registers ? 2 : 1)));
    }
    if (activeRecord == 0) {
        // The error text is set before completeWrite, so it is already in place when the write is
        // reported as finished.
        if (failed)
            failWriteText(failure);
        completeWrite(record, failed);
    } else {
        record.failed.store(failed ? 1 : 0);
        record.pending.store(0);
    }
}

void PlcProtocolDriverCOMLI::failWriteText(Failure failure)
{
    const CommunicationAreaComli& write = requests[0];
    const int slave = write.slaveAddress.load();
    // A slave that sent something may have stored the value before its acknowledge was spoiled.
    const bool spoiled = failure == Failure::noAnswer && answerSeen;
    const char* reason = "";
    switch (failure) {
    case Failure::noAnswer:
        // The figures in this text repeat RESPONSE_TIMEOUT_MS and ATTEMPTS and have to be changed
        // together with them.
        reason = spoiled ? "its answers could not be read" : "no answer within 3000 ms, 5 attempts";
        break;
    case Failure::linkLost: reason = "the link was lost"; break;
    case Failure::notSent: reason = "the request could not be sent"; break;
    case Failure::badSlave: reason = "the slave address is not 1 to 247"; break;
    case Failure::none: break;
    }
    // Type '2' means the write was still in its reading step, so the slave's register was not
    // touched. Once continueRegisterBit has set '0', the general text below applies.
    if (write.kind.load() == CommunicationAreaComli::REGISTER_BIT && write.messageType.load() == '2')
        setLastWriteError("%s of COMLI slave %d could not be read, so its bit was not written: %s.",
                          registerName(write.firstAddress.load(), 1).c_str(), slave, reason);
    else
        setLastWriteError("The write to %s of COMLI slave %d failed: %s%s.", writeTarget.c_str(),
                          slave, reason, spoiled ? ", so the value may have been written" : "");
}

// Copies a data answer into the polled images. The header holds the address as four hex digits
// from position 5 and the size as two from position 9; binary data starts at 11. The answer's own
// address picks the image, which works because handleAnswer has already matched it with the
// request.
void PlcProtocolDriverCOMLI::storeData(const std::string& answer)
{
    const int address = ComliFrame::hexValue(answer, 5, 4);
    const int size = ComliFrame::hexValue(answer, 9, 2);
    if (address < 0 || size < 0 || size > ComliFrame::MAX_DATA)
        return;
    const auto* data = reinterpret_cast<const std::uint8_t*>(answer.data()) + 11;
    if (address < ComliFrame::registerComliAddress(0)) {
        for (int i = 0; i < size; ++i)
            ioPolled.store(address / 8 + i, data[i]);
    } else {
        // Registers lie 16 addresses apart from 16384 up: address 0x4050 is 16464, and 16464 / 16
        // - 1024 gives register 5.
        const int first = address / 16 - 1024;
        for (int i = 0; i + 1 < size; i += 2)
            registersPolled.store(first + i / 2, ComliFrame::decodeRegister(data[i], data[i + 1]));
    }
}

// Checks one complete frame and acts on it. A frame that fails a check is only counted: the
// transaction stays open and the timer runs on, so a good answer may still follow, and otherwise
// the time-out in process repeats the request.
void PlcProtocolDriverCOMLI::handleAnswer(PlcConnectionBase& link, const std::string& answer)
{
    // Set before the checks: even a spoiled frame shows that something on the link is answering.
    driverState.store(1);
    CommunicationAreaComli& record = requests[static_cast<std::size_t>(activeRecord)];
    if (ComliFrame::hexValue(answer, 1, 2) != record.slaveAddress.load()) {
        wrongSlave.fetch_add(1);
        return;
    }
    if (answer[3] < '0' || answer[3] > '2') {
        wrongStamp.fetch_add(1);
        return;
    }
    const char type = answer[4];
    // Must precede the check sum test: receiveByte hands on a frame of unknown type cut off after
    // its header, so its last two characters are not ETX and check sum.
    if (!ComliFrame::knownAnswerType(type)) {
        badType.fetch_add(1);
        return;
    }
    if (answer[answer.size() - 2] != ComliFrame::ETX
        || static_cast<char>(answer.back()) != ComliFrame::checksum(answer)) {
        wrongChecksum.fetch_add(1);
        return;
    }
    const bool write = activeRecord == 0;
    // Polls and the reading step of a register bit write expect data, type '0'; the other requests
    // expect an acknowledge, type '1'.
    const bool wantsData = !write || (record.kind.load() == CommunicationAreaComli::REGISTER_BIT
                                      && record.messageType.load() == '2');
    if (type != (wantsData ? '0' : '1')) {
        unexpectedAnswers.fetch_add(1);
        (write ? lastUnexpectedWrite : lastUnexpectedPoll).store(type);
        return;
    }
    if (!wantsData && answer[5] != ACK) {
        refuseWrite(answer);
        return;
    }
    if (wantsData) {
        // Data for another address or size is not this request's answer.
        if (ComliFrame::hexValue(answer, 5, 4) != sentAddress
            || ComliFrame::hexValue(answer, 9, 2) != sentSize) {
            wrongAddress.fetch_add(1);
            return;
        }
        storeData(answer);
        if (write) {
            continueRegisterBit(link, record);
            return;
        }
    }
    // Reached only after the acknowledge of the transfer, since the reading step has returned
    // above. Other writes leave the polled image alone here, and their new values show after the
    // next poll.
    if (write && record.kind.load() == CommunicationAreaComli::REGISTER_BIT) {
        // The cache follows what was written, which came from a fresh read.
        const int reg = record.firstAddress.load();
        registersPolled.store(reg, registersOut.value(reg));
    }
    if (moreToCome) {
        // The next piece counts as a new request: it gets its own stamp and a fresh set of
        // attempts, while the transaction as a whole stays open.
        record.nextAddress += pieceElements;
        const int slave = record.slaveAddress.load();
        stamps[static_cast<std::size_t>(slave)] = nextStamp(stamps[static_cast<std::size_t>(slave)]);
        retryCounter = 1;
        sendPiece(link);
        return;
    }
    endTransaction(Failure::none);
}

// Second half of a register bit write. storeData has just put the slave's register into the polled
// image, so the other 15 bits are taken from there: 0x0012 with mask 0x0008 becomes 0x001A when
// setting, and 0x001A becomes 0x0012 when clearing.
void PlcProtocolDriverCOMLI::continueRegisterBit(PlcConnectionBase& link,
                                                 CommunicationAreaComli& record)
{
    const int reg = record.firstAddress.load();
    const std::uint16_t word = registersPolled.value(reg);
    registersOut.setValue(reg, record.bitState ? word | record.bitMask
                                               : static_cast<std::uint16_t>(word & ~record.bitMask));
    // Must change before sendPiece, which adds data only for types other than '2', and before the
    // answer, which handleAnswer then expects to be an acknowledge.
    record.messageType.store('0');
    record.nextAddress = reg;
    const int slave = record.slaveAddress.load();
    stamps[static_cast<std::size_t>(slave)] = nextStamp(stamps[static_cast<std::size_t>(slave)]);
    retryCounter = 1;
    sendPiece(link);
}

void PlcProtocolDriverCOMLI::refuseWrite(const std::string& answer)
{
    // The slave answered, so the link works: only this write failed.
    setLastWriteError("COMLI slave %d refused the write to %s (NAK).",
                      ComliFrame::hexValue(answer, 1, 2), writeTarget.c_str());
    // Closed here and not through endTransaction, which would set the driver state to 0 and drop
    // the cached value. Only a write can get here, because polls expect data.
    transactionInProgress = false;
    completeWrite(requests[0], true);
}

void PlcProtocolDriverCOMLI::receive(PlcConnectionBase& link)
{
    // At most 200 bytes are taken in one call, so a link that keeps delivering cannot hold up the
    // communication thread. Bytes left in the block when the transaction ends are dropped.
    std::uint8_t block[RECEIVE_LIMIT];
    for (int taken = 0; taken < RECEIVE_LIMIT && transactionInProgress;) {
        const int got = link.readBytes(block, RECEIVE_LIMIT - taken);
        if (got <= 0)
            return;
        taken += got;
        answerSeen = true;
        for (int i = 0; i < got && transactionInProgress; ++i)
            receiveByte(link, static_cast<char>(block[i]));
    }
}

void PlcProtocolDriverCOMLI::receiveByte(PlcConnectionBase& link, char c)
{
    // Header characters are ASCII, so STX there starts a new frame; data bytes are binary,
    // and so is the check sum that ends an acknowledge (slave 7, stamp 1 gives 0x02).
    const bool acknowledgeSum = receiveText.size() == ComliFrame::ACKNOWLEDGE_LENGTH - 1
        && receiveText[4] == '1';
    if (c == ComliFrame::STX && receiveText.size() < ComliFrame::HEADER_LENGTH && !acknowledgeSum) {
        receiveText.assign(1, c);
        expectedLength = 255;
        return;
    }
    // Until an STX has been seen, bytes are noise or the tail of an abandoned frame and are
    // skipped.
    if (receiveText.empty())
        return;
    receiveText.push_back(c);
    bool complete = false;
    if (receiveText.size() == ComliFrame::ACKNOWLEDGE_LENGTH && receiveText[4] == '1') {
        complete = true;
    } else if (receiveText.size() == ComliFrame::HEADER_LENGTH) {
        // The full length is known only once the header is in; until then 255 stands for "not
        // known yet".
        expectedLength = ComliFrame::answerLength(receiveText);
        // A type of unknown length cannot be framed: hand it on as it is.
        complete = expectedLength == 0;
    }
    complete = complete || receiveText.size() == expectedLength;
    if (!complete)
        return;
    // The frame is moved to its own buffer first, because handleAnswer may call sendPiece, which
    // clears receiveText while the answer is still in use.
    lastAnswer = receiveText;
    receiveText.clear();
    expectedLength = 255;
    ++receivedFrames;
    handleAnswer(link, lastAnswer);
}

// Turns the marks into at most 32 read requests. I/O bytes are scanned first and registers get the
// entries that remain; scanning stops when the plan is full. Records are switched off before they
// are rewritten, and add enables each one last, when its fields are complete.
void PlcProtocolDriverCOMLI::buildPlan()
{
    for (int i = 1; i <= PLAN_ENTRIES; ++i)
        requests[static_cast<std::size_t>(i)].enabled.store(0);
    int size = 0;
    auto add = [&](CommunicationAreaComli::Kind kind, int first, int last) {
        CommunicationAreaComli& record = requests[static_cast<std::size_t>(++size)];
        record.messageType.store('2');
        record.kind.store(kind);
        record.slaveAddress.store(slaveAddress);
        record.firstAddress.store(first);
        record.lastAddress.store(last);
        record.period = 10;
        record.elapsed = 0;
        record.pending.store(0);
        record.failed.store(0);
        record.enabled.store(1);
    };
    auto scan = [&](CommunicationAreaComli::Kind kind, int count, int window, auto marked) {
        for (int k = 0; k < count && size < PLAN_ENTRIES; ++k) {
            if (!marked(k))
                continue;
            int last = k;
            // Joins marks that lie close together into one request, gaps included. With bytes 3,
            // 10 and 70 marked, the search from 3 reaches 65, so the first record covers 3 to 10
            // and 70 starts the next. The window keeps a record to 63 bytes or 31 registers.
            for (int n = k + 1; n <= k + window && n < count; ++n)
                if (marked(n))
                    last = n;
            add(kind, k, last);
            k = last;
        }
    };
    scan(CommunicationAreaComli::IO_BYTES, ComliIORam::BYTES, 62,
         [&](int k) { return ioPolled.marked(k); });
    scan(CommunicationAreaComli::REGISTERS, ComliRegRam::REGISTERS, 30,
         [&](int r) { return registersPolled.marked(r); });
    planSize.store(size);
    // Polling starts again with record 1.
    currentRecord.store(PLAN_ENTRIES);
}

// Searches in a circle from the record after the last one served, so records that keep coming due
// cannot shut out those behind them. It returns 0 when nothing is waiting; that number is free, as
// 0 is the write request. The current record is looked at last.
int PlcProtocolDriverCOMLI::nextPendingRecord()
{
    int cursor = currentRecord.load();
    for (int step = 0; step < PLAN_ENTRIES; ++step) {
        if (++cursor > PLAN_ENTRIES) {
            cursor = 1;
            planCycleWrapped();
        }
        const CommunicationAreaComli& record = requests[static_cast<std::size_t>(cursor)];
        if (record.enabled.load() && record.pending.load()) {
            currentRecord.store(cursor);
            return cursor;
        }
    }
    return 0;
}

void PlcProtocolDriverCOMLI::process(PlcConnectionBase* link, bool running)
{
    PlcProtocolDriverTransaction::process(link, running);

    for (int i = 1; i <= PLAN_ENTRIES; ++i) {
        CommunicationAreaComli& record = requests[static_cast<std::size_t>(i)];
        if (!record.enabled.load())
            continue;
        record.elapsed += lastElapsed;
        if (record.elapsed >= record.period) {
            // The remainder is kept so the rhythm does not drift: 4 + 20 with a period of 10 sets
            // pending once and leaves 4. Periods missed meanwhile are not made up.
            record.elapsed %= record.period;
            record.pending.store(1);
        }
    }

    // Without a connection nothing may stay waiting: the running transaction, the pending polls
    // and a write that has not started are all closed as failed.
    if (!link->isConnected()) {
        if (transactionInProgress)
            endTransaction(Failure::linkLost);
        // Nothing polled before counts until the slave answers over the new connection.
        if (linkWasUp) {
            // Done once, on the change from connected to disconnected, and not on each call while
            // the link stays down.
            ioPolled.invalidate(0, ComliIORam::BYTES - 1);
            registersPolled.invalidate(0, ComliRegRam::REGISTERS - 1);
        }
        linkWasUp = false;
        for (std::size_t i = 1; i < requests.size(); ++i) {
            if (requests[i].pending.load()) {
                requests[i].failed.store(1);
                requests[i].pending.store(0);
            }
        }
        if (requests[0].pending.load()) {
            // endTransaction works on activeRecord, so it must point to the write even though that
            // write was never started.
            activeRecord = 0;
            endTransaction(Failure::linkLost);
        }
        driverState.store(0);
        return;
    }

    linkWasUp = true;
    if (transactionInProgress) {
        receive(*link);
        // Received bytes are handled before the time-out is judged, so an answer that has already
        // arrived still counts.
        if (transactionInProgress && responseTimer <= 0) {
            // A poll that went unanswered: its values are no longer current, repeated or not.
            if (activeRecord != 0)
                loseValidity(requests[static_cast<std::size_t>(activeRecord)]);
            // retryCounter starts at 1 for the first sending, so a silent slave gets five
            // sendings, adds 4 to totalRetries and fails after about 15 seconds.
            if (retryCounter < ATTEMPTS) {
                ++retryCounter;
                totalRetries.fetch_add(1);
                receiveText.clear();
                responseTimer = RESPONSE_TIMEOUT_MS;
                if (!link->send(lastRequest.data(), static_cast<int>(lastRequest.size())))
                    endTransaction(Failure::notSent);
            } else {
                endTransaction(Failure::noAnswer);
            }
        }
        // A transaction that has just ended falls through, so the next request can start in the
        // same call.
        if (transactionInProgress)
            return;
    }

    // exchange reads and clears the flag in one step, so a pollStart that arrives during the
    // rebuild is kept for the next call.
    if (rebuildRequest.exchange(0))
        buildPlan();
    lastRunning = running;
    if (!running)
        return;
    // A waiting write goes before the polls and ignores the poll interval, but it does not
    // interrupt a transaction under way. While stopped it stays pending.
    if (requests[0].pending.load()) {
        startTransaction(*link, 0);
    } else if (pollDue()) {
        if (const int record = nextPendingRecord())
            startTransaction(*link, record);
    }
}
