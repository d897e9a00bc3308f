#pragma once
// One device's holding or input registers: a poll mark, a valid flag and a 32-bit value slot for
// each of the 65536 addresses. Value slots are allocated in pages at their first store, so a
// device whose registers are only marked costs the two flag sets and nothing more.
#include "plcvar/server/ModbusVariablesBase.h"
#include "plcvar/server/ModbusVariablesBitSet.h"

#include <array>
#include <atomic>
#include <cstdint>

class ModbusVariablesInt16 : public ModbusVariablesBase {
public:
    static constexpr int registerCount = 65536;

    ModbusVariablesInt16() = default;
    ~ModbusVariablesInt16() override;

    void clear() override;

    void mark(int address) { marks.set(index(address)); }
    bool isMarked(int address) const { return marks.test(index(address)); }
    // The first marked address at or after from, or registerCount.
    int nextMarked(int from) const { return static_cast<int>(marks.findNext(index(from))); }
    bool isValid(int address) const { return valid.test(index(address)); }
    void clearValid(int address) { valid.reset(index(address)); }
    void clearAllValid() { valid.clearAll(); }
    // Sets the value and its valid flag; false (nothing stored) when no page could be allocated.
    bool store(int address, std::uint32_t value);
    // 0 when no value has arrived.
    std::uint32_t value(int address) const;
    // Zeroes every allocated value slot; the pages stay.
    void clearValues();

private:
    static constexpr int pageSize = 256;
    // Callers pass 0 to 65535; the managers check the range.
    static std::size_t index(int address) { return static_cast<std::uint16_t>(address); }

    ModbusVariablesBitSet<registerCount> marks;
    ModbusVariablesBitSet<registerCount> valid;
    // Published with release so that a reader on another thread sees a zeroed page.
    std::array<std::atomic<std::atomic<std::uint32_t>*>, registerCount / pageSize> pages = {};
};
