#pragma once
// The page's password record and the check block that ties the protection flag to the file.
// The password is stored scrambled character by character; the check value is the product of
// random check words times one of two constants, chosen by the protection flag, so a flag
// changed outside the studio fails the check.
#include <cstdint>
#include <random>
#include <string>

class TPanelStream;

class TPanelProtection {
public:
    static constexpr int checkWordCount = 14;
    static constexpr int factorCount = 54;
    static constexpr std::size_t maxPassword = 256;

    // The generator for one save, seeded from the clock.
    static std::mt19937 newGenerator();

    // reserved u32, protected u8, length u16, then (k << 4, character × factor k) per character.
    static void writeRecord(TPanelStream& s, bool isProtected, const std::string& password,
                            std::mt19937& random);
    // A factor index outside the table, a value that is no character or a password longer than
    // the in-memory buffer fails the stream.
    static void readRecord(TPanelStream& s, bool& isProtected, std::string& password);

    // 14 check words, then the check value.
    static void writeCheckBlock(TPanelStream& s, bool isProtected, std::mt19937& random);
    struct CheckBlock {
        std::uint16_t product = 0;  // 16-bit product of the words
        std::uint32_t value = 0;
    };
    static CheckBlock readCheckBlock(TPanelStream& s);
    static bool matches(const CheckBlock& block, bool isProtected);
};
