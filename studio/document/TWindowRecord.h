#pragma once
// The stored window record that the page and every panel object carry. The child list sits in
// the middle of the record, so the stream writes and reads it in two halves around it.
#include <cstdint>
#include <string>

struct TWindowRecord {
    // Window flags.
    static constexpr std::uint8_t flagKeyboard = 0x01;
    static constexpr std::uint8_t flagFromResource = 0x02;
    static constexpr std::uint8_t flagAutoCreate = 0x04;
    static constexpr std::uint8_t flagDocumentChild = 0x08;
    static constexpr std::uint8_t flagTransfer = 0x10;

    // Style bits the writer adjusts.
    static constexpr std::uint32_t styleChild = 0x40000000;
    static constexpr std::uint32_t stylePopup = 0x80000000;
    static constexpr std::uint32_t styleMinimize = 0x20000000;
    static constexpr std::uint32_t styleMaximize = 0x01000000;
    static constexpr std::uint32_t styleScrollBars = 0x00300000;

    std::uint16_t status = 0;
    std::uint8_t flags = 0;
    std::uint16_t creationOrder = 0;
    std::string title;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t creationParam = 0;
    std::uint16_t id = 0;

    bool operator==(const TWindowRecord&) const = default;
};
