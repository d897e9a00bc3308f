#pragma once
// The 40 keywords in a chained hash table of 911 buckets (RS string hash).
#include "studio/script/TScriptSymbol.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class TKeywordTable {
public:
    static constexpr std::size_t bucketCount = 911;

    // The table every lexer uses, built once per process.
    static const TKeywordTable& instance();

    TKeywordTable();
    ~TKeywordTable();
    TKeywordTable(const TKeywordTable&) = delete;
    TKeywordTable& operator=(const TKeywordTable&) = delete;

    // symbol_error when the word is no keyword (an empty word never is).
    TScriptSymbol find(std::string_view word) const;

    static std::uint32_t hash(std::string_view word);
    static std::size_t bucketOf(std::string_view word);
    // The keyword spelling of a code, empty for codes that are no keyword.
    static std::string_view name(int code);

private:
    struct Entry {
        std::string word;
        TScriptSymbol code;
        std::unique_ptr<Entry> next;
    };
    void insert(std::string_view word, TScriptSymbol code);

    std::array<std::unique_ptr<Entry>, bucketCount> m_buckets;
};
