#pragma once
// Splits a script text into tokens. The cursor belongs to the caller; every call advances it
// past what it consumed and keeps line and column of the text read so far.
#include "studio/script/TKeywordTable.h"
#include "studio/script/TScriptToken.h"

class TScriptLexer {
public:
    static constexpr std::size_t maxIdentifier = 64;
    static constexpr std::size_t maxDigits = 254;
    static constexpr std::size_t maxString = 255;

    TScriptToken next(const char*& cursor);

    // Saves and restores line, column and token start; the caller keeps its own cursor copy.
    void mark() { m_saved = m_state; }
    void reset() { m_state = m_saved; }

    // Moves the cursor over text that is no token (free text between statement units),
    // counting its lines and columns.
    void skipTo(const char*& cursor, const char* target);

    // Line and column of the first character of the last token.
    int line() const { return m_state.startLine; }
    int position() const { return m_state.startColumn; }

private:
    struct State {
        int line = 1;
        int column = 1;
        int startLine = 1;
        int startColumn = 1;
    };

    TScriptToken word(const char*& cursor);
    TScriptToken number(const char*& cursor);
    TScriptToken string(const char*& cursor);
    void advance(char c);

    const TKeywordTable& m_keywords = TKeywordTable::instance();
    State m_state;
    State m_saved;
};
