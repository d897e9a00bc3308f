/*
 * Routes coil or discrete-input calls to one image per device, held behind an atomic pointer,
 * after checking the device and bit ranges. Only mark creates an image; calls that find none do
 * nothing or return false or null. The in-use flags are separate from the pointers because
 * clearAll empties images without freeing them, so an image can exist for a device that is no
 * longer in use. Images are freed only by the destructor, so a pointer handed out earlier stays
 * usable until then.
 */
#include "plcvar/server/ModbusVariablesManagerBoolean.h"

#include "plcvar/server/ModbusVariablesBooleanPollBits.h"
#include "plcvar/server/ModbusVariablesBooleanPollBytes.h"

#include <algorithm>
#include <new>

ModbusVariablesManagerBoolean::~ModbusVariablesManagerBoolean() {
    for (auto& image : images)
        delete image.load();
}

// An invalid device and a device without an image both give null, so callers need a single test
// for the two cases.
ModbusVariablesBooleanBase* ModbusVariablesManagerBoolean::existing(int device) const {
    return validDevice(device) ? images[device].load(std::memory_order_acquire) : nullptr;
}

void ModbusVariablesManagerBoolean::mark(int bit, int device, bool fullBytes) {
    if (!validDevice(device) || !validBit(bit))
        return;
    auto& slot = images[device];
    ModbusVariablesBooleanBase* image = slot.load(std::memory_order_acquire);
    // An existing image keeps its kind: a later mark with a different fullBytes value does not
    // replace it, even after clearAll.
    if (image == nullptr) {
        // Marks come from the client thread only, so there is no race to create the image.
        if (fullBytes)
            image = new (std::nothrow) ModbusVariablesBooleanPollBytes();
        else
            image = new (std::nothrow) ModbusVariablesBooleanPollBits();
        if (image == nullptr)
            return;
        // The release pairs with the acquire in existing, so a thread that sees the pointer also
        // sees the constructed image.
        slot.store(image, std::memory_order_release);
    }
    image->mark(bit);
    // Raised last, so a thread that reads this 1 also sees the image pointer and the mark made
    // before it.
    inUseFlags[device].store(1, std::memory_order_release);
}

bool ModbusVariablesManagerBoolean::value(int bit, int device) const {
    const ModbusVariablesBooleanBase* image = existing(device);
    return image != nullptr && validBit(bit) && image->value(bit);
}

void ModbusVariablesManagerBoolean::setValue(int bit, int device, bool state) {
    if (ModbusVariablesBooleanBase* image = existing(device); image != nullptr && validBit(bit))
        image->setBit(bit, state);
}

bool ModbusVariablesManagerBoolean::isValid(int bit, int device) const {
    const ModbusVariablesBooleanBase* image = existing(device);
    return image != nullptr && validBit(bit) && image->isValid(bit);
}

bool ModbusVariablesManagerBoolean::isMarked(int bit, int device) const {
    const ModbusVariablesBooleanBase* image = existing(device);
    return image != nullptr && validBit(bit) && image->isMarked(bit);
}

bool ModbusVariablesManagerBoolean::isMarkedByte(int byte, int device) const {
    const ModbusVariablesBooleanBase* image = existing(device);
    return image != nullptr && byte >= 0 && byte < ModbusVariablesBooleanBase::byteCount &&
           image->isMarkedByte(byte);
}

void ModbusVariablesManagerBoolean::clearValid(int bit, int device) {
    if (ModbusVariablesBooleanBase* image = existing(device); image != nullptr && validBit(bit))
        image->clearValid(bit);
}

void ModbusVariablesManagerBoolean::storeBits(int start, int device, std::uint8_t byte, int count) {
    // Only start is range-checked here; count reaches the image as given, and a byte-polled image
    // ignores the call unless it is 8.
    if (ModbusVariablesBooleanBase* image = existing(device); image != nullptr && validBit(start))
        image->storeBits(start, byte, count);
}

void ModbusVariablesManagerBoolean::storeByte(int start, int device, std::uint8_t byte) {
    if (ModbusVariablesBooleanBase* image = existing(device); image != nullptr && validBit(start))
        image->storeByte(start, byte);
}

void ModbusVariablesManagerBoolean::clearDeviceValidity(int device) {
    if (ModbusVariablesBooleanBase* image = existing(device))
        image->clearAllValid();
}

void ModbusVariablesManagerBoolean::clearAll() {
    for (int device = 0; device < deviceCount; ++device) {
        // The flag drops first, so a plan builder that tests it from here on skips the device
        // while its marks are being erased.
        inUseFlags[device].store(0, std::memory_order_release);
        if (ModbusVariablesBooleanBase* image = existing(device)) {
            image->clear();
            image->clearValues();
        }
    }
}

bool ModbusVariablesManagerBoolean::inUse(int device) const {
    return validDevice(device) && inUseFlags[device].load(std::memory_order_acquire) != 0;
}

const ModbusVariablesBooleanBase* ModbusVariablesManagerBoolean::image(int device) const {
    return existing(device);
}

void ModbusVariablesManagerBoolean::clearValidRange(int first, int last, int device) {
    // Both ends are clipped to the valid bits: -5 to 3 clears bits 0 to 3, and a last below first
    // clears nothing.
    for (int bit = std::max(first, 0); bit <= last && validBit(bit); ++bit)
        clearValid(bit, device);
}
