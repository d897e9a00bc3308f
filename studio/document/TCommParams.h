#pragma once
// The communication parameters of one channel of a page. A parameter counts only when its bit is
// in the specified mask; values of unspecified parameters are still kept.
#include <cstdint>
#include <string>

class TCommParams {
public:
    // Specified-mask bits.
    static constexpr std::uint32_t specConnectionType = 0x00001;
    static constexpr std::uint32_t specIpAddress = 0x00002;
    static constexpr std::uint32_t specPortNumber = 0x00004;
    static constexpr std::uint32_t specMacAddress = 0x00008;
    static constexpr std::uint32_t specUseSpp = 0x00010;
    static constexpr std::uint32_t specProtocol = 0x00100;
    static constexpr std::uint32_t specDeviceId = 0x00200;
    static constexpr std::uint32_t specS7DefaultDatablock = 0x00400;
    static constexpr std::uint32_t specLifeBitEnabled = 0x00800;
    static constexpr std::uint32_t specLifeBitAddress = 0x01000;
    static constexpr std::uint32_t spec32BitRegisters = 0x02000;
    static constexpr std::uint32_t specWordSwap = 0x04000;
    static constexpr std::uint32_t specPollInterval = 0x08000;
    static constexpr std::uint32_t specS7Rack = 0x10000;
    static constexpr std::uint32_t specS7Slot = 0x20000;

    // Texts are held in 257-byte buffers in the file format.
    static constexpr std::size_t maxText = 256;
    static constexpr std::uint16_t defaultS7Slot = 2;

    std::uint16_t connectionType = 0;
    std::string ipAddress;
    std::uint16_t portNumber = 0;
    std::string macAddress;
    bool useSpp = false;
    bool keepConnection = false;
    std::uint16_t protocol = 0;
    std::uint16_t deviceId = 0;
    std::uint16_t s7DefaultDatablock = 0;
    bool lifeBitEnabled = false;
    std::string lifeBitAddress;
    bool use32BitRegisters = false;
    bool wordSwap = false;
    std::uint16_t pollInterval = 0;
    std::uint16_t s7Rack = 0;
    std::uint16_t s7Slot = defaultS7Slot;
    std::uint32_t specifiedMask = 0;

    // All zero or empty, S7 slot 2, nothing specified.
    void setDefaults();
    bool isSpecified(std::uint32_t bit) const { return (specifiedMask & bit) != 0; }

    // Codes in the order of the dialog lists; an unknown code gives an empty text.
    static const char* connectionTypeName(int code);
    static const char* protocolName(int code);
    static constexpr int connectionTypeCount = 5;
    static constexpr int protocolCount = 11;
    static bool isModbusProtocol(int code);

    bool operator==(const TCommParams&) const = default;
};
