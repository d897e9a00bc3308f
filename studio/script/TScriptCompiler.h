#pragma once
// One-pass recursive-descent compiler of an object script: statement units start at "$",
// everything between them is free text, and each construct is emitted as soon as it is seen.
// One compiler per compilation.
#include "studio/script/TCodeGenerator.h"
#include "studio/script/TScriptContext.h"
#include "studio/script/TScriptLexer.h"

#include <memory>
#include <string>

class TScriptCompiler {
public:
    // Bounds the recursion so that no input can exhaust the stack; far above what a script of
    // 256 characters can nest.
    static constexpr int maxNesting = 1000;

    // Compiles with the host's own generator and the trace the environment asks for.
    explicit TScriptCompiler(const TScriptContext& context);
    TScriptCompiler(const TScriptContext& context, std::unique_ptr<TCodeGenerator> generator);

    // A symbol_error token with the message when the script does not compile.
    TScriptToken compile(const char* text);

    bool failed() const { return m_failed; }
    int errorCount() const { return m_errorCount; }
    // Where the last token read began; after a failure, where the error is.
    int line() const { return m_lexer.line(); }
    int position() const { return m_lexer.position(); }
    // Empty after a failure and for scripts without statements.
    const std::uint8_t* code() const { return m_generator->codeBuffer(); }
    std::size_t codeSize() const { return m_failed ? 0 : m_generator->codeSize(); }
    TCodeGenerator& generator() { return *m_generator; }

    // The text the studio shows for a failed compilation of the named object.
    std::string errorText(const std::string& objectName, const TScriptToken& error) const;

private:
    TScriptToken statement(TScriptToken first);
    TScriptToken statementBody(TScriptToken first);
    TScriptToken objectStatement(const TScriptToken& name);
    // name "." property, the property allowed by the given set; returns the property token.
    TScriptToken namedProperty(const std::string& name, bool (*allowed)(int), std::uintptr_t& object);
    TScriptToken assignmentTail(int code, std::uintptr_t object);
    TScriptToken block();
    TScriptToken returnStatement();
    TScriptToken ifStatement();
    TScriptToken directive();
    TScriptToken expression(int level);
    TScriptToken expressionBody(int level);
    TScriptToken primary();
    TScriptToken primaryBody();
    TScriptToken next() { return m_lexer.next(m_cursor); }
    bool nextIs(TScriptSymbol kind);
    void emitPrologue();
    TScriptToken fail(TScriptToken error);

    const TScriptContext& m_context;
    std::unique_ptr<TCodeGenerator> m_generator;
    TScriptLexer m_lexer;
    const char* m_cursor = nullptr;
    bool m_prologueEmitted = false;
    int m_parenthesisDepth = 0;
    int m_nesting = 0;
    int m_errorCount = 0;
    bool m_failed = false;
};
