/*
 * Routes register calls to one image per device and applies the range checks that the image leaves
 * to its callers. Marks and stores go through obtain, which creates a missing image without a
 * lock; reads and clears only load the pointer and never create one. A mark also raises the in-use
 * flag but a store does not, so a device that has only been written holds values without being in
 * use. Published images live until the destructor, and clearAll empties them in place.
 */
#include "plcvar/server/ModbusVariablesManagerInt16.h"

#include <algorithm>
#include <new>

ModbusVariablesManagerInt16::~ModbusVariablesManagerInt16() {
    for (auto& image : images)
        delete image.load();
}

// Indexes the array directly, so the caller must have checked device. When two threads allocate at
// once, the exchange lets one pointer in; the loser deletes its own object and returns the
// winner's, which the failed exchange left in image.
ModbusVariablesInt16* ModbusVariablesManagerInt16::obtain(int device) {
    auto& slot = images[device];
    ModbusVariablesInt16* image = slot.load(std::memory_order_acquire);
    if (image != nullptr)
        return image;
    // A failed allocation leaves the device without an image: its marks and values are dropped.
    auto* fresh = new (std::nothrow) ModbusVariablesInt16();
    if (fresh == nullptr)
        return nullptr;
    if (slot.compare_exchange_strong(image, fresh, std::memory_order_acq_rel))
        return fresh;
    delete fresh;
    return image;
}

void ModbusVariablesManagerInt16::mark(int address, int device) {
    if (!validDevice(device) || !validAddress(address))
        return;
    if (ModbusVariablesInt16* image = obtain(device)) {
        image->mark(address);
        inUseFlags[device].store(1, std::memory_order_release);
    }
}

void ModbusVariablesManagerInt16::store(int address, int device, std::uint32_t value) {
    if (!validDevice(device) || !validAddress(address))
        return;
    // The result is not passed on: when no page can be allocated, the value is dropped and the
    // register's valid flag stays as it was.
    if (ModbusVariablesInt16* image = obtain(device))
        image->store(address, value);
}

std::uint32_t ModbusVariablesManagerInt16::read(int address, int device) const {
    if (!validAddress(address))
        return 0;
    const ModbusVariablesInt16* img = image(device);
    return img == nullptr ? 0 : img->value(address);
}

bool ModbusVariablesManagerInt16::isValid(int address, int device) const {
    if (!validAddress(address))
        return false;
    const ModbusVariablesInt16* img = image(device);
    return img != nullptr && img->isValid(address);
}

bool ModbusVariablesManagerInt16::isMarked(int address, int device) const {
    if (!validAddress(address))
        return false;
    const ModbusVariablesInt16* img = image(device);
    return img != nullptr && img->isMarked(address);
}

std::uint32_t ModbusVariablesManagerInt16::read32(int address, int device, bool swap) const {
    if (!validAddress(address) || !validAddress(address + 1))
        return 0;
    // Slots are 32 bits wide, so each is cut to its low word before joining: words 1 and 2 give
    // 0x00010002, or 0x00020001 with swap. Validity is not tested here; a word that never arrived
    // counts as 0.
    const std::uint32_t first = read(address, device) & 0xFFFF;
    const std::uint32_t second = read(address + 1, device) & 0xFFFF;
    return swap ? (second << 16) | first : (first << 16) | second;
}

void ModbusVariablesManagerInt16::clearValidBit(int bitAddress, int device) {
    // Sixteen bit addresses share one valid flag: 35 >> 4 is 2, so clearing bit 35 invalidates
    // bits 32 to 47 together.
    if (bitAddress < 0 || !validAddress(bitAddress >> 4) || !validDevice(device))
        return;
    if (ModbusVariablesInt16* img = images[device].load(std::memory_order_acquire))
        img->clearValid(bitAddress >> 4);
}

void ModbusVariablesManagerInt16::clearDeviceValidity(int device) {
    if (!validDevice(device))
        return;
    if (ModbusVariablesInt16* img = images[device].load(std::memory_order_acquire))
        img->clearAllValid();
}

void ModbusVariablesManagerInt16::clearValidRange(int first, int last, int device) {
    if (!validDevice(device))
        return;
    ModbusVariablesInt16* img = images[device].load(std::memory_order_acquire);
    // Testing img in the loop condition makes a device without an image a no-op.
    for (int address = std::max(first, 0); img && address <= last && validAddress(address); ++address)
        img->clearValid(address);
}

void ModbusVariablesManagerInt16::clearAll() {
    for (int device = 0; device < deviceCount; ++device) {
        inUseFlags[device].store(0, std::memory_order_release);
        if (ModbusVariablesInt16* img = images[device].load(std::memory_order_acquire)) {
            img->clear();
            img->clearValues();
        }
    }
}

bool ModbusVariablesManagerInt16::inUse(int device) const {
    return validDevice(device) && inUseFlags[device].load(std::memory_order_acquire) != 0;
}

const ModbusVariablesInt16* ModbusVariablesManagerInt16::image(int device) const {
    return validDevice(device) ? images[device].load(std::memory_order_acquire) : nullptr;
}
