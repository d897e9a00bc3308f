#include "studio/objects/TAddressFormat.h"

#include "studio/document/TPanelPage.h"

#include <QWidget>

#include <cstdio>
#include <optional>

namespace {

// Variable area codes that the Modbus and Siemens notations show as plain numbers.
constexpr int areaInput = 2;
constexpr int areaOutput = 4;
constexpr int areaSystem = 6;
constexpr int areaConst = 9;

bool isPlainModbusArea(int area)
{
    return area == areaInput || area == areaOutput || area == areaSystem || area == areaConst;
}

bool isPlainSiemensArea(int area)
{
    return area == areaSystem || area == areaConst;
}

// The whole text must be a decimal number that a 16-bit address holds; a larger number is no
// address rather than its low 16 bits, which would name another variable.
std::optional<std::uint32_t> decimal(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10u + std::uint32_t(c - '0');
        if (value > 0xFFFF)
            return std::nullopt;
    }
    return value;
}

std::uint16_t octal(const std::string& text)
{
    if (text.empty())
        return TAddressFormat::noAddress;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '7')
            return TAddressFormat::noAddress;
        value = value * 8u + std::uint32_t(c - '0');
        if (value > 0xFFFF)
            return TAddressFormat::noAddress;
    }
    return std::uint16_t(value);
}

std::uint16_t addressOf(std::optional<std::uint32_t> value)
{
    return value ? std::uint16_t(*value) : TAddressFormat::noAddress;
}

// "before<separator>after", only the first 20 characters counting: a separator after them
// leaves no pair, so the text names no address. The bit part may exceed the register or byte
// (2:20 is 52), but the address must fit 16 bits.
std::uint16_t pair(const std::string& text, char separator, std::uint32_t factor)
{
    const std::string head = text.substr(0, 20);
    const std::size_t at = head.find(separator);
    if (at == std::string::npos)
        return TAddressFormat::noAddress;
    const auto before = decimal(head.substr(0, at));
    const auto after = decimal(head.substr(at + 1));
    if (!before || !after || *before * factor + *after > 0xFFFF)
        return TAddressFormat::noAddress;
    return std::uint16_t(*before * factor + *after);
}

std::string pairText(unsigned before, unsigned after, char separator)
{
    return std::to_string(before) + separator + std::to_string(after);
}

}  // namespace

std::string TAddressFormat::format(std::uint16_t address, int pageFormat, int area)
{
    if (address == noAddress)
        return {};
    switch (pageFormat) {
    case Comli: {
        // A 16-bit number has at most six octal digits, so eight characters hold it with the
        // terminator.
        char text[8];
        std::snprintf(text, sizeof text, "%o", unsigned(address));
        return text;
    }
    case Modbus:
        // Address 53 is shown as "3:5" here, but as "53" in one of the plain areas.
        if (!isPlainModbusArea(area))
            return pairText(address / 16u, address % 16u, ':');
        break;
    case Siemens:
        if (!isPlainSiemensArea(area))
            return pairText(address / 8u, address % 8u, '.');
        break;
    default:
        break;
    }
    return std::to_string(address);
}

std::uint16_t TAddressFormat::read(const std::string& text, int pageFormat, int area)
{
    if (text.empty())
        return noAddress;
    if (text.find(':') != std::string::npos)
        return pair(text, ':', 16);
    if (text.find('.') != std::string::npos)
        return pair(text, '.', 8);
    switch (pageFormat) {
    case Comli:
        return octal(text);
    case Modbus:
        return isPlainModbusArea(area) ? addressOf(decimal(text)) : noAddress;
    case Siemens:
        return isPlainSiemensArea(area) ? addressOf(decimal(text)) : noAddress;
    default:
        // Default, RREX and the codes the dialog never sets read decimal numbers.
        return addressOf(decimal(text));
    }
}

const char* TAddressFormat::ledButtonLabelName(int pageFormat)
{
    // Indexed by the Code values, so the order must follow the enum.
    static const char* const names[] = {" Default ( Decimal )", " COMLI ( Mooo )", " Modbus ( Rnn:b )",
                                        " RREX ( Mnn )", " Siemens ( DBXnn.o )"};
    return pageFormat >= 0 && pageFormat < 5 ? names[pageFormat] : "";
}

const char* TAddressFormat::checkBoxLabelName(int pageFormat)
{
    return pageFormat == Modbus ? " Modbus ( Rnn:n )" : ledButtonLabelName(pageFormat);
}

int TAddressFormat::formatOfHolder(const QWidget* window)
{
    // Only the direct parent is examined; a window nested deeper in the page gets format 0.
    const auto* page = window ? qobject_cast<const TPanelPage*>(window->parentWidget()) : nullptr;
    return page ? page->addressFormat() : 0;
}
