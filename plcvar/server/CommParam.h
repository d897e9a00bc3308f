#pragma once
// One channel's communication parameters as the server keeps them, with the enable mask that says
// which fields a caller specified.
#include "platform/WinTypes.h"

class CommParam {
public:
    // Bits of enable: a set bit takes that field from the given parameters.
    static constexpr INT ENABLE_LINK = 0x1;
    static constexpr INT ENABLE_IP = 0x2;
    static constexpr INT ENABLE_PORT = 0x4;
    static constexpr INT ENABLE_MAC = 0x8;
    static constexpr INT ENABLE_USE_SPP = 0x10;
    static constexpr INT ENABLE_PROTOCOL = 0x100;
    static constexpr INT ENABLE_SLAVE_ID = 0x200;
    static constexpr INT ENABLE_S7_DEFAULT_DB = 0x400;
    static constexpr INT ENABLE_LIFE_BIT = 0x800;
    static constexpr INT ENABLE_LIFE_BIT_ADDRESS = 0x1000;
    static constexpr INT ENABLE_USE_32BIT_REG = 0x2000;
    static constexpr INT ENABLE_USE_WORD_SWAP = 0x4000;
    static constexpr INT ENABLE_POLL_INTERVAL = 0x8000;
    static constexpr INT ENABLE_S7_RACK = 0x10000;
    static constexpr INT ENABLE_S7_SLOT = 0x20000;
    static constexpr INT ENABLE_DEFAULT = 0xFFFF;

    static constexpr int TEXT_SIZE = 256;

    INT link = 0;
    CHAR lpszIp[TEXT_SIZE] = {};
    INT portNo = 0;
    CHAR lpszMAC[TEXT_SIZE] = {};
    BYTE useSpp = 0;
    INT protocol = 0;
    INT slaveID = 1;
    INT S7DefaultDB = 0;
    BYTE enblLifeBit = 0;
    CHAR lpszLifeBitAddress[TEXT_SIZE] = {};
    BYTE use32bitReg = 0;
    BYTE useWordSwap = 0;
    INT pollInterval = 0;
    INT S7Rack = 0;
    INT S7Slot = 0;
    BYTE keepConnection = 0;
    INT enable = ENABLE_DEFAULT;

    // Copies a caller's text into a field: null gives the empty text, longer texts are cut to 255.
    static void copyText(CHAR (&field)[TEXT_SIZE], const char* text);

    // Takes over the fields that given.enable selects.
    void takeSelected(const CommParam& given);
    // Equal in every field that a rebuild depends on: the life-bit address ignores letter case,
    // the IP and MAC texts compare exactly; keepConnection and pollInterval are not compared.
    bool sameConnection(const CommParam& other) const;
    // The reset of the default set: no IP, no MAC, datablock 0, no 32-bit registers, no word swap.
    void resetDefaults();
};
