/*
 * Turns the marks of register and bit images into a list of block reads. Each add call walks the
 * in-use devices, opens a block at a marked address, looks ahead within a size window and closes
 * the block at the last marked address it found. With the optimizer, register and byte blocks pass
 * over gaps; otherwise the first gap ends a block. The add calls share one plan and one stopped
 * flag, so their order decides which blocks are kept when entries run out.
 */
#include "plcvar/server/ModbusVariablesPlanBuilder.h"

#include <algorithm>

namespace {
constexpr int registerCount = ModbusVariablesInt16::registerCount;
}

ModbusVariablesPlanBuilder::ModbusVariablesPlanBuilder(int maxBlockSize, bool optimizer)
    : blockSize(std::clamp(maxBlockSize, 1, 125)), optimizerOn(optimizer) {
    plan.reserve(maxEntries);
}

bool ModbusVariablesPlanBuilder::append(Type type, int first, int last, int device,
                                        bool wholeBytes) {
    if (stopped)
        return false;
    // A plan of exactly 256 entries is not yet stopped; the flag rises only when a further block
    // is offered.
    if (static_cast<int>(plan.size()) >= maxEntries) {
        stopped = true;
        return false;
    }
    plan.push_back({type, first, last, device, wholeBytes});
    return true;
}

// Block size 10 gives 20, and any size from 16 up gives 32.
int ModbusVariablesPlanBuilder::bitUnit() const { return std::min(2 * blockSize, 32); }

void ModbusVariablesPlanBuilder::addRegisters(const ModbusVariablesManagerInt16& images, Type type) {
    addRegisterBlocks(images, type, false);
}

void ModbusVariablesPlanBuilder::addRegisters32(const ModbusVariablesManagerInt16& images) {
    addRegisterBlocks(images, holdingRegisters, true);
}

// In 32-bit mode a block starting at 500 may span (510 - 500) / 2 + 1 = 6 registers, since 500 + 1
// + 2 × 5 = 511. Blocks starting at 510 or 511 get just one, and low addresses are capped at 32.
int ModbusVariablesPlanBuilder::registerReach(int first, bool registers32) const {
    if (!registers32)
        return blockSize;
    // A block starting below the limit must read (twice its length in words) below it:
    // first + 1 + 2 × k stays below 512 for every further register k.
    if (first < register32Limit)
        return std::clamp((register32Limit - 2 - first) / 2 + 1, 1, 32);
    // The configured block size plays no part in 32-bit mode, not even from address 512 up.
    return 32;
}

void ModbusVariablesPlanBuilder::addRegisterBlocks(const ModbusVariablesManagerInt16& images,
                                                   Type type, bool registers32) {
    for (int device = 0; device < ModbusVariablesManagerInt16::deviceCount && !stopped; ++device) {
        const ModbusVariablesInt16* image = images.image(device);
        if (!images.inUse(device) || image == nullptr)
            continue;
        for (int r = image->nextMarked(0); r < registerCount;) {
            const int reach = registerReach(r, registers32);
            // With marks at 10, 11 and 14 and a reach of 8, the optimizer gives one block, 10 to
            // 14; without it the blocks are 10 to 11 and 14 alone.
            int last = r;
            for (int k = 1; k < reach && r + k < registerCount; ++k) {
                if (image->isMarked(r + k))
                    last = r + k;
                else if (!optimizerOn)
                    break;
            }
            if (!append(type, r, last, device))
                return;
            // nextMarked cuts its argument to 16 bits, so 65536 would become 0 and the scan would
            // start over on the same device.
            if (last + 1 >= registerCount)
                break;
            r = image->nextMarked(last + 1);
        }
    }
}

void ModbusVariablesPlanBuilder::addBits(const ModbusVariablesManagerBoolean& images, Type type,
                                         bool fullBytes) {
    const int unit = bitUnit();
    for (int device = 0; device < ModbusVariablesManagerBoolean::deviceCount && !stopped; ++device) {
        const ModbusVariablesBooleanBase* image = images.image(device);
        if (!images.inUse(device) || image == nullptr)
            continue;
        if (fullBytes || image->marksWholeBytes()) {
            const int window = unit - 1;
            for (int y = 0; y < ModbusVariablesBooleanBase::byteCount; ++y) {
                if (!image->isMarkedByte(y))
                    continue;
                int last = y;
                for (int k = 1; k < window && y + k < ModbusVariablesBooleanBase::byteCount; ++k) {
                    if (image->isMarkedByte(y + k))
                        last = y + k;
                    else if (!optimizerOn)
                        break;
                }
                // last is the first bit of the last byte: bytes 2 to 4 give 16 and 32, although
                // the block covers bits up to 39.
                if (!append(type, 8 * y, 8 * last, device, true))
                    return;
                y = last;
            }
        } else {
            // Gaps are never bridged bit by bit, whatever the optimizer says.
            const int window = type == discreteInputs ? 2 * unit - 2 : 8 * unit - 8;
            // The window counts bits: a unit of 32 allows 62 discrete inputs or 248 coils in one
            // block.
            for (int b = 0; b < ModbusVariablesBooleanBase::bitCount; ++b) {
                if (!image->isMarked(b))
                    continue;
                int last = b;
                for (int k = 1; k < window && b + k < ModbusVariablesBooleanBase::bitCount; ++k) {
                    if (!image->isMarked(b + k))
                        break;
                    last = b + k;
                }
                if (!append(type, b, last, device))
                    return;
                b = last;
            }
        }
    }
}
