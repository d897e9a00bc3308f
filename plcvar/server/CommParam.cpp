/*
 * Merges a caller's partial parameters into a kept set and tells whether two sets describe the
 * same connection. Texts are stored through copyText, whose terminator the string comparisons in
 * sameConnection rely on.
 */
#include "plcvar/server/CommParam.h"

#include <cstring>
#include <strings.h>

void CommParam::copyText(CHAR (&field)[TEXT_SIZE], const char* text)
{
    if (!text) {
        field[0] = '\0';
        return;
    }
    // Reads at most 255 characters: a text of 300 gives n = 255, and the terminator lands in
    // field[255], the last element.
    std::size_t n = strnlen(text, TEXT_SIZE - 1);
    std::memcpy(field, text, n);
    field[n] = '\0';
}

void CommParam::takeSelected(const CommParam& given)
{
    // The mask is the giver's; this object's own enable stays unchanged. keepConnection has no bit
    // and is not taken over.
    const INT mask = given.enable;
    if (mask & ENABLE_LINK)
        link = given.link;
    if (mask & ENABLE_IP)
        copyText(lpszIp, given.lpszIp);
    if (mask & ENABLE_PORT)
        portNo = given.portNo;
    if (mask & ENABLE_MAC)
        copyText(lpszMAC, given.lpszMAC);
    if (mask & ENABLE_USE_SPP)
        useSpp = given.useSpp;
    if (mask & ENABLE_PROTOCOL)
        protocol = given.protocol;
    if (mask & ENABLE_SLAVE_ID)
        slaveID = given.slaveID;
    if (mask & ENABLE_S7_DEFAULT_DB)
        S7DefaultDB = given.S7DefaultDB;
    if (mask & ENABLE_LIFE_BIT)
        enblLifeBit = given.enblLifeBit;
    if (mask & ENABLE_LIFE_BIT_ADDRESS)
        copyText(lpszLifeBitAddress, given.lpszLifeBitAddress);
    if (mask & ENABLE_USE_32BIT_REG)
        use32bitReg = given.use32bitReg;
    if (mask & ENABLE_USE_WORD_SWAP)
        useWordSwap = given.useWordSwap;
    if (mask & ENABLE_POLL_INTERVAL)
        pollInterval = given.pollInterval;
    // ENABLE_DEFAULT is 0xFFFF and lacks 0x10000 and 0x20000, so rack and slot keep their values
    // unless a caller sets those bits.
    if (mask & ENABLE_S7_RACK)
        S7Rack = given.S7Rack;
    if (mask & ENABLE_S7_SLOT)
        S7Slot = given.S7Slot;
}

bool CommParam::sameConnection(const CommParam& other) const
{
    // Compares up to the terminator, since a shorter text leaves the tail of a longer earlier one
    // behind it.
    return link == other.link && std::strcmp(lpszIp, other.lpszIp) == 0 && portNo == other.portNo &&
           std::strcmp(lpszMAC, other.lpszMAC) == 0 && useSpp == other.useSpp &&
           protocol == other.protocol && slaveID == other.slaveID &&
           S7DefaultDB == other.S7DefaultDB && enblLifeBit == other.enblLifeBit &&
           strcasecmp(lpszLifeBitAddress, other.lpszLifeBitAddress) == 0 &&
           use32bitReg == other.use32bitReg && useWordSwap == other.useWordSwap &&
           S7Rack == other.S7Rack && S7Slot == other.S7Slot;
}

void CommParam::resetDefaults()
{
    lpszIp[0] = '\0';
    lpszMAC[0] = '\0';
    S7DefaultDB = 0;
    use32bitReg = 0;
    useWordSwap = 0;
}
