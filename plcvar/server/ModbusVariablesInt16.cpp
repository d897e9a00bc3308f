/*
 * Splits an address into a page number and a slot within that page, so address 600 is slot 88 of
 * page 2. A store writes the value before it sets the valid flag, and a published page stays in
 * place until destruction.
 */
#include "plcvar/server/ModbusVariablesInt16.h"

#include <new>

ModbusVariablesInt16::~ModbusVariablesInt16() {
    for (auto& page : pages)
        delete[] page.load();
}

// Values survive this call; a full reset also needs clearValues.
void ModbusVariablesInt16::clear() {
    marks.clearAll();
    valid.clearAll();
}

bool ModbusVariablesInt16::store(int address, std::uint32_t value) {
    const std::size_t at = index(address);
    auto& slot = pages[at / pageSize];
    std::atomic<std::uint32_t>* page = slot.load(std::memory_order_acquire);
    if (page == nullptr) {
        // The empty parentheses zero the slots, so an address not yet stored in a new page reads
        // as 0.
        std::atomic<std::uint32_t>* fresh = new (std::nothrow) std::atomic<std::uint32_t>[pageSize]();
        if (fresh == nullptr)
            return false;
        // A write on the client thread and a poll answer may both create the page.
        if (slot.compare_exchange_strong(page, fresh, std::memory_order_acq_rel))
            page = fresh;
        else
            delete[] fresh;
    }
    // A failed exchange has loaded the other thread's page into page, so both outcomes write to
    // the published one.
    page[at % pageSize].store(value, std::memory_order_relaxed);
    valid.set(at);
    return true;
}

std::uint32_t ModbusVariablesInt16::value(int address) const {
    const std::size_t at = index(address);
    const std::atomic<std::uint32_t>* page = pages[at / pageSize].load(std::memory_order_acquire);
    return page == nullptr ? 0 : page[at % pageSize].load(std::memory_order_relaxed);
}

void ModbusVariablesInt16::clearValues() {
    for (auto& slot : pages) {
        std::atomic<std::uint32_t>* page = slot.load(std::memory_order_acquire);
        if (page != nullptr)
            for (int i = 0; i < pageSize; ++i)
                page[i].store(0, std::memory_order_relaxed);
    }
}
