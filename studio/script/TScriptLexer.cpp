/*
 * Cuts script text into tokens while counting lines and columns. The caller holds the cursor; next
 * moves it past blanks, line breaks and comments, then returns a token itself or hands over to the
 * word, number or string reader. The position is kept in the lexer, so it must move in step with
 * the cursor, which is what skipTo does for free text. The end of text is not consumed and can be
 * read again.
 */
#include "studio/script/TScriptLexer.h"

#include <cstdint>
#include <limits>

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

TScriptToken token(TScriptSymbol kind)
{
    return TScriptToken{kind, {}, 0};
}

TScriptToken error(std::string message)
{
    return TScriptToken{symbol_error, std::move(message), 0};
}

const char* const syntaxError = "Error 5: Syntax error";
const char* const unexpectedEnd = "Error 10: Unexpected end of source";

} // namespace

// A carriage return resets the column and a line feed raises the line, so "\r\n" does both. A line
// feed alone leaves the column running on.
void TScriptLexer::advance(char c)
{
    switch (c) {
    case '\r':
        m_state.column = 1;
        break;
    case '\n':
        ++m_state.line; // a line feed takes no column
        break;
    case '\v':
        ++m_state.line;
        m_state.column = 1;
        break;
    default:
        ++m_state.column;
    }
}

void TScriptLexer::skipTo(const char*& cursor, const char* target)
{
    while (cursor != nullptr && cursor < target && *cursor != 0)
        advance(*cursor++);
}

TScriptToken TScriptLexer::next(const char*& cursor)
{
    if (cursor == nullptr)
        return error("Null pointer");
    for (;;) {
        // Taken anew in each round, so a token does not start at the blanks or comment before it.
        m_state.startLine = m_state.line;
        m_state.startColumn = m_state.column;
        const char c = *cursor;
        if (c == 0)
            return token(symbol_NUL);
        ++cursor;
        ++m_state.column;
        const char n = *cursor;
        switch (c) {
        case '$':
            return token(symbol_dollar);
        case '=':
        case '!':
            if (n == '=') {
                ++cursor;
                ++m_state.column;
                return token(c == '=' ? sy_op_equal : sy_op_notEqual);
            }
            return token(c == '=' ? sy_op_assign : symbol_exclamation_mark);
        case '<':
        case '>': {
            const bool less = c == '<';
            if (n == '=' || n == c) {
                ++cursor;
                ++m_state.column;
                if (n == '=')
                    return token(less ? sy_less_equal : sy_greater_equal);
                return token(less ? sy_op_shl : sy_op_shr);
            }
            return token(less ? sy_less_than : sy_greater_than);
        }
        case '&':
        case '|':
            if (n == c) {
                ++cursor;
                ++m_state.column;
                return token(c == '&' ? sy_op_logAnd : sy_op_logOr);
            }
            if (n == 0)
                return token(symbol_NUL);
            return token(c == '&' ? sy_op_and : sy_op_or);
        case '/':
            if (n != '/')
                return token(sy_op_div);
            // Only a carriage return ends a comment.
            while (*cursor != 0 && *cursor != '\r') {
                ++cursor;
                ++m_state.column;
            }
            // The carriage return sets the column to 1; a line feed behind it is counted in the
            // next round.
            if (*cursor == '\r')
                advance(*cursor++);
            continue;
        case ';': return token(symbol_semiColon);
        case '.': return token(symbol_dot);
        case '(': return token(symbol_leftParenthesis);
        case ')': return token(symbol_rightParenthesis);
        case '+': return token(sy_op_add);
        case '-': return token(sy_op_sub);
        case '*': return token(sy_op_mul);
        case '%': return token(sy_op_mod);
        case '~': return token(sy_op_not);
        case '^': return token(sy_op_xor);
        case '{': return token(symbol_leftBrace);
        case '}': return token(symbol_rightBrace);
        case '"':
            return string(cursor);
        case ' ':
            continue;
        case '\r':
        case '\n':
        case '\v':
            // The column was already raised for this character, while advance does its own
            // counting. A line feed at column 5 goes to 6 and back to 5, and only the line rises.
            --m_state.column;
            advance(c);
            continue;
        default:
            if (isLetter(c) || isDigit(c)) {
                --cursor;
                --m_state.column;
                return isLetter(c) ? word(cursor) : number(cursor);
            }
            return error(syntaxError);
        }
    }
}

TScriptToken TScriptLexer::word(const char*& cursor)
{
    std::string text;
    for (;;) {
        const char c = *cursor;
        // A word needs some character behind it, so a script that ends in "$return" without ";"
        // fails here.
        if (c == 0)
            return error(unexpectedEnd);
        if (!isLetter(c) && !isDigit(c) && c != '_')
            break;
        // The test comes before the append, so a name of exactly maxIdentifier characters passes.
        if (text.size() == maxIdentifier)
            return error("Error 203: Identifier too long");
        text += c;
        ++cursor;
        ++m_state.column;
    }
    // Spelling is compared exactly, so "intvalue" is an identifier.
    const TScriptSymbol keyword = m_keywords.find(text);
    if (keyword != symbol_error)
        return token(keyword);
    return TScriptToken{identifier, std::move(text), 0};
}

TScriptToken TScriptLexer::number(const char*& cursor)
{
    std::size_t digits = 0;
    std::int64_t value = 0;
    bool fits = true;
    for (;;) {
        const char c = *cursor;
        if (c == 0)
            return error(unexpectedEnd);
        if (!isDigit(c))
            break;
        // Leading zeros count as digits too.
        if (digits == maxDigits)
            return error("Error 204: Number too long");
        ++digits;
        // Once past 2147483647 the value is no longer extended, so it stays below 21474836480 and
        // cannot overflow 64 bits. The remaining digits are still consumed, and the token gets the
        // value 0.
        if (fits) {
            value = value * 10 + (c - '0');
            fits = value <= std::numeric_limits<std::int32_t>::max();
        }
        ++cursor;
        ++m_state.column;
    }
    return TScriptToken{symbol_number, {}, fits ? static_cast<std::int32_t>(value) : 0};
}

// A backslash has no special meaning, so the next quote ends the string. Line breaks inside are
// kept as text and count as columns, not lines.
TScriptToken TScriptLexer::string(const char*& cursor)
{
    std::string text;
    for (;;) {
        const char c = *cursor;
        if (c == 0)
            return error(unexpectedEnd);
        ++cursor;
        ++m_state.column;
        if (c == '"')
            return TScriptToken{symbol_string, std::move(text), 0};
        text += c;
        // Tested after the append, so the message includes the one character too many.
        if (text.size() > maxString)
            return error("String too long - '" + text + "'");
    }
}
