/*
 * Checks how script text is cut into tokens and how keywords are looked up. The helper scan feeds
 * one lexer until the end or the first error, and the tests compare kinds, texts and values. The
 * lexer keeps line and column itself, but the read position is the caller's pointer, which each
 * call to next moves forward. Most sources end in a space because a word or number that touches
 * the end of the text is an error.
 */
#include "studio/script/TKeywordTable.h"
#include "studio/script/TScriptLexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Scanned {
    TScriptSymbol kind;
    std::string text;
    int value = 0;
};

// All tokens up to and including the first NUL or error.
std::vector<Scanned> scan(const std::string& source)
{
    TScriptLexer lexer;
    const char* cursor = source.c_str();
    std::vector<Scanned> out;
    for (;;) {
        TScriptToken t = lexer.next(cursor);
        out.push_back({t.kind, t.text, t.value});
        // The closing token is stored before this check, so the result is never empty and its last
        // element tells how the scan ended.
        if (t.kind == symbol_NUL || t.kind == symbol_error)
            return out;
    }
}

std::vector<TScriptSymbol> kinds(const std::string& source)
{
    std::vector<TScriptSymbol> out;
    for (const Scanned& s : scan(source))
        out.push_back(s.kind);
    return out;
}

TEST(KeywordTable, everyKeywordIsFoundWithItsCodeAndCaseMatters)
{
    TKeywordTable table;
    // Relies on the keyword codes being consecutive from keyword_align to keyword_while; a keyword
    // placed outside that range would go untested.
    for (int code = keyword_align; code <= keyword_while; ++code)
        EXPECT_EQ(table.find(TKeywordTable::name(code)), code) << TKeywordTable::name(code);
    // Wrong case, the empty word and a mere prefix of a keyword all count as not found, reported
    // as symbol_error.
    EXPECT_EQ(table.find("If"), symbol_error);
    EXPECT_EQ(table.find("TRUE"), symbol_error);
    EXPECT_EQ(table.find(""), symbol_error);
    EXPECT_EQ(table.find("intValu"), symbol_error);
    EXPECT_EQ(TKeywordTable::name(keyword_exit), "exit");
    EXPECT_EQ(TKeywordTable::name(keyword_enable), "enable");
    EXPECT_EQ(TKeywordTable::name(keyword_reset), "reset");
    EXPECT_EQ(TKeywordTable::name(keyword_registerOffset), "registerOffset");
}

TEST(KeywordTable, rsHashWrapsIn32Bits)
{
    // h = 0*63689 + 'a'; then h = 97*(63689*378551 mod 2^32) + 'b'
    const std::uint32_t m2 = 63689u * 378551u;
    EXPECT_EQ(TKeywordTable::hash("a"), 97u);
    EXPECT_EQ(TKeywordTable::hash("ab"), 97u * m2 + 98u);
    // Only the low 27 bits of the hash enter the remainder, so a bucket lies between 0 and 910.
    EXPECT_EQ(TKeywordTable::bucketOf("ab"), ((97u * m2 + 98u) & 0x07FFFFFFu) % 911u);
}

TEST(ScriptLexer, operatorsAndPunctuation)
{
    const std::vector<TScriptSymbol> expected = {
        symbol_dollar, sy_op_equal, sy_op_assign, sy_op_notEqual, symbol_exclamation_mark,
        sy_less_equal, sy_op_shl, sy_less_than, sy_greater_equal, sy_op_shr, sy_greater_than,
        sy_op_logAnd, sy_op_and, sy_op_logOr, sy_op_or, sy_op_div, symbol_semiColon, symbol_dot,
        symbol_leftParenthesis, symbol_rightParenthesis, sy_op_add, sy_op_sub, sy_op_mul, sy_op_mod,
        sy_op_not, sy_op_xor, symbol_leftBrace, symbol_rightBrace, symbol_NUL};
    // Each operator is set off by spaces, which shows that a single character such as < or & is a
    // token of its own when its partner does not follow directly.
    EXPECT_EQ(kinds("$ == = != ! <= << < >= >> > && & || | / ; . ( ) + - * % ~ ^ { }"), expected);
    // Greedy pairs only: "<<=" is a shift then an assignment, "=!" two tokens.
    EXPECT_EQ(kinds("<<= =! "), (std::vector<TScriptSymbol>{sy_op_shl, sy_op_assign, sy_op_assign,
                                                            symbol_exclamation_mark, symbol_NUL}));
}

TEST(ScriptLexer, lastAmpersandOrBarIsTheEnd)
{
    // As the very last character, & or | gives the end token and no operator; followed by a space,
    // the same character is an operator.
    EXPECT_EQ(kinds("x &"), (std::vector<TScriptSymbol>{identifier, symbol_NUL}));
    EXPECT_EQ(kinds("x |"), (std::vector<TScriptSymbol>{identifier, symbol_NUL}));
}

TEST(ScriptLexer, wordsNumbersAndStrings)
{
    const auto t = scan("If TRUE if true a_1 2147483647 2147483648 \"$;\r\nx\" ");
    ASSERT_EQ(t.size(), 9u);
    EXPECT_EQ(t[0].kind, identifier);
    EXPECT_EQ(t[0].text, "If");
    EXPECT_EQ(t[1].kind, identifier);
    EXPECT_EQ(t[2].kind, keyword_if);
    EXPECT_EQ(t[3].kind, keyword_true);
    EXPECT_EQ(t[4].text, "a_1");
    EXPECT_EQ(t[5].value, 2147483647);
    EXPECT_EQ(t[6].kind, symbol_number);
    // A number above 2147483647 is still a number token, but its value becomes 0.
    EXPECT_EQ(t[6].value, 0);
    EXPECT_EQ(t[7].kind, symbol_string);
    // The text comes without its quotes, and a dollar, a semicolon or a line break inside has no
    // special meaning.
    EXPECT_EQ(t[7].text, "$;\r\nx");
    EXPECT_EQ(t[8].kind, symbol_NUL);
}

TEST(ScriptLexer, errorsAndLimits)
{
    struct Case {
        std::string source;
        TScriptSymbol last;
        std::string message;
    };
    const std::string s255(255, 's');
    // Pairs of rows mark each limit from both sides: 64 characters for an identifier, 254 digits
    // for a number, 255 characters for a string. The digit limit concerns length alone, so 254
    // nines pass although they exceed an int. An underscore may appear within a word but not start
    // one. A string needs no trailing space, since its quote already ends it.
    const std::vector<Case> cases = {
        {"a\tb ", symbol_error, "Error 5: Syntax error"},
        {"\xE4 ", symbol_error, "Error 5: Syntax error"},
        {"@", symbol_error, "Error 5: Syntax error"},
        {"_a ", symbol_error, "Error 5: Syntax error"},
        {std::string(64, 'i') + " ", symbol_NUL, ""},
        {std::string(65, 'i') + " ", symbol_error, "Error 203: Identifier too long"},
        {std::string(254, '9') + " ", symbol_NUL, ""},
        {std::string(255, '9') + " ", symbol_error, "Error 204: Number too long"},
        {"\"" + s255 + "\"", symbol_NUL, ""},
        {"\"" + s255 + "t\"", symbol_error, "String too long - '" + s255 + "t'"},
        {"return", symbol_error, "Error 10: Unexpected end of source"},
        {"return ", symbol_NUL, ""},
        {"12", symbol_error, "Error 10: Unexpected end of source"},
        {"\"open", symbol_error, "Error 10: Unexpected end of source"},
    };
    for (const Case& c : cases) {
        const auto t = scan(c.source);
        EXPECT_EQ(t.back().kind, c.last) << c.source.substr(0, 20);
        EXPECT_EQ(t.back().text, c.message) << c.source.substr(0, 20);
    }
    TScriptLexer lexer;
    // next takes the pointer by reference, so a null source needs a variable; it gives an error
    // token and is not read.
    const char* none = nullptr;
    EXPECT_EQ(lexer.next(none).text, "Null pointer");
}

TEST(ScriptLexer, commentsEndOnlyAtCarriageReturn)
{
    // The line feed does not end the comment, so b is still part of it; only the carriage return
    // brings back c.
    const auto t = scan("a// x\nb\rc ");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].text, "a");
    EXPECT_EQ(t[1].text, "c");
    // Without a carriage return the comment swallows the rest of the source, and b never appears.
    EXPECT_EQ(kinds("a//x\nb "), (std::vector<TScriptSymbol>{identifier, symbol_NUL}));
    const auto crlf = scan("a//x\r\nb ");
    EXPECT_EQ(crlf[1].text, "b");
    EXPECT_EQ(kinds("// all comment"), (std::vector<TScriptSymbol>{symbol_NUL}));
}

TEST(ScriptLexer, lineAndColumnOfTokens)
{
    struct Case {
        const char* source;
        int line;
        int column;
    };
    const Case cases[] = {
        {"x\r\n  y ", 2, 3},
        {"   y ", 1, 4},
        {"x\r  y ", 1, 3},
        {"x\vy ", 2, 1},
        {"a//c\r\n\r\n y ", 3, 2},
        {"\"a\r\nb\" y ", 1, 8},
    };
    for (const Case& c : cases) {
        TScriptLexer lexer;
        const char* cursor = c.source;
        TScriptToken t;
        do
            t = lexer.next(cursor);
        while (t.kind != identifier || t.text != "y");
        // Both values describe the start of the token returned last, not the place where reading
        // will go on.
        EXPECT_EQ(lexer.line(), c.line) << c.source;
        EXPECT_EQ(lexer.position(), c.column) << c.source;
    }
}

TEST(ScriptLexer, markAndResetTakeATokenBack)
{
    TScriptLexer lexer;
    const char* cursor = "a\r\nb c ";
    lexer.next(cursor);
    const char* saved = cursor;
    lexer.mark();
    EXPECT_EQ(lexer.next(cursor).text, "b");
    EXPECT_EQ(lexer.line(), 2);
    cursor = saved;
    lexer.reset();
    EXPECT_EQ(lexer.line(), 1);
    EXPECT_EQ(lexer.next(cursor).text, "b");
    EXPECT_EQ(lexer.line(), 2);
    EXPECT_EQ(lexer.position(), 1);
}

} // namespace
