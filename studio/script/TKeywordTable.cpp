/*
 * Maps script words to keyword codes and codes back to spellings. The constructor puts the
 * spelling list into hashed chains, deriving each code from the word's place in the list; lookups
 * afterwards only read. A search hashes the word to a bucket and compares along its chain, while
 * the reverse way indexes the list directly.
 */
#include "studio/script/TKeywordTable.h"

namespace {

// In code order; the table is filled in this order.
constexpr std::string_view keywords[] = {
    "align", "break", "deviceID", "disable", "do", "else", "exit", "enable", "false", "firstScan",
    "for", "if", "include", "int", "interval", "intValue", "isLit", "logging", "overflow",
    "pulse1Hz", "reset", "registerOffset", "return", "run", "show", "start", "statIntAverage",
    "statIntCount", "statIntMax", "statIntMin", "statIntSpan", "statIntStdDev", "stop", "switch",
    "this", "title", "true", "typeOverride", "underflow", "while",
};
constexpr int firstKeyword = keyword_align;
// This catches a missing or extra word, but not two swapped ones, which would exchange their
// codes.
static_assert(std::size(keywords) == keyword_while - keyword_align + 1);

} // namespace

const TKeywordTable& TKeywordTable::instance()
{
    static const TKeywordTable table;
    return table;
}

TKeywordTable::TKeywordTable()
{
    for (std::size_t i = 0; i < std::size(keywords); ++i)
        insert(keywords[i], static_cast<TScriptSymbol>(firstKeyword + i));
}

TKeywordTable::~TKeywordTable()
{
    // Unlink chains iteratively so a long chain cannot exhaust the stack.
    for (auto& head : m_buckets) {
        // The move detaches the rest of the chain before the old head is deleted, so each deletion
        // frees one entry.
        while (head)
            head = std::move(head->next);
    }
}

std::uint32_t TKeywordTable::hash(std::string_view word)
{
    std::uint32_t h = 0;
    std::uint32_t multiplier = 63689;
    for (unsigned char c : word) {
        h = h * multiplier + c;
        multiplier *= 378551;
    }
    return h;
}

std::size_t TKeywordTable::bucketOf(std::string_view word)
{
    return (hash(word) & 0x07FFFFFFu) % bucketCount;
}

std::string_view TKeywordTable::name(int code)
{
    if (code < firstKeyword || code > keyword_while)
        return {};
    return keywords[code - firstKeyword];
}

void TKeywordTable::insert(std::string_view word, TScriptSymbol code)
{
    auto& head = m_buckets[bucketOf(word)];
    // The old head moves into the new entry before the bucket is overwritten. A duplicate word
    // would hide the earlier one.
    head = std::make_unique<Entry>(Entry{std::string(word), code, std::move(head)});
}

TScriptSymbol TKeywordTable::find(std::string_view word) const
{
    if (word.empty())
        return symbol_error;
    for (const Entry* e = m_buckets[bucketOf(word)].get(); e != nullptr; e = e->next.get()) {
        if (e->word == word)
            return e->code;
    }
    return symbol_error;
}
