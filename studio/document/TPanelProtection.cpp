/*
 * Scrambles a page password into 16-bit pairs and makes the check block that binds the protection
 * flag to the file. Both halves run over a TPanelStream, whose status carries errors, so callers
 * test the stream after reading. writeRecord and readRecord must stay mirror images, as must
 * writeCheckBlock and readCheckBlock. The flag comes from the record and the constant from the
 * block, and matches() brings the two together once both have been read.
 */
#include "studio/document/TPanelProtection.h"

#include "studio/document/TPanelStream.h"

#include <array>
#include <chrono>

namespace {

// The fixed values of the page file format. Files written with other values fail the check and
// show wrongly decoded passwords, so these must never change. All words and constants are odd,
// so the products are never zero.
constexpr std::array<std::uint16_t, 100> checkWords = {
    0x148B, 0x4F97, 0x311D, 0x83B1, 0x6D3F, 0xA68F, 0xC5D3, 0x5759, 0xA37D, 0x56E1,
    0xA5DF, 0xF03D, 0x58C1, 0x75B1, 0xA58D, 0x851B, 0xD0A3, 0x4CE3, 0xB961, 0x2A71,
    0xA2D3, 0xAFC5, 0xD569, 0x7A81, 0x8023, 0x175B, 0xBBD3, 0x9319, 0xB6A3, 0xC895,
    0xF211, 0xF231, 0xCBCB, 0x6B07, 0xBCD7, 0xBEE3, 0x1ECD, 0x2307, 0xD509, 0x15DF,
    0xD931, 0xD46D, 0x0213, 0xDD7B, 0x75E5, 0xA9DD, 0xCADB, 0x64BD, 0x1939, 0x9C1F,
    0xF583, 0xBF43, 0xE49B, 0xA231, 0xE097, 0x81A5, 0x1E11, 0x88B1, 0xF569, 0xC3D1,
    0x4C4D, 0xC78F, 0x8C05, 0xFC97, 0x2A1B, 0xDA09, 0x5B8F, 0x4C6B, 0x81B3, 0xB20F,
    0xBB6D, 0xF7AD, 0xDC85, 0xF5CD, 0xB355, 0xE9C9, 0xE517, 0x6017, 0x8051, 0xE35B,
    0xE50F, 0x5AB9, 0xEB1B, 0xA3B1, 0x35A9, 0xF7EB, 0xFBC7, 0x146D, 0x855D, 0x4FFB,
    0x680B, 0xCD1B, 0x1DC7, 0x4149, 0x73FF, 0xDD5B, 0xEF31, 0xC95B, 0xE85B, 0x3A3B,
};
constexpr std::uint16_t checkMultiplier = 0xD19B;
constexpr std::uint32_t protectedConstant = 0x37EC19D7;
constexpr std::uint32_t unprotectedConstant = 0x4DEDDBAB;

// The index into this table is what the file stores, so the order counts as much as the values. No
// entry is zero, which keeps the division in readRecord defined, and the largest product, 255 *
// 248 = 63240, still fits in 16 bits.
constexpr std::array<std::uint8_t, TPanelProtection::factorCount> factors = {
    92,  14,  37,  79,  25,  88,  125, 3,   179, 71,  248, 68,  186, 160, 131, 162, 198, 199,
    94,  138, 46,  55,  153, 185, 202, 126, 214, 164, 75,  224, 211, 200, 143, 213, 163, 13,
    188, 53,  10,  132, 175, 90,  236, 133, 34,  65,  139, 216, 40,  26,  76,  112, 151, 204,
};

std::uint32_t constantFor(bool isProtected)
{
    return isProtected ? protectedConstant : unprotectedConstant;
}

}  // namespace

std::mt19937 TPanelProtection::newGenerator()
{
    return std::mt19937(static_cast<std::uint32_t>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
}

void TPanelProtection::writeRecord(TPanelStream& s, bool isProtected, const std::string& password,
                                   std::mt19937& random)
{
    const std::string text = password.substr(0, maxPassword);
    std::uniform_int_distribution<int> pick(0, factorCount - 1);
    s.writeU32(0);
    s.writeU8(isProtected ? 1 : 0);
    s.writeU16(static_cast<std::uint16_t>(text.size()));
    for (const char c : text) {
        const int k = pick(random);
        s.writeU16(static_cast<std::uint16_t>(k << 4));
        // The cast to unsigned char keeps bytes above 127 from turning negative. For 'A' (65) and
        // k = 2 the pair is 32 and 65 * 37 = 2405; readRecord gets back 32 / 16 = 2 and 2405 / 37
        // = 65.
        s.writeU16(static_cast<std::uint16_t>(static_cast<unsigned char>(c) * factors[k]));
    }
}

void TPanelProtection::readRecord(TPanelStream& s, bool& isProtected, std::string& password)
{
    s.readU32();
    isProtected = s.readU8() == 1;
    const std::uint16_t n = s.readU16();
    password.clear();
    if (n > maxPassword) {
        s.fail(TPanelStream::statusReadFailed);
        return;
    }
    for (std::uint16_t i = 0; i < n && s.good(); ++i) {
        const unsigned k = s.readU16() / 16u;
        const unsigned v = s.readU16();
        // The index is tested first, because the second test already looks into the table with it.
        if (k >= factorCount || v / factors[k] > 0xFF) {
            s.fail(TPanelStream::statusReadFailed);
            break;
        }
        password += static_cast<char>(v / factors[k]);
    }
    // A record that breaks off among its characters gives no partial password.
    if (!s.good()) {
        isProtected = false;
        password.clear();
    }
}

void TPanelProtection::writeCheckBlock(TPanelStream& s, bool isProtected, std::mt19937& random)
{
    std::uniform_int_distribution<int> pick(1, 99);
    std::uint16_t product = 1;
    for (int i = 0; i < checkWordCount; ++i) {
        // The operands are widened to 32 bits because two uint16_t values would multiply as int
        // and could overflow it; the cast then keeps the low 16 bits.
        const auto word = static_cast<std::uint16_t>(std::uint32_t{checkWords[pick(random)]} * checkMultiplier);
        product = static_cast<std::uint16_t>(std::uint32_t{product} * word);
        s.writeU16(word);
    }
    // The product wraps at 32 bits. With product 3 a protected page stores 0xA7C44D85, an
    // unprotected one 0xE9C99301.
    s.writeU32(static_cast<std::uint32_t>(product) * constantFor(isProtected));
}

TPanelProtection::CheckBlock TPanelProtection::readCheckBlock(TPanelStream& s)
{
    CheckBlock block;
    block.product = 1;
    for (int i = 0; i < checkWordCount; ++i)
        block.product = static_cast<std::uint16_t>(std::uint32_t{block.product} * s.readU16());
    block.value = s.readU32();
    return block;
}

bool TPanelProtection::matches(const CheckBlock& block, bool isProtected)
{
    // Words cut off by a short read come back as 0 and make the product 0, and a missing value is
    // 0 too. Without these two tests a block of zeros would match either flag.
    return block.product != 0 && block.value != 0 &&
           block.value == static_cast<std::uint32_t>(block.product) * constantFor(isProtected);
}
