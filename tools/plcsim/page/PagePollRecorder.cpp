/*
 * Turns poll registrations into entries of the requests list by way of add, in call order and with
 * duplicates kept. The variant with a register offset is first converted to a plain bit address,
 * and is skipped when that has no valid register. Nothing is polled; readRegister answers at once
 * from the stored protocol.
 */
#include "page/PagePollRecorder.h"

namespace {

// The server's protocol register.
constexpr int protocolRegister = 0xFC01;

}  // namespace

void PagePollRecorder::add(int area, int datablock, int address, SimVariable::Type type, int device, int length)
{
    // The request takes the length before the device, the reverse of the parameters here.
    requests.push_back({area, datablock, address, type, length, device});
}

HRESULT PagePollRecorder::pollAddBooleanVariable(INT area, INT datablock, INT bitAddress, INT device)
{
    add(area, datablock, bitAddress, SimVariable::Type::Bit, device);
    return S_OK;
}

HRESULT PagePollRecorder::pollAddDoubleIntegerVariable(INT area, INT datablock, INT address, INT device)
{
    add(area, datablock, address, SimVariable::Type::Int32, device);
    return S_OK;
}

HRESULT PagePollRecorder::pollAddIntegerVariable(INT area, INT datablock, INT address, INT device)
{
    add(area, datablock, address, SimVariable::Type::Int16, device);
    return S_OK;
}

HRESULT PagePollRecorder::pollAddStringVariable(INT area, INT datablock, INT address, INT maxLength, INT device)
{
    add(area, datablock, address, SimVariable::Type::String, device, maxLength);
    return S_OK;
}

HRESULT PagePollRecorder::pollAddByteVariable(INT area, INT datablock, INT address)
{
    // This registration names no device, so 0 is recorded.
    add(area, datablock, address, SimVariable::Type::Byte, 0);
    return S_OK;
}

HRESULT PagePollRecorder::pollAddBooleanVariableRegisterOffset(INT area, INT datablock, INT bitAddress,
                                                               INT offset, INT device)
{
    // The bit of register offset + (bit address >> 4), as the register-based servers read it.
    if (bitAddress < 0 || bitAddress == 0xFFFF)
        return S_OK;
    // Added as long long because a large offset could overflow an int. Bit address 35 with offset
    // 100 is bit 3 of register 102, recorded as 102 * 16 + 3 = 1635.
    const long long reg = static_cast<long long>(offset) + (bitAddress >> 4);
    if (reg >= 0 && reg <= 0xFFFF)
        add(area, datablock, int(reg * 16 + (bitAddress & 15)), SimVariable::Type::Bit, device);
    return S_OK;
}

// Datablock and device play no part in the answer.
HRESULT PagePollRecorder::readRegister(INT area, INT, INT address, INT, INT* value)
{
    *value = area == PLC_AREA_SYSTEM && address == protocolRegister ? protocol : 0;
    return S_OK;
}
