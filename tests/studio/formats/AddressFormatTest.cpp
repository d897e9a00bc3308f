/*
 * Checks how a 16-bit address becomes text and is read back in five notations, and how a dialog
 * stores the chosen notation in a page. Notation and area together pick the syntax, so address 37
 * can print as 37, 2:5 or 4.5. One table covers each direction, and a loop then feeds formatted
 * text back to the reader. The last test follows a choice from dialog to page and into a new
 * dialog.
 */
#include "studio/designer/dialogs/TAddressFormatDlg.h"
#include "studio/document/TPanelPage.h"
#include "studio/document/TScriptedInteraction.h"
#include "studio/objects/TAddressFormat.h"

#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

// The area decides whether a notation splits the address: Modbus splits for the register area but
// not for output, Siemens for memory and output but not for system.
constexpr int areaRegister = 5;
constexpr int areaOutput = 4;
constexpr int areaSystem = 6;
constexpr int areaMemory = 3;
constexpr std::uint16_t none = TAddressFormat::noAddress;

// Both tables use this row in opposite directions: formatting takes address and expects text,
// reading takes text and expects address.
struct FormatCase {
    std::uint16_t address;
    int format;
    int area;
    const char* text;
};

TEST(AddressFormat, FormatsInEveryNotation)
{
    // Modbus splits by 16, so 37 = 2 * 16 + 5 prints as 2:5. Siemens splits by 8, so 37 = 4 * 8 +
    // 5 prints as 4.5. Comli is octal, so 8 prints as 10. The unknown format 9 falls back to plain
    // decimal.
    const FormatCase cases[] = {
        {none, TAddressFormat::Default, areaRegister, ""},
        {none, TAddressFormat::Siemens, areaMemory, ""},
        {37, TAddressFormat::Default, areaRegister, "37"},
        {37, TAddressFormat::Rrex, areaRegister, "37"},
        {0, TAddressFormat::Comli, areaRegister, "0"},
        {8, TAddressFormat::Comli, areaRegister, "10"},
        {0xFFFE, TAddressFormat::Comli, areaRegister, "177776"},
        {37, TAddressFormat::Modbus, areaRegister, "2:5"},
        {37, TAddressFormat::Modbus, areaOutput, "37"},
        {37, TAddressFormat::Siemens, areaMemory, "4.5"},
        {37, TAddressFormat::Siemens, areaSystem, "37"},
        {37, TAddressFormat::Siemens, areaOutput, "4.5"},
        {37, 9, areaRegister, "37"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(TAddressFormat::format(c.address, c.format, c.area), c.text)
            << c.address << " in format " << c.format << ", area " << c.area;
}

TEST(AddressFormat, ReadsTypedAddresses)
{
    // The separator sets the factor: 2:20 is 2 * 16 + 20 = 52, so the second part may exceed 15,
    // and 3.2 is 3 * 8 + 2 = 26 even in Default. Where a notation splits, a bare number is
    // refused. Nineteen zeros and a colon fill the 20 characters, leaving no second part and so no
    // address.
    const FormatCase cases[] = {
        {none, TAddressFormat::Default, areaRegister, ""},
        {37, TAddressFormat::Default, areaRegister, "37"},
        {none, TAddressFormat::Default, areaRegister, "37x"},
        {0xFFFF, TAddressFormat::Default, areaRegister, "65535"},
        // A number beyond 16 bits names no address, not its low 16 bits.
        {none, TAddressFormat::Default, areaRegister, "65536"},
        {none, TAddressFormat::Default, areaRegister, "1234567890123456789012345678901234567890"},
        {none, TAddressFormat::Comli, areaRegister, "200000"},
        {none, TAddressFormat::Modbus, areaRegister, "4096:0"},
        {65534, TAddressFormat::Modbus, areaRegister, "4095:14"},
        {none, TAddressFormat::Modbus, areaRegister, "-1:5"},
        {26, TAddressFormat::Default, areaRegister, "3.2"},
        {15, TAddressFormat::Comli, areaRegister, "17"},
        {none, TAddressFormat::Comli, areaRegister, "8"},
        {none, TAddressFormat::Comli, areaRegister, "19"},
        {none, TAddressFormat::Modbus, areaRegister, "5"},
        {5, TAddressFormat::Modbus, areaRegister, "0:5"},
        {52, TAddressFormat::Modbus, areaRegister, "2:20"},
        {5, TAddressFormat::Modbus, areaOutput, "5"},
        {17, TAddressFormat::Siemens, areaMemory, "1:1"},
        {none, TAddressFormat::Siemens, areaMemory, "17"},
        {17, TAddressFormat::Siemens, areaSystem, "17"},
        {none, TAddressFormat::Modbus, areaRegister, "2:"},
        {none, TAddressFormat::Modbus, areaRegister, ":2"},
        {none, TAddressFormat::Modbus, areaRegister, "a:2"},
        // Only the first 20 characters count: a separator after them gives no address.
        {5, TAddressFormat::Modbus, areaRegister, "0:000000000000000005junk"},
        {none, TAddressFormat::Modbus, areaRegister, "00000000000000000002:5"},
        {none, TAddressFormat::Default, areaRegister, "00000000000000000003.2"},
        {none, TAddressFormat::Siemens, areaMemory, "0000000000000000000:1"},
        {16, TAddressFormat::Siemens, areaMemory, "000000000000000001:0"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(TAddressFormat::read(c.text, c.format, c.area), c.address)
            << "\"" << c.text << "\" in format " << c.format << ", area " << c.area;
}

TEST(AddressFormat, ReadBackGivesTheSameAddress)
{
    // Whatever format prints, read must accept under the same notation and area. Register address
    // 255 in Modbus, for example, prints as 15:15 and must return as 15 * 16 + 15.
    for (int format = 0; format < 5; ++format)
        for (int area : {areaRegister, areaOutput, areaSystem})
            for (std::uint16_t address : {0, 1, 37, 255, 4096, 0xFFFE})
                EXPECT_EQ(TAddressFormat::read(TAddressFormat::format(address, format, area), format, area),
                          address)
                    << address << " in format " << format << ", area " << area;
}

TEST(AddressFormat, LabelNames)
{
    // The two label sets differ for the same format number, and a number outside the list gives an
    // empty string, not a null pointer.
    EXPECT_STREQ(TAddressFormat::ledButtonLabelName(2), " Modbus ( Rnn:b )");
    EXPECT_STREQ(TAddressFormat::checkBoxLabelName(2), " Modbus ( Rnn:n )");
    EXPECT_STREQ(TAddressFormat::checkBoxLabelName(4), " Siemens ( DBXnn.o )");
    EXPECT_STREQ(TAddressFormat::ledButtonLabelName(7), "");
}

TEST(AddressFormatDialog, ShowsAndSetsThePageFormatMarkingModifiedOnlyOnChange)
{
    TScriptedInteraction interaction;
    TPanelPage page(nullptr);
    // Start from a cleared flag, so that a set flag later can only come from accepting a dialog.
    page.setModified(false);
    TAddressFormatDlg dialog(&page);
    EXPECT_TRUE(dialog.button(0)->isChecked());
    dialog.button(0)->setChecked(true);
    dialog.accept();
    EXPECT_FALSE(page.isModified());

    TAddressFormatDlg second(&page);
    second.button(TAddressFormat::Siemens)->setChecked(true);
    second.accept();
    EXPECT_EQ(page.addressFormat(), TAddressFormat::Siemens);
    EXPECT_TRUE(page.isModified());
    EXPECT_EQ(second.result(), QDialog::Accepted);

    // A new dialog takes its checked button from the page, which shows that the choice was stored
    // there.
    TAddressFormatDlg third(&page);
    EXPECT_TRUE(third.button(TAddressFormat::Siemens)->isChecked());
}

}  // namespace
