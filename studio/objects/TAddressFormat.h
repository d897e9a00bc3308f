#pragma once
// How the LED, Button and Check box dialogs show and read a 16-bit bit address in the notation
// of the page's PLC family. Page files always hold the plain number.
#include <cstdint>
#include <string>

class QWidget;

class TAddressFormat {
public:
    enum Code { Default = 0, Comli = 1, Modbus = 2, Rrex = 3, Siemens = 4 };
    static constexpr std::uint16_t noAddress = 0xFFFF;

    static std::string format(std::uint16_t address, int pageFormat, int area);
    // noAddress when the text gives none.
    static std::uint16_t read(const std::string& text, int pageFormat, int area);

    // Names appended to the "Address format:" label; Check box dialogs name the Modbus form
    // differently. Empty for codes outside 0 to 4.
    static const char* ledButtonLabelName(int pageFormat);
    static const char* checkBoxLabelName(int pageFormat);

    // The format of the page that holds the window; 0 when it is not on a page.
    static int formatOfHolder(const QWidget* window);
};
