/*
 * Exchanges Modbus requests with a PLC one at a time and keeps the last values in register images.
 * Registration marks addresses in the images, pollStart asks for a plan, and process, on the
 * communication thread, builds it into records 1 and up. Writers fill record 0 and wait;
 * nextTransaction prefers that record to the plan. sendRequest remembers what went out, receive
 * collects bytes until testAnswer recognises the matching answer, and the values land in the
 * images that the read methods use. Virtual methods for areas, framing and unit checks let derived
 * drivers reuse the same cycle.
 */
#include "plcvar/drivers/modbus/PlcProtocolDriverModbusTCP.h"

#include "plcvar/interface/IDatabaseServer.h"
#include "plcvar/links/PlcConnectionBase.h"
#include "platform/TickCount.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace {
constexpr int registerCount = ModbusVariablesInt16::registerCount;
// Limits the bytes one receive call takes, so a link that keeps delivering cannot hold the
// communication thread.
constexpr int bytesPerCall = 260;
// The test comes before the append, so the count can reach 501; receiveBuffer has to hold that
// many bytes.
constexpr int maxCollected = 500;

const char* const message16 =
    "A 16 bit integer variable can not be written to the variable area %s using the %s protocol.";
const char* const message32 =
    "A 32 bit integer variable can not be written to the variable area %s using the %s protocol.";
const char* const messageBitUnread = "The register %d could not be read, so its bit was not written.";
const char* const messageFloat =
    "A floating point variable can not be written to the variable area %s using the %s protocol.";

// The bytes are widened to int before the shift, so the result is 0 to 65535 and never negative.
int bigEndian16(const std::uint8_t* p) { return (p[0] << 8) | p[1]; }

// Keeps the low 16 bits and drops the rest without a check: 0x12345 is stored as 23 45 hex.
void putBigEndian16(std::uint8_t* p, int value) {
    p[0] = static_cast<std::uint8_t>(value >> 8);
    p[1] = static_cast<std::uint8_t>(value);
}

bool isReadFunction(int function) { return function >= 1 && function <= 4; }
}  // namespace

// The unit is taken without a range check; unitAllowed holds back reads while it lies outside 1 to
// 255.
PlcProtocolDriverModbusTCP::PlcProtocolDriverModbusTCP(int slaveID, bool useWordSwap)
    : unit(slaveID), wordSwap(useWordSwap) {}

// ---- areas ----

bool PlcProtocolDriverModbusTCP::holdingArea(int area) const {
    // Two area codes lead to the same images, so a register registered through one can be read
    // through the other.
    return area == PLC_AREA_DEFAULT || area == PLC_AREA_REGISTER;
}

// A null result means that the area has no register images here, so callers test it before use.
ModbusVariablesManagerInt16* PlcProtocolDriverModbusTCP::registerImages(int area) {
    return holdingArea(area) ? &holdingRegisters : nullptr;
}

// Null sends boolean access to single bits of registers. The branches that work on bit images run
// only where an override returns a table.
ModbusVariablesManagerBoolean* PlcProtocolDriverModbusTCP::booleanImages(int) { return nullptr; }

// Each address is one 16 bit word here. The wide paths below, with two words behind one address,
// run only where an override says so.
bool PlcProtocolDriverModbusTCP::is32BitRegister(int, int) const { return false; }

bool PlcProtocolDriverModbusTCP::useFunctionCode6() const { return false; }

bool PlcProtocolDriverModbusTCP::readFullBytes() const { return false; }

void PlcProtocolDriverModbusTCP::buildPlan(ModbusVariablesPlanBuilder& builder, bool) {
    builder.addRegisters(holdingRegisters, ModbusVariablesPlanBuilder::holdingRegisters);
}

void PlcProtocolDriverModbusTCP::clearImages() { holdingRegisters.clearAll(); }

void PlcProtocolDriverModbusTCP::clearDeviceValidity(int device) {
    holdingRegisters.clearDeviceValidity(device);
}

bool PlcProtocolDriverModbusTCP::deviceReady(int) const { return true; }

// Device 5 stays 5, while 0, negative numbers and numbers above 255 become the driver's own unit.
// Code that must not redirect a request has to check the device first, as writableTarget does for
// numbers above 255.
int PlcProtocolDriverModbusTCP::unitFor(int device) const {
    return device >= 1 && device <= 255 ? device : unit.load();
}

int PlcProtocolDriverModbusTCP::currentUnit() const {
    return unitFor(requests[currentTransaction.load()].device);
}

// ---- validity and reads ----

void PlcProtocolDriverModbusTCP::clearValidPolledBoolean(int area, int, int bitAddress, int device) {
    if (ModbusVariablesManagerBoolean* bits = booleanImages(area))
        bits->clearValid(bitAddress, device);
    else if (ModbusVariablesManagerInt16* regs = registerImages(area))
        regs->clearValidBit(bitAddress, device);
}

bool PlcProtocolDriverModbusTCP::hasValidPolledBoolean(int area, int, int bitAddress, int device) {
    if (area == PLC_AREA_SYSTEM)
        return true;
    if (!deviceReady(device))
        return false;
    if (ModbusVariablesManagerBoolean* bits = booleanImages(area))
        return bits->isValid(bitAddress, device);
    ModbusVariablesManagerInt16* regs = registerImages(area);
    // Bit addresses count sixteen to a register: 83 is bit 3 of register 5.
    const int reg = bitAddress >> 4;
    return regs != nullptr && bitAddress >= 0 &&
           ((holdingArea(area) && reg >= systemRegisterBase) || regs->isValid(reg, device));
}

bool PlcProtocolDriverModbusTCP::hasValidPolledBooleanRegisterOffset(int, int, int, int,
                                                                     int device) {
    // Offset booleans count as valid once the device answers.
    return deviceReady(device);
}

bool PlcProtocolDriverModbusTCP::hasValidPolledInt16(int area, int, int address, int device) {
    // System registers come from the driver itself, so they are valid even while no device
    // answers.
    if (holdingArea(area) && address >= systemRegisterBase)
        return true;
    ModbusVariablesManagerInt16* regs = registerImages(area);
    return regs != nullptr && deviceReady(device) && regs->isValid(address, device);
}

bool PlcProtocolDriverModbusTCP::hasValidPolledInt32(int area, int, int address, int device) {
    if (holdingArea(area) && address >= systemRegisterBase)
        return true;
    ModbusVariablesManagerInt16* regs = registerImages(area);
    if (regs == nullptr || !deviceReady(device))
        return false;
    // A wide register keeps both halves in one image entry, so one mark decides. Otherwise both
    // words must be valid, or a fresh half could be joined with a stale one.
    if (is32BitRegister(area, address))
        return regs->isValid(address, device);
    return validRegisters(address, 2) && regs->isValid(address, device) &&
           regs->isValid(address + 1, device);
}

bool PlcProtocolDriverModbusTCP::hasValidPolledString(int area, int, int address, int length,
                                                      int device) {
    // Uses the same register span as pollAddString for lengths from 1 up: lengths 4 and 5 both
    // give 3 registers, and 254 gives 128. If the two formulas differed, the string could wait for
    // registers that are never polled.
    const int span = std::clamp(length, 1, 254) / 2 + 1;
    if (!holdingArea(area) || !deviceReady(device) || !validRegisters(address, span))
        return false;
    const int last = address + span - 1;
    for (int reg = address; reg <= last; ++reg)
        if (!holdingRegisters.isValid(reg, device))
            return false;
    return true;
}

bool PlcProtocolDriverModbusTCP::readBoolean(int area, int db, int bitAddress, int device) {
    if (area == PLC_AREA_SYSTEM) {
        switch (bitAddress) {
        case BIT_DRIVER_STATE: return driverState.load() != 0;
        case BIT_TRANSACTION_OUTSTANDING: return transactionOutstanding.load() != 0;
        case BIT_READ_OUTSTANDING:
            // Record 0 is the write request, so any other current index means that a read is on
            // its way.
            return transactionOutstanding.load() != 0 && currentTransaction.load() != 0;
        case BIT_WRITE_OUTSTANDING:
            return transactionOutstanding.load() != 0 && currentTransaction.load() == 0;
        default: return false;
        }
    }
    if (ModbusVariablesManagerBoolean* bits = booleanImages(area))
        return bits->value(bitAddress, device);
    // Refused before the shift, because a negative bit address would turn into a negative register
    // number.
    if (bitAddress < 0 || registerImages(area) == nullptr)
        return false;
    // Going through readInt16 also makes the bits of system registers readable.
    return (readInt16(area, db, bitAddress >> 4, device) >> (bitAddress & 15)) & 1;
}

bool PlcProtocolDriverModbusTCP::readBooleanRegisterOffset(int area, int db, int bitAddress,
                                                           int offset, int device) {
    if (bitAddress == 0xFFFF || bitAddress < 0 || registerImages(area) == nullptr)
        return false;
    // The offset counts registers: offset 10 with bit address 35 gives register 12, bit 3. The sum
    // is made in 64 bits so that a large offset cannot overflow before the range test.
    const long long reg = static_cast<long long>(offset) + (bitAddress >> 4);
    if (reg < 0 || reg >= registerCount)
        return false;
    return (readInt16(area, db, static_cast<int>(reg), device) >> (bitAddress & 15)) & 1;
}

int PlcProtocolDriverModbusTCP::readInt16(int area, int, int address, int device) {
    if ((holdingArea(area) || area == PLC_AREA_SYSTEM) && address >= systemRegisterBase)
        return readSystemRegister(address);
    ModbusVariablesManagerInt16* regs = registerImages(area);
    // The value comes back unsigned, so a register holding 0xFFFF reads as 65535. An area without
    // images reads as 0.
    return regs == nullptr ? 0 : static_cast<int>(regs->read(address, device) & 0xFFFF);
}

int PlcProtocolDriverModbusTCP::readInt32(int area, int, int address, int device) {
    if ((holdingArea(area) || area == PLC_AREA_SYSTEM) && address >= systemRegisterBase)
        return readSystemRegister(address);
    ModbusVariablesManagerInt16* regs = registerImages(area);
    if (regs == nullptr)
        return 0;
    // A wide register is returned as it was stored; the word swap setting applies only to values
    // joined from two registers.
    if (is32BitRegister(area, address))
        return static_cast<int>(regs->read(address, device));
    return static_cast<int>(regs->read32(address, device, wordSwap));
}

std::string PlcProtocolDriverModbusTCP::readString(int area, int, int address, int length, int,
                                                   int device) {
    std::string text;
    if (!holdingArea(area))
        return text;
    // The length is limited to 255 characters, and a length of 0 or less gives an empty string.
    const std::size_t limit = static_cast<std::size_t>(std::clamp(length, 0, 255));
    for (int reg = address; text.size() < limit && reg >= 0 && reg < registerCount; ++reg) {
        const std::uint32_t value = holdingRegisters.read(reg, device) & 0xFFFF;
        // The high byte is the first character, so a value below 256 starts with a zero byte and
        // ends the text.
        if (value < 256)
            break;
        text += static_cast<char>(value >> 8);
        // Registers 0x4142 and 0x4300 give ABC: the zero low byte of the second ends the text. The
        // limit is tested between the two characters too, so an odd length can end in the middle
        // of a register.
        if (text.size() >= limit || (value & 0xFF) == 0)
            break;
        text += static_cast<char>(value & 0xFF);
    }
    return text;
}

std::string PlcProtocolDriverModbusTCP::getVariableDesignation(int area, int, int size, int address,
                                                               int device) {
    // The prefix stays null for an area that has no designation here, and the result is then a
    // question mark. An empty prefix is a real one, used for holding registers.
    const char* prefix = nullptr;
    if (holdingArea(area))
        prefix = "";
    else if (area == PLC_AREA_ANALOG_INPUT && registerImages(area) != nullptr)
        prefix = "Input ";
    if (prefix == nullptr)
        return "?";
    char text[96];
    // The unit shown is the one a request would go to. Size 1, bit address 83 and device 3 give
    // Device3.R5:3.
    const int u = unitFor(device);
    switch (size) {
    case 1:
        std::snprintf(text, sizeof text, "Device%d.%sR%d:%d", u, prefix, address >> 4, address & 15);
        break;
    case 16: std::snprintf(text, sizeof text, "Device%d.%sR%d", u, prefix, address); break;
    case 32: std::snprintf(text, sizeof text, "Device%d.%sDR%d", u, prefix, address); break;
    default: return "?";
    }
    return text;
}

int PlcProtocolDriverModbusTCP::readSystemRegister(int index) {
    switch (index) {
    case REG_TRANSACTION_OUTSTANDING:
    case REG_TRANSACTION_OUTSTANDING_2: return transactionOutstanding.load();
    case REG_POLL_INTERVAL: return pollInterval.load();
    case REG_UNIT: return unit.load();
    case REG_REQUESTED_UNIT: {
        // Shows a change that has been asked for but not yet applied; once applyUnitChange has
        // taken it, the value is 0 and the driver's unit is shown instead.
        const int requested = requestedUnit.load();
        return requested != 0 ? requested : unit.load();
    }
    case REG_PLAN_SIZE: return planSize.load();
    case REG_PLAN_INDEX: return currentPlanIndex.load();
    case REG_READ_EXCEPTION: return lastReadException.load();
    case REG_READ_FUNCTION: return lastReadFunction.load();
    case REG_ENTRY_FIRST: return entryFirst.load();
    case REG_ENTRY_LENGTH: return entryLength.load();
    case REG_OPTIMIZER: return optimizerOn.load();
    case REG_LAST_BIT_UNIT: return lastBitUnit.load();
    case REG_WRITE_EXCEPTION: return lastWriteException.load();
    case REG_WRITE_FUNCTION: return lastWriteFunction.load();
    case REG_WRITE_ADDRESS: return lastWriteAddress.load();
    case REG_WRITE_COUNT: return lastWriteCount.load();
    case REG_WRITE_UNIT: return lastWriteUnit.load();
    case REG_FAILED_TRANSACTIONS: return failedTransactions.load();
    default: return PlcProtocolDriverTransaction::readSystemRegister(index);
    }
}

bool PlcProtocolDriverModbusTCP::writeSystemRegister(int index, int value) {
    switch (index) {
    case REG_POLL_INTERVAL: setPollInterval(value); return true;
    case REG_REQUESTED_UNIT:
        if (value < 1 || value > 255)
            return false;
        // The change is only noted. The communication thread applies it between two transactions,
        // so an answer still on its way is not credited to the new unit.
        requestedUnit.store(value);
        return true;
    case REG_READ_EXCEPTION: lastReadException.store(value); return true;
    case REG_READ_FUNCTION: lastReadFunction.store(value); return true;
    case REG_WRITE_EXCEPTION: lastWriteException.store(value); return true;
    case REG_WRITE_FUNCTION: lastWriteFunction.store(value); return true;
    case REG_FAILED_TRANSACTIONS: failedTransactions.store(value); return true;
    default: return PlcProtocolDriverTransaction::writeSystemRegister(index, value);
    }
}

// ---- registration and settings ----

void PlcProtocolDriverModbusTCP::pollAddInt16(int area, int, int address, int device) {
    // System registers are never read from the PLC, so marking them would only add useless
    // requests to the plan.
    if (holdingArea(area) && address >= systemRegisterBase)
        return;
    if (ModbusVariablesManagerInt16* regs = registerImages(area))
        regs->mark(address, device);
}

void PlcProtocolDriverModbusTCP::pollAddInt32(int area, int db, int address, int device) {
    // One mark covers a wide register. Otherwise both words are marked, and a pair that does not
    // fit in the register range is left out as a whole.
    if (is32BitRegister(area, address)) {
        pollAddInt16(area, db, address, device);
    } else if (validRegisters(address, 2)) {
        pollAddInt16(area, db, address, device);
        pollAddInt16(area, db, address + 1, device);
    }
}

void PlcProtocolDriverModbusTCP::pollAddBoolean(int area, int db, int bitAddress, int device) {
    if (ModbusVariablesManagerBoolean* bits = booleanImages(area))
        bits->mark(bitAddress, device, readFullBytes());
    else if (bitAddress >= 0)
        pollAddInt16(area, db, bitAddress >> 4, device);
}

void PlcProtocolDriverModbusTCP::pollAddBooleanRegisterOffset(int area, int db, int bitAddress,
                                                              int offset, int device) {
    // The address is worked out as in readBooleanRegisterOffset, so the register polled is the one
    // read later with the same offset. A different offset at read time leads to a register that
    // may not be in the plan.
    const long long reg = static_cast<long long>(offset) + (bitAddress >> 4);
    if (bitAddress >= 0 && area != PLC_AREA_SYSTEM && reg >= 0 && reg < registerCount)
        pollAddInt16(area, db, static_cast<int>(reg), device);
}

void PlcProtocolDriverModbusTCP::pollAddString(int area, int db, int address, int length,
                                               int device) {
    // Two characters fit in a register, and the division rounds down before one is added, so a
    // length of 4 marks 3 registers.
    const int span = std::min(length, 254) / 2 + 1;
    if (!holdingArea(area) || length < 1 || !validRegisters(address, span))
        return;
    const int last = address + span - 1;
    for (int reg = address; reg <= last; ++reg)
        pollAddInt16(area, db, reg, device);
}

// Raises a flag and returns. The plan is built by the communication thread, the only one that
// touches the plan records, so registrations made before this call are picked up together.
void PlcProtocolDriverModbusTCP::pollStart() { rebuildRequest.store(1); }

// Leaves the plan in place, so polling continues.
void PlcProtocolDriverModbusTCP::pollStop() {}

// The plan already built stays in use until the next rebuild.
void PlcProtocolDriverModbusTCP::pollClearList() { clearImages(); }

void PlcProtocolDriverModbusTCP::setPollInterval(int milliseconds) {
    // A negative interval counts as 0.
    pollInterval.store(std::max(milliseconds, 0));
}

// Takes effect with the next rebuild, as the builder receives the setting when it is created.
void PlcProtocolDriverModbusTCP::setOptimizerState(int state) { optimizerOn.store(state != 0); }

bool PlcProtocolDriverModbusTCP::setMaxBlockSize(int value) {
    // Modbus allows at most 125 registers in one read. A refused value leaves the earlier size,
    // and an accepted one is used from the next rebuild on.
    if (value < 1 || value > 125)
        return false;
    maxBlockSize.store(value);
    return true;
}

std::string PlcProtocolDriverModbusTCP::protocolName() { return "Modbus/TCP Class 0"; }

// ---- writes ----

bool PlcProtocolDriverModbusTCP::placeWrite(CommunicationAreaModbus::Type type,
                                            const char* areaName, int address, int device,
                                            int count, int value) {
    CommunicationAreaModbus& request = requests[0];
    return placeWriteAndWait(
        request,
        [&] {
            // The record still holds the fields of the last write. A bit write left marked here
            // would make buildPdu send a read first and lose the value placed now.
            request.bitWrite = false;
            request.type = type;
            request.writeAddress = address;
            request.count = count;
            request.writeValue = value;
            request.device = device;
        },
        areaName);
}

bool PlcProtocolDriverModbusTCP::writableTarget(int address, int device, int count) {
    // unitFor would turn such a device into the driver's own unit, and the write would reach the
    // wrong device.
    if (device > 255) {
        setLastWriteError("The unit %d is outside 0 to 255: nothing was written.", device);
        return false;
    }
    // The count matters at the upper end: the last register that takes a 16 bit value is one too
    // far for a 32 bit value.
    if (!validRegisters(address, count)) {
        setLastWriteError("The register %d is outside 0 to %d: nothing was written.", address,
                          registerCountLimit - count);
        return false;
    }
    return true;
}

bool PlcProtocolDriverModbusTCP::writeRegisters(int area, int address, int device, int count,
                                                std::uint32_t value) {
    if (!writableTarget(address, device, count))
        return false;
    // Blocks until the communication thread has finished the request, so it must not be called
    // from that thread.
    const bool ok = placeWrite(ModbusVariablesPlanBuilder::holdingRegisters, areaMessageName(area),
                               address, device, count, static_cast<int>(value));
    // The images change only when the write succeeded; after a failure the last known value stays.
    if (ok) {
        // A successful write delivers the value as a poll answer would.
        if (count == 1) {
            holdingRegisters.store(address, device, value & 0xFFFF);
        } else if (is32BitRegister(area, address)) {
            // A poll answer carries the second word as the high half.
            holdingRegisters.store(address, device, (value << 16) | (value >> 16));
        } else {
            // The high half belongs to the lower address: 0x11223344 puts 0x1122 in the first
            // register and 0x3344 in the second, just as buildPdu sends it.
            holdingRegisters.store(address, device, value >> 16);
            holdingRegisters.store(address + 1, device, value & 0xFFFF);
        }
    }
    return ok;
}

bool PlcProtocolDriverModbusTCP::writeInt16(int area, int, int address, int value, int device) {
    // Tested before the area, so a system register can be written under any area code, and no
    // request goes to the PLC.
    if (address >= systemRegisterBase)
        return writeSystemRegister(address, value);
    if (!holdingArea(area)) {
        setLastWriteError(message16, areaMessageName(area), protocolName().c_str());
        return false;
    }
    // Only the low 16 bits are sent: -1 goes out as 0xFFFF and 65536 as 0.
    return writeRegisters(area, address, device, 1, static_cast<std::uint32_t>(value) & 0xFFFF);
}

bool PlcProtocolDriverModbusTCP::writeInt32(int area, int, int address, int value, int device) {
    if (address >= systemRegisterBase)
        return writeSystemRegister(address, value);
    if (!holdingArea(area)) {
        setLastWriteError(message32, areaMessageName(area), protocolName().c_str());
        return false;
    }
    auto bits = static_cast<std::uint32_t>(value);
    // The high half is sent first, so swapping here changes which word reaches the lower address:
    // 0x11223344 becomes 0x33441122 and that address receives 0x3344.
    if (wordSwap)
        bits = (bits << 16) | (bits >> 16);
    return writeRegisters(area, address, device, 2, bits);
}

bool PlcProtocolDriverModbusTCP::writeFloat(int area, int db, int address, float value,
                                            int device) {
    // System registers take integers, so a float aimed at one is refused instead of having its bit
    // pattern stored there.
    if (!holdingArea(area) || address >= systemRegisterBase) {
        setLastWriteError(messageFloat, areaMessageName(area), protocolName().c_str());
        return false;
    }
    // The bit pattern is copied, not the number converted: 1.0 travels as 0x3F800000. Word order
    // is then handled by writeInt32 as for any 32 bit value.
    std::int32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return writeInt32(area, db, address, bits, device);
}

bool PlcProtocolDriverModbusTCP::writeBoolean(int area, int, int bitAddress, int state,
                                              int device) {
    if (ModbusVariablesManagerBoolean* bits = booleanImages(area)) {
        // Of the areas with bit images only the outputs can be written. A device above 255 is
        // refused too, because it would be redirected to the driver's own unit.
        if (area != PLC_AREA_OUTPUT || bitAddress < 0 || bitAddress >= registerCount ||
            device > 255) {
            setLastWriteError(message16, areaMessageName(area), protocolName().c_str());
            return false;
        }
        const bool ok = placeWrite(ModbusVariablesPlanBuilder::coils, "Outputs", bitAddress, device,
                                   1, state ? 255 : 0);
        // The image follows a successful write, so a read right after it does not show the old
        // state until the next poll.
        if (ok)
            bits->setValue(bitAddress, device, state != 0);
        return ok;
    }
    if (!holdingArea(area) || bitAddress < 0) {
        setLastWriteError(message16, areaMessageName(area), protocolName().c_str());
        return false;
    }
    const int reg = bitAddress >> 4;
    const int mask = 1 << (bitAddress & 15);
    if (reg >= systemRegisterBase) {
        // The register lives in the driver, so the bit is changed right here without a request to
        // the PLC.
        const int value = readSystemRegister(reg);
        return writeSystemRegister(reg, state ? value | mask : value & ~mask);
    }
    if (!writableTarget(reg, device, 1))
        return false;
    // The register is read inside the write request, never taken from the cache: a stale or
    // never polled word would overwrite the other bits the PLC holds.
    CommunicationAreaModbus& request = requests[0];
    return placeWriteAndWait(
        request,
        [&] {
            request.type = ModbusVariablesPlanBuilder::holdingRegisters;
            request.writeAddress = reg;
            request.count = 1;
            // The real value is not known yet; takeBitWriteWord fills it in from the word the PLC
            // returns.
            request.writeValue = 0;
            request.device = device;
            request.bitWrite = true;
            request.bitMask = mask;
            request.bitState = state != 0;
            // Starting unset makes buildPdu send the read first. The record stays pending after
            // that answer, so nextTransaction picks it again, and with the mark now set it sends
            // the write.
            request.wordRead = false;
        },
        areaMessageName(area));
}

bool PlcProtocolDriverModbusTCP::writeLifeBitWord(int area, int db, int lifeBitAddress, int value,
                                                  int device) {
    if (lifeBitAddress < 0)
        return false;
    // The bit address only selects the register, and the whole word is replaced: bit address 160
    // writes register 10.
    return writeInt16(area, db, lifeBitAddress >> 4, value, device);
}

// ---- communication thread ----

void PlcProtocolDriverModbusTCP::statisticsTick(std::uint32_t elapsedMilliseconds) {
    PlcProtocolDriverTransaction::statisticsTick(elapsedMilliseconds);
    // The cap keeps the conversion to int from going negative. The timer stops at 0, the value
    // that process and receive treat as a time-out.
    const int elapsed = static_cast<int>(std::min<std::uint32_t>(elapsedMilliseconds, 1u << 30));
    responseTimer = std::max(responseTimer - elapsed, 0);
}

PlcProtocolDriverModbusTCP::Clock::time_point PlcProtocolDriverModbusTCP::nextProcessTime() {
    const auto now = Clock::now();
    // With a request on its way the latest useful moment is its time-out.
    if (transactionOutstanding.load())
        return now + std::chrono::milliseconds(responseTimer);
    // These four wait for no interval: a placed write, a new plan, a unit change and a link reset
    // are handled in the next call.
    if (requests[0].pending.load() || rebuildRequest.load() || requestedUnit.load() != 0 || resetPending)
        return now;
    // A plan size of 1 means that there is only the write record. Without the nothingToPoll test,
    // a plan of disabled devices would stay due and wake the thread again and again.
    return planSize.load() > 1 && !nothingToPoll ? pollDueAt() : Clock::time_point::max();
}

bool PlcProtocolDriverModbusTCP::awaitingAnswer() { return transactionOutstanding.load() != 0; }

void PlcProtocolDriverModbusTCP::endTransaction(Failure failure) {
    const int index = currentTransaction.load();
    // A plan record is released here. The write record may still be pending after a good answer,
    // when a bit write has read its word and the write is yet to follow. Testing pending before
    // failing it keeps a write that has already ended from being ended twice.
    if (index != 0)
        requests[index].pending.store(0);
    else if (failure != Failure::none && requests[0].pending.load())
        failWrite(failure);
    transactionOutstanding.store(0);
    receivedCount = 0;
}

void PlcProtocolDriverModbusTCP::failWrite(Failure failure) {
    // The text first: ending the write lets its writer ask for it at once.
    setLastWriteError("%s", writeFailureText(failure, requests[0]).c_str());
    completeWrite(requests[0], true);
}

// Names the target for error texts. The bit number comes from the position of the mask's single
// set bit: mask 8 is bit 3. The unit is added only when the write named one, since device 0 means
// the driver's own.
std::string PlcProtocolDriverModbusTCP::writeTarget(const CommunicationAreaModbus& write) {
    char text[64];
    if (write.type == ModbusVariablesPlanBuilder::coils)
        std::snprintf(text, sizeof text, "coil %d", write.writeAddress);
    else if (write.bitWrite)
        std::snprintf(text, sizeof text, "bit %d of register %d",
                      std::countr_zero(static_cast<unsigned>(write.bitMask)), write.writeAddress);
    else if (write.count == 2)
        std::snprintf(text, sizeof text, "registers %d and %d", write.writeAddress, write.writeAddress + 1);
    else
        std::snprintf(text, sizeof text, "register %d", write.writeAddress);
    std::string target = text;
    if (write.device >= 1 && write.device <= 255)
        target += " of unit " + std::to_string(write.device);
    return target;
}

std::string PlcProtocolDriverModbusTCP::writeFailureText(Failure failure,
                                                         const CommunicationAreaModbus& write) {
    // The register of a bit write is read first: failing there, nothing was written.
    const bool beforeWriting = write.bitWrite && !write.wordRead;
    const char* reason = "";
    switch (failure) {
    case Failure::noAnswer: reason = "no answer within 3000 ms"; break;
    // Once a write has been sent, an answer that cannot be read leaves its result open, and the
    // text says so. During the first read of a bit write that doubt does not exist.
    case Failure::unreadable:
        reason = beforeWriting ? "the answers could not be read"
                               : "the answers could not be read, so it may have been carried out";
        break;
    case Failure::linkLost: reason = "the link was lost"; break;
    case Failure::notSent: reason = "the request could not be sent"; break;
    case Failure::none: break;
    }
    // For a bit write the wording depends on how far it got: before the word was read it names the
    // register, afterwards it names the bit as a failed write. A link loss during a write to
    // register 12 of unit 3 gives: The write to register 12 of unit 3 failed: the link was lost.
    char text[256];
    if (beforeWriting)
        std::snprintf(text, sizeof text, "The register %d could not be read, so its bit was not written: %s.",
                      write.writeAddress, reason);
    else
        std::snprintf(text, sizeof text, "The write to %s failed: %s.", writeTarget(write).c_str(), reason);
    return text;
}

void PlcProtocolDriverModbusTCP::discardInput(PlcConnectionBase* link, int limit) {
    resetPending = false;
    link->discardWaiting(limit);
}

void PlcProtocolDriverModbusTCP::requestLinkReset(PlcConnectionBase* link) {
    link->requestReset();
    resetPending = true;
}

void PlcProtocolDriverModbusTCP::resetAfterTimeout(PlcConnectionBase* link) {
    // Discarding comes before the reset is asked for, because discardInput clears resetPending. In
    // the other order the flag would be gone at once, and process would not take the reset before
    // its next work.
    discardInput(link, discardLimit);
    requestLinkReset(link);
    restartPlan();
}

void PlcProtocolDriverModbusTCP::invalidateEntry(const CommunicationAreaModbus& entry) {
    using Plan = ModbusVariablesPlanBuilder;
    // Used when the PLC answers a poll with an exception. Only this entry's address range loses
    // its validity; other blocks of the same device keep theirs.
    const bool bits = entry.type == Plan::coils || entry.type == Plan::discreteInputs;
    if (bits) {
        if (ModbusVariablesManagerBoolean* images =
                booleanImages(entry.type == Plan::coils ? PLC_AREA_OUTPUT : PLC_AREA_INPUT))
            images->clearValidRange(entry.firstAddress, entry.lastAddress, entry.device);
    } else if (ModbusVariablesManagerInt16* images =
                   entry.type == Plan::inputRegisters ? registerImages(PLC_AREA_ANALOG_INPUT)
                                                      : &holdingRegisters) {
        images->clearValidRange(entry.firstAddress, entry.lastAddress, entry.device);
    }
}

void PlcProtocolDriverModbusTCP::invalidateAll() {
    // Device 0 has its own place besides the numbered devices, so the loop starts there.
    for (int device = 0; device < ModbusVariablesManagerInt16::deviceCount; ++device)
        clearDeviceValidity(device);
}

void PlcProtocolDriverModbusTCP::dropExchange(PlcConnectionBase* link, Failure failure) {
    countFailedTransaction();
    // The request is ended before the link is reset, so a waiting writer gets the reason for the
    // failure and no plan record stays pending across the restart.
    endTransaction(failure);
    driverState.store(0);
    // The link is reset: nothing read before counts until the PLC answers again.
    invalidateAll();
    resetAfterTimeout(link);
}

void PlcProtocolDriverModbusTCP::responseTimeout(PlcConnectionBase* link) {
    dropExchange(link, timeoutFailure());
}

void PlcProtocolDriverModbusTCP::answerOverflow(PlcConnectionBase* link) {
    // Junk without an answer in it: the stream is out of step, so start it over.
    dropExchange(link, Failure::unreadable);
}

// One call first deals with the link and the outstanding answer, and sends something new only when
// nothing is outstanding. That single request at a time is what lets the sent fields and the
// receive buffer exist just once.
void PlcProtocolDriverModbusTCP::process(PlcConnectionBase* link, bool running) {
    PlcProtocolDriverTransaction::process(link, running);
    if (link->isConnected()) {
        linkWasUp = true;
    } else if (linkWasUp) {
        // Remembering that the link was up makes the values invalid once when it drops, not again
        // in each call while it is down.
        linkWasUp = false;
        driverState.store(0);
        invalidateAll();
    }
    if (transactionOutstanding.load()) {
        if (link->isConnected()) {
            receive(link);
        } else {
            // No answer can arrive any more, so the request ends now instead of waiting for its
            // time-out.
            endTransaction(Failure::linkLost);
        }
        // Tested after receive, so an answer completed in this call still counts. The return
        // leaves the link reset asked for to the next call.
        if (transactionOutstanding.load() && responseTimer == 0) {
            responseTimeout(link);
            return;
        }
    }
    // An answer taken above clears the flag, and the next request can then go out within the same
    // call.
    if (transactionOutstanding.load())
        return;
    // Rebuilding waits for this point because it rewrites the records an answer is matched with.
    // Reading and clearing the flag in one step keeps a request that arrives during the rebuild
    // for the next call.
    if (rebuildRequest.exchange(0))
        rebuildPlan();
    // A reset asked for is taken before anything else goes out.
    if (resetPending && link->isConnected())
        discardInput(link, discardLimit);
    if (!link->isConnected()) {
        // Nothing can carry a placed write out: fail it instead of blocking its writer.
        if (requests[0].pending.load())
            failWrite(Failure::linkLost);
        return;
    }
    // With no request outstanding here, no answer from the old unit can arrive under the new one.
    applyUnitChange();
    nextTransaction(link);
}

void PlcProtocolDriverModbusTCP::applyUnitChange() {
    // Taking the value and clearing it in one step applies a request once; 0 means that none was
    // made.
    const int requested = requestedUnit.exchange(0);
    if (requested < 1 || requested > 255)
        return;
    unit.store(requested);
    // Values kept under device 0 came from the old unit. Numbered devices are not affected and
    // stay valid.
    clearDeviceValidity(0);
    driverState.store(0);
    writeSystemRegister(REG_COMPLETED_POLLS, 0);
    writeSystemRegister(REG_COMPLETED_WRITES, 0);
}

void PlcProtocolDriverModbusTCP::rebuildPlan() {
    // The size reads as 0 while the records are rewritten and is set again as the last step. It
    // counts the write record too, so three entries give 4.
    planSize.store(0);
    for (int i = 1; i <= planEntries; ++i) {
        requests[i].enabled = false;
        requests[i].pending.store(0);
    }
    // The next poll starts with the first entry, since the old position means nothing in the new
    // plan.
    nextIndexOverride = 1;
    ModbusVariablesPlanBuilder builder(maxBlockSize.load(), optimizerOn.load() != 0);
    buildPlan(builder, readFullBytes());
    const auto& entries = builder.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries are shifted by one because record 0 belongs to the writers.
        CommunicationAreaModbus& record = requests[i + 1];
        record.enabled = true;
        record.type = entries[i].type;
        record.firstAddress = entries[i].first;
        record.lastAddress = entries[i].last;
        record.device = entries[i].device;
        record.wholeBytes = entries[i].wholeBytes;
        record.failed.store(0);
    }
    planSize.store(static_cast<int>(entries.size()) + 1);
}

bool PlcProtocolDriverModbusTCP::devicePollable(int) const { return true; }

void PlcProtocolDriverModbusTCP::nextTransaction(PlcConnectionBase* link) {
    int index = -1;
    if (requests[0].pending.load()) {
        // Writes go first, and the write of a bit write follows its read at once.
        index = 0;
    } else {
        // The interval holds back polls only; a pending write has been chosen before this test.
        if (!pollDue())
            return;
        // The plan's entries are the first ones: past the last the cursor wraps, as it would
        // after stepping over the disabled rest, and one pass through them is a full turn.
        const int inUse = planSize.load() - 1;
        int current = currentPlanIndex.load();
        for (int step = 0; step < inUse; ++step) {
            // A start position set by a rebuild is used once and then cleared; after that the
            // cursor moves on by one entry.
            if (nextIndexOverride > 0) {
                current = nextIndexOverride;
                nextIndexOverride = -1;
            } else {
                ++current;
            }
            // With three entries a cursor at 3 steps to 4 and wraps to 1. A cursor left over from
            // a longer plan wraps the same way.
            if (current > inUse) {
                current = 1;
                // The unsigned subtraction below stays right when the tick counter passes its
                // maximum and starts again at 0.
                const std::uint32_t now = GetTickCount();
                const int entries = planSize.load() - 1;
                const auto polls = static_cast<std::uint32_t>(
                    PlcProtocolDriverTransaction::readSystemRegister(REG_COMPLETED_POLLS));
                // The second argument is true only after more polls than two full turns have been
                // completed: with 5 entries, from the 11th poll on. With one entry it stays false.
                recordCycleTime(now - lastWrapTick,
                                entries > 1 && polls > static_cast<std::uint32_t>(2 * entries));
                lastWrapTick = now;
            }
            CommunicationAreaModbus& entry = requests[current];
            // Entries of devices that may not be polled are stepped over, so they cost no request
            // and no time-out.
            if (entry.enabled && devicePollable(entry.device)) {
                entry.pending.store(1);
                index = current;
                break;
            }
        }
        // Stored even when nothing was found, so the next search goes on from the same place.
        currentPlanIndex.store(current);
        // Nothing may be polled (its devices are disabled): the channel waits for a change.
        nothingToPoll = index < 0;
        if (index < 0)
            return;
    }
    // Set before transactionOutstanding is raised, because readBoolean uses both to tell a read
    // from a write.
    currentTransaction.store(index);
    // What a late answer left waiting must not pass for this request's answer.
    discardInput(link, discardLimit);
    if (!sendRequest(link, requests[index])) {
        // A write that could not be sent ends at once, so its writer need not wait for a time-out.
        // A plan entry is marked as failed and left, and the cursor goes on to the next one at the
        // following poll.
        if (index == 0) {
            failWrite(Failure::notSent);
        } else {
            requests[index].failed.store(1);
            requests[index].pending.store(0);
        }
        return;
    }
    // Collecting starts from an empty buffer, and the timer gets its full value before the request
    // counts as outstanding.
    receivedCount = 0;
    responseTimer = responseTimeoutMs;
    transactionOutstanding.store(1);
}

int PlcProtocolDriverModbusTCP::buildPdu(const CommunicationAreaModbus& record, std::uint8_t* pdu,
                                         std::uint8_t& function) {
    using Plan = ModbusVariablesPlanBuilder;
    // The record's place, not its contents, decides between write and poll. The result is the
    // number of bytes written to pdu, or 0 when no valid request can be made.
    if (&record == &requests[0]) {
        putBigEndian16(pdu + 1, record.writeAddress);
        if (record.bitWrite && !record.wordRead) {
            function = 3;
            pdu[0] = function;
            // A wide register is asked for with two words, so that its upper half is known when
            // the image is updated after the write.
            putBigEndian16(pdu + 3, is32BitRegister(PLC_AREA_DEFAULT, record.writeAddress) ? 2 : 1);
            return 5;
        }
        if (record.type == Plan::coils) {
            function = 5;
            // Modbus codes a coil as 0xFF00 for on and 0 for off, whatever non-zero value the
            // record holds.
            putBigEndian16(pdu + 3, record.writeValue ? 0xFF00 : 0x0000);
            pdu[0] = function;
            return 5;
        }
        // Function 6 needs the driver's consent and a plain 16 bit register; everything else goes
        // on to function 16.
        if (record.count == 1 && useFunctionCode6() &&
            !is32BitRegister(PLC_AREA_DEFAULT, record.writeAddress)) {
            function = 6;
            putBigEndian16(pdu + 3, record.writeValue);
            pdu[0] = function;
            return 5;
        }
        // The fixed part is six bytes long: function, address, register count and byte count. Two
        // registers make 10 bytes with a byte count of 4.
        function = 16;
        pdu[0] = function;
        putBigEndian16(pdu + 3, record.count);
        pdu[5] = static_cast<std::uint8_t>(2 * record.count);
        if (record.count == 1) {
            putBigEndian16(pdu + 6, record.writeValue);
        } else {
            // Shifting as unsigned keeps the sign of a negative value out of the high half.
            putBigEndian16(pdu + 6, static_cast<int>(static_cast<std::uint32_t>(record.writeValue) >> 16));
            putBigEndian16(pdu + 8, record.writeValue & 0xFFFF);
        }
        return 6 + 2 * record.count;
    }
    const int span = record.lastAddress - record.firstAddress + 1;
    int quantity = span;
    switch (record.type) {
    case Plan::coils: function = 1; break;
    case Plan::discreteInputs: function = 2; break;
    case Plan::inputRegisters: function = 4; break;
    case Plan::holdingRegisters: function = 3; break;
    }
    if (record.type == Plan::coils || record.type == Plan::discreteInputs) {
        // Rounds up to whole bytes: addresses 0 to 9 give 9 / 8 + 1 = 2 bytes, so 16 bits are
        // asked for.
        if (record.wholeBytes)
            quantity = ((record.lastAddress - record.firstAddress) / 8 + 1) * 8;
    } else {
        // More registers than one Modbus read can carry: the 0 makes sendRequest refuse the entry.
        if (span > 125)
            return 0;
        // Each address of a wide block stands for two words, so 10 addresses ask for 20.
        if (record.type == Plan::holdingRegisters &&
            is32BitRegister(PLC_AREA_DEFAULT, record.firstAddress))
            quantity = std::min(2 * span, 124);
    }
    pdu[0] = function;
    putBigEndian16(pdu + 1, record.firstAddress);
    putBigEndian16(pdu + 3, quantity);
    return 5;
}

bool PlcProtocolDriverModbusTCP::unitAllowed(std::uint8_t function) const {
    // Reads go out only while the driver's own unit is a valid one.
    const int own = unit.load();
    return !isReadFunction(function) || (own >= 1 && own <= 255);
}

bool PlcProtocolDriverModbusTCP::sendRequest(PlcConnectionBase* link, CommunicationAreaModbus& record) {
    std::uint8_t pdu[16];
    std::uint8_t function = 0;
    const int pduLength = buildPdu(record, pdu, function);
    const int requestUnit = unitFor(record.device);
    // Refused before anything is recorded, so the sent fields still describe the last request that
    // was framed.
    if (pduLength == 0 || !unitAllowed(function))
        return false;
    ++transactionId;
    const int length = frameRequest(pdu, pduLength, requestUnit, requestFrame);
    // The sent fields are what testAnswer and checkFrame compare an answer with, so they have to
    // be set before the frame goes out.
    sentTransactionId = transactionId;
    sentFunction = function;
    // Keeps the bytes after the function code, which the answer to a write repeats: the address,
    // followed by the value or the register count.
    std::memcpy(sentEcho, pdu + 1, sizeof sentEcho);
    sentUnit = requestUnit;
    if (&record == &requests[0] && isReadFunction(function)) {
        // The read of a bit write: neither a poll nor the write itself.
    } else if (isReadFunction(function)) {
        // The interval runs from the sending of a poll, not from its answer, so the time a device
        // takes to answer does not add to it.
        pollStarted(pollInterval.load());
        entryFirst.store(record.firstAddress);
        // Bits as asked (whole bytes in full-byte mode); registers as planned.
        entryLength.store(function <= 2 ? bigEndian16(pdu + 3)
                                        : record.lastAddress - record.firstAddress + 1);
        if (function <= 2)
            lastBitUnit.store(requestUnit);
    } else {
        // Recorded when the request is sent, so these values describe the last write tried, even
        // if it fails later.
        lastWriteFunction.store(function);
        lastWriteAddress.store(record.writeAddress);
        lastWriteCount.store(record.count);
        lastWriteUnit.store(requestUnit);
    }
    return link->send(requestFrame, length);
}

int PlcProtocolDriverModbusTCP::frameRequest(const std::uint8_t* pdu, int pduLength, int requestUnit,
                                             std::uint8_t* frame) {
    putBigEndian16(frame, transactionId);
    putBigEndian16(frame + 2, 0);
    // The length counts the unit byte and the protocol data unit: a 5 byte request carries 6 and
    // makes a frame of 12 bytes.
    putBigEndian16(frame + 4, pduLength + 1);
    frame[6] = static_cast<std::uint8_t>(requestUnit);
    std::memcpy(frame + 7, pdu, static_cast<std::size_t>(pduLength));
    return pduLength + 7;
}

// The function code follows the header directly, so this is also its position in the receive
// buffer.
int PlcProtocolDriverModbusTCP::answerHeaderSize() const { return 7; }

int PlcProtocolDriverModbusTCP::answerTrailerSize() const { return 0; }

// The length field counts what follows its own two bytes, hence the 6: an answer with two
// registers announces 7 and is complete at 13 bytes. An incomplete frame stays in the buffer,
// whereas a foreign one makes testAnswer drop it.
PlcProtocolDriverModbusTCP::FrameCheck PlcProtocolDriverModbusTCP::checkFrame(int frameLength) const {
    // The MBAP length may announce more than the function code does: wait for it.
    if (receivedCount < bigEndian16(receiveBuffer + 4) + 6 || receivedCount < frameLength)
        return FrameCheck::incomplete;
    // A stale answer of another transaction must not land in this block. Many gateways answer
    // with transaction 0 or their own unit, so 0 passes and the unit is not compared.
    const int transaction = bigEndian16(receiveBuffer);
    if ((transaction != sentTransactionId && transaction != 0) || bigEndian16(receiveBuffer + 2) != 0)
        return FrameCheck::foreign;
    return FrameCheck::accepted;
}

void PlcProtocolDriverModbusTCP::receive(PlcConnectionBase* link) {
    // Bytes come in blocks; what follows a complete answer in its block is dropped, as it would
    // be before the next request.
    std::uint8_t block[bytesPerCall];
    for (int taken = 0; taken < bytesPerCall;) {
        const int got = link->readBytes(block, bytesPerCall - taken);
        // Nothing more is waiting. What has been collected stays in the buffer for the next call,
        // so an answer may arrive in pieces.
        if (got <= 0)
            return;
        taken += got;
        for (int i = 0; i < got; ++i) {
            if (receivedCount > maxCollected) {
                answerOverflow(link);
                return;
            }
            receiveBuffer[receivedCount++] = block[i];
            // Tested after each byte, so an answer is recognised at its last one. At least one
            // byte beyond the header is needed, as testAnswer reads the function code there.
            if (receivedCount > answerHeaderSize() && testAnswer()) {
                endTransaction(Failure::none);
                return;
            }
            // Without this test, bytes that trickle in without forming an answer could keep the
            // call going past the time-out.
            if (responseTimer == 0) {
                responseTimeout(link);
                return;
            }
        }
    }
}

// Returns true when the outstanding request is settled, by data or by an exception, and false
// while more bytes are needed.
bool PlcProtocolDriverModbusTCP::testAnswer() {
    const int header = answerHeaderSize();
    const std::uint8_t* pdu = receiveBuffer + header;
    const int function = pdu[0];
    int pduLength = 0;
    // An exception has its high bit set and carries one code byte. A read answer gives its own
    // data length in the second byte, so its size is unknown until that byte is in. The three
    // write answers have 5 bytes. Any other function leaves the length at 0, and collecting goes
    // on until a time-out or an overflow.
    if (function & 0x80)
        pduLength = 2;
    else if (isReadFunction(function))
        pduLength = receivedCount > header + 1 ? 2 + pdu[1] : 0;
    else if (function == 5 || function == 6 || function == 16)
        pduLength = 5;
    if (pduLength == 0)
        return false;
    const int frameLength = header + pduLength + answerTrailerSize();
    // checkFrame runs only once all the bytes are there, since it may read the end of the frame.
    // With RTU framing two registers need 1 + 6 + 2 = 9 bytes.
    const FrameCheck check = receivedCount < frameLength ? FrameCheck::incomplete
                                                         : checkFrame(frameLength);
    if (check == FrameCheck::incomplete)
        return false;
    // A write's answer repeats what it wrote: a late answer to another write must not pass.
    const bool otherWrite = !(function & 0x80) && !isReadFunction(function) &&
                            std::memcmp(pdu + 1, sentEcho, sizeof sentEcho) != 0;
    // The high bit is masked out for the comparison, so exception 0x83 matches a request sent with
    // function 3. Clearing the count makes the following byte the start of a new frame.
    if (check == FrameCheck::foreign || (function & 0x7F) != sentFunction || otherWrite) {
        // Not ours: drop it and wait for the answer to this request.
        receivedCount = 0;
        return false;
    }
    const int index = currentTransaction.load();
    CommunicationAreaModbus& record = requests[index];
    // An exception is a proper answer: the request ends without a link reset, and polling goes on
    // with the next entry.
    if (function & 0x80) {
        const int code = pdu[1];
        countFailedTransaction();
        if (index == 0) {
            failWriteWithException(code);
        } else {
            // Stored with its high bit, so a failed read of holding registers shows as 0x83 and
            // can be told from a good one.
            lastReadFunction.store(function);
            lastReadException.store(code);
            // The PLC no longer delivers these values: they must not show as current.
            invalidateEntry(record);
            record.pending.store(0);
        }
        return true;
    }
    if (index == 0) {
        // Only the first half of a bit write is done. The record is left pending on purpose, and
        // returning true frees the channel for the write itself.
        if (record.bitWrite && !record.wordRead) {
            takeBitWriteWord(record, pdu);
            return true;
        }
        // The upper half comes from the word read before, so a wide register keeps it: 0xABCD0001
        // with 9 written becomes 0xABCD0009. This precedes completeWrite, so a writer that reads
        // back at once finds the new value.
        if (record.bitWrite) {
            const std::uint32_t written = static_cast<std::uint32_t>(record.writeValue) & 0xFFFF;
            holdingRegisters.store(record.writeAddress, record.device,
                                   (record.wordAsRead & 0xFFFF0000u) | written);
        }
        // A read answer that does not fit its entry, tested next, is not taken. The request then
        // stays open until a time-out or an overflow ends it.
        completeWrite(record, false);
    } else if (!takeReadAnswer(record, pdu)) {
        return false;
    }
    return true;
}

void PlcProtocolDriverModbusTCP::takeBitWriteWord(CommunicationAreaModbus& record,
                                                  const std::uint8_t* pdu) {
    const bool wide = is32BitRegister(PLC_AREA_DEFAULT, record.writeAddress);
    // A byte count that does not match fails the write before anything is changed in the PLC.
    if (pdu[1] != (wide ? 4 : 2)) {
        setLastWriteError(messageBitUnread, record.writeAddress);
        completeWrite(record, true);
        return;
    }
    const int word = bigEndian16(pdu + 2);
    record.wordAsRead = static_cast<std::uint32_t>(word);
    // The second word forms the upper half, the same order storeRegisters uses, so both fill the
    // image alike.
    if (wide)
        record.wordAsRead |= static_cast<std::uint32_t>(bigEndian16(pdu + 4)) << 16;
    // Changes one bit and keeps the other fifteen as just read: word 5 with mask 8 switched on
    // gives 13, and word 5 with mask 1 switched off gives 4.
    record.writeValue = record.bitState ? word | record.bitMask : word & ~record.bitMask;
    record.wordRead = true;
}

void PlcProtocolDriverModbusTCP::failWriteWithException(int code) {
    lastWriteException.store(code);
    const char* suffix = code == 1 ? ". Illegal Function." : code == 3 ? ". Illegal Data Value." : "";
    // Codes other than 1 and 3 appear as a bare number. The text is set before the write is
    // completed, because that lets the writer go on and ask for it.
    setLastWriteError("Modbus exception code %d%s", code, suffix);
    completeWrite(requests[0], true);
}

bool PlcProtocolDriverModbusTCP::takeReadAnswer(CommunicationAreaModbus& entry, const std::uint8_t* pdu) {
    const int byteCount = pdu[1];
    const bool bits = entry.type == ModbusVariablesPlanBuilder::coils ||
                      entry.type == ModbusVariablesPlanBuilder::discreteInputs;
    // Counters, state and answered mark change only after the data was accepted, so an unfit
    // answer does not make the device look alive.
    if (!(bits ? storeBits(entry, pdu + 2, byteCount) : storeRegisters(entry, pdu + 2, byteCount)))
        return false;
    lastReadFunction.store(pdu[0]);
    countPollAnswer(static_cast<std::uint32_t>(byteCount));
    entry.pending.store(0);
    driverState.store(1);
    // The mark belongs to the unit that was addressed, so device 0 is turned into the driver's own
    // unit first.
    pollAnswered(unitFor(entry.device));
    return true;
}

// Nothing is kept per unit here; a driver with answered marks overrides this.
void PlcProtocolDriverModbusTCP::pollAnswered(int) {}

bool PlcProtocolDriverModbusTCP::storeRegisters(CommunicationAreaModbus& entry, const std::uint8_t* data,
                                                int byteCount) {
    ModbusVariablesManagerInt16* images = entry.type == ModbusVariablesPlanBuilder::inputRegisters
                                              ? registerImages(PLC_AREA_ANALOG_INPUT)
                                              : &holdingRegisters;
    const int count = entry.lastAddress - entry.firstAddress + 1;
    // The first address decides for the whole block, so a plan entry must not mix wide and plain
    // registers.
    const bool wide = entry.type == ModbusVariablesPlanBuilder::holdingRegisters &&
                      is32BitRegister(PLC_AREA_DEFAULT, entry.firstAddress);
    // Ten registers need exactly 20 bytes, or 40 when they are wide. Nothing is stored unless the
    // size fits, so a block is never filled in part.
    if (byteCount == count * (wide ? 4 : 2) && images != nullptr) {
        for (int i = 0; i < count; ++i) {
            std::uint32_t value = static_cast<std::uint32_t>(bigEndian16(data + (wide ? 4 : 2) * i));
            // The first word is the low half: the bytes 00 01 00 02 give 0x00020001.
            if (wide)
                value |= static_cast<std::uint32_t>(bigEndian16(data + 4 * i + 2)) << 16;
            images->store(entry.firstAddress + i, entry.device, value);
        }
        return true;
    }
    // An odd count is taken without storing; an even one that does not fit is not accepted.
    return byteCount % 2 == 1;
}

bool PlcProtocolDriverModbusTCP::storeBits(CommunicationAreaModbus& entry, const std::uint8_t* data,
                                           int byteCount) {
    ModbusVariablesManagerBoolean* images = booleanImages(
        entry.type == ModbusVariablesPlanBuilder::coils ? PLC_AREA_OUTPUT : PLC_AREA_INPUT);
    if (images == nullptr)
        return false;
    // Ten bits, first to last address, need 9 / 8 + 1 = 2 bytes.
    const int requestedBytes = (entry.lastAddress - entry.firstAddress) / 8 + 1;
    // In this mode a short answer is accepted as well, and the bytes it does contain are stored.
    if (entry.wholeBytes) {
        // Bytes beyond the block are not ours to store.
        for (int i = 0; i < std::min(byteCount, requestedBytes); ++i)
            images->storeByte(entry.firstAddress + 8 * i, entry.device, data[i]);
        return true;
    }
    if (byteCount != requestedBytes)
        return false;
    const int bitsInBlock = entry.lastAddress - entry.firstAddress + 1;
    // The last byte may be partly padding: for ten bits the first byte stores 8 and the second
    // only 2, so addresses beyond the block are left alone.
    for (int i = 0; i < byteCount; ++i)
        images->storeBits(entry.firstAddress + 8 * i, entry.device, data[i],
                          std::min(8, bitsInBlock - 8 * i));
    return true;
}
