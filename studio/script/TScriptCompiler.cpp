/*
 * Compiles script statements in one pass, from text straight to generator calls, with no syntax
 * tree in between. The compile loop goes from "$" to "$" and hands each unit to the statement
 * functions, which pull tokens through one shared cursor and lexer. Control comes back as a token:
 * a statement returns the terminator that ended it, an expression the token it could not use, and
 * a returned error travels up until compile records it. Operands are emitted before their
 * operator, which then works on the expression stack.
 */
#include "studio/script/TScriptCompiler.h"

#include "studio/script/TScriptHost.h"

#include <cstring>

namespace {

TScriptToken error(const char* message)
{
    return TScriptToken{symbol_error, message, 0};
}

// An "else" ends a statement without a semicolon, as in "if (isLit) run = 1 else run = 0;".
bool isTerminator(TScriptSymbol kind)
{
    return kind == symbol_semiColon || kind == keyword_else || kind == symbol_rightBrace;
}

// One row of the operator table: its level, and whether the right operand is one primary.
struct Operator {
    // A lower level binds tighter: multiplication has 5, logical or has 15.
    int level;
    bool primaryOperand;
    void (TCodeGenerator::*operation)();
};

const Operator* operatorOf(TScriptSymbol kind)
{
    static const Operator logOr{15, false, &TCodeGenerator::logicalOr};
    static const Operator logAnd{14, false, &TCodeGenerator::logicalAnd};
    static const Operator bitOr{13, false, &TCodeGenerator::bitwiseOr};
    static const Operator bitXor{12, false, &TCodeGenerator::bitwiseXor};
    static const Operator bitAnd{11, false, &TCodeGenerator::bitwiseAnd};
    static const Operator equal{10, false, &TCodeGenerator::equal};
    static const Operator notEqual{10, false, &TCodeGenerator::notEqual};
    static const Operator less{9, false, &TCodeGenerator::less};
    static const Operator lessOrEqual{9, false, &TCodeGenerator::lessOrEqual};
    static const Operator greater{9, false, &TCodeGenerator::greater};
    static const Operator greaterOrEqual{9, false, &TCodeGenerator::greaterOrEqual};
    static const Operator shl{7, false, &TCodeGenerator::shiftLeft};
    static const Operator shr{7, false, &TCodeGenerator::shiftRight};
    static const Operator add{6, false, &TCodeGenerator::add};
    static const Operator sub{6, false, &TCodeGenerator::subtract};
    static const Operator mul{5, true, &TCodeGenerator::multiply};
    static const Operator div{5, true, &TCodeGenerator::divide};
    static const Operator mod{5, true, &TCodeGenerator::remainder};
    switch (kind) {
    case sy_op_logOr: return &logOr;
    case sy_op_logAnd: return &logAnd;
    case sy_op_or: return &bitOr;
    case sy_op_xor: return &bitXor;
    case sy_op_and: return &bitAnd;
    case sy_op_equal: return &equal;
    case sy_op_notEqual: return &notEqual;
    case sy_less_than: return &less;
    case sy_less_equal: return &lessOrEqual;
    case sy_greater_than: return &greater;
    case sy_greater_equal: return &greaterOrEqual;
    case sy_op_shl: return &shl;
    case sy_op_shr: return &shr;
    case sy_op_add: return &add;
    case sy_op_sub: return &sub;
    case sy_op_mul: return &mul;
    case sy_op_div: return &div;
    case sy_op_mod: return &mod;
    default: return nullptr;
    }
}

// Statements, expressions and primaries share one counter, so a parenthesis costs two levels: "run
// = (1);" reaches five. At the limit the part is not run, and the callers take their levels off
// again as the error passes back through them.
template <typename Part>
TScriptToken descend(int& nesting, Part part)
{
    if (nesting >= TScriptCompiler::maxNesting)
        return error("Script too complex");
    ++nesting;
    TScriptToken result = part();
    --nesting;
    return result;
}

} // namespace

TScriptCompiler::TScriptCompiler(const TScriptContext& context)
    : TScriptCompiler(context, TScriptHost::createGenerator(TScriptHost::traceFromEnvironment()))
{
}

// The context is held by reference and must outlive the compiler; the generator must not be null.
TScriptCompiler::TScriptCompiler(const TScriptContext& context, std::unique_ptr<TCodeGenerator> generator)
    : m_context(context)
    , m_generator(std::move(generator))
{
}

// The failed flag makes codeSize report 0, so whatever was emitted before the error is not offered
// as code.
TScriptToken TScriptCompiler::fail(TScriptToken error)
{
    ++m_errorCount;
    m_failed = true;
    return error;
}

TScriptToken TScriptCompiler::compile(const char* text)
{
    m_cursor = text;
    if (text == nullptr)
        return fail(next());
    for (;;) {
        // The search resumes behind the last terminator, so in "$run = 1; stop = 1;" only the
        // first assignment is compiled and the rest is free text.
        const char* dollar = std::strchr(m_cursor, '$');
        if (dollar == nullptr)
            break;
        // The lexer walks to the "$" rather than the cursor being set there, which keeps line and
        // column right for error messages.
        m_lexer.skipTo(m_cursor, dollar);
        next(); // the "$"
        TScriptToken terminator = statement(next());
        if (terminator.isError())
            return fail(std::move(terminator));
        if (m_generator->overflowed())
            break;
    }
    // A script with nothing but directives has emitted no code and stays empty.
    if (m_generator->codeSize() > 0)
        m_generator->endOfScript();
    // Incomplete code must never run.
    if (m_generator->overflowed())
        return fail(error("Code too large"));
    return TScriptToken{symbol_NUL, {}, 0};
}

std::string TScriptCompiler::errorText(const std::string& objectName, const TScriptToken& error) const
{
    return "Script compilation error in object '" + objectName + "'.\r\n" + error.text + " in position "
        + std::to_string(position()) + " in line " + std::to_string(line());
}

// ifStatement calls this before it emits its jump, so the prologue cannot end up inside a branch
// that may be skipped.
void TScriptCompiler::emitPrologue()
{
    if (!m_prologueEmitted) {
        m_generator->prologue();
        m_prologueEmitted = true;
    }
}

// Consumes the token on a match. Otherwise cursor and lexer position go back together; restoring
// just one would make reported positions drift from the text.
bool TScriptCompiler::nextIs(TScriptSymbol kind)
{
    const char* saved = m_cursor;
    m_lexer.mark();
    if (next().kind == kind)
        return true;
    m_cursor = saved;
    m_lexer.reset();
    return false;
}

TScriptToken TScriptCompiler::statement(TScriptToken first)
{
    return descend(m_nesting, [&] { return statementBody(std::move(first)); });
}

TScriptToken TScriptCompiler::statementBody(TScriptToken first)
{
    switch (first.kind) {
    case symbol_error:
    case symbol_rightBrace: // the empty statement; the "}" is its terminator
        return first;
    case identifier:
        // A bar indicator's own directive; "changeSign." still addresses an object of that name.
        if (first.text == "changeSign" && nextIs(sy_op_assign))
            return directive();
        return objectStatement(first);
    case symbol_leftBrace:
        return block();
    case keyword_return:
        return returnStatement();
    case keyword_if:
        return ifStatement();
    default:
        if (TScriptContext::isOwnWritable(first.kind)) {
            emitPrologue();
            return assignmentTail(first.kind, m_context.ownObject());
        }
        if (TScriptContext::isDirective(first.kind))
            return directive();
        return error("Error 5: Syntax error");
    }
}

// The check function picks the property set, so assignments and expressions share this parser.
// "run" is writable on the own object only, so assigning it through an object name gives Error 44.
// Use the object reference only when the returned token is no error.
TScriptToken TScriptCompiler::namedProperty(const std::string& name, bool (*allowed)(int), std::uintptr_t& object)
{
    object = m_context.findObject(name);
    if (object == 0)
        return error("Error 204: Object not found");
    TScriptToken t = next();
    if (t.isError())
        return t;
    if (t.kind != symbol_dot)
        return error("Error 94: '.' expected");
    t = next();
    if (t.isError())
        return t;
    if (!allowed(t.kind))
        return error("Error 44: Field identifier expected");
    return t;
}

TScriptToken TScriptCompiler::objectStatement(const TScriptToken& name)
{
    emitPrologue();
    std::uintptr_t object = 0;
    const TScriptToken property = namedProperty(name.text, &TScriptContext::isWritable, object);
    if (property.isError())
        return property;
    return assignmentTail(property.kind, object);
}

TScriptToken TScriptCompiler::assignmentTail(int code, std::uintptr_t object)
{
    TScriptToken t = next();
    if (t.isError())
        return t;
    if (t.kind != sy_op_assign)
        return error("Error 91: '=' expected");
    // No operator has a level above 15, so 100 admits them all.
    t = expression(100);
    if (t.isError())
        return t;
    m_generator->write(code, object);
    if (!isTerminator(t.kind))
        return error("Error 85: ';' expected");
    return t;
}

// The closing brace can arrive right behind the last value, as in "{run = 1}", or as an empty
// statement after a semicolon. Text that ends inside the block gives an error, which also ends the
// loop.
TScriptToken TScriptCompiler::block()
{
    for (;;) {
        TScriptToken terminator = statement(next());
        if (terminator.isError() || terminator.kind == symbol_rightBrace)
            return terminator;
        if (terminator.kind != symbol_semiColon)
            return error("Error 37: '}' expected");
    }
}

TScriptToken TScriptCompiler::returnStatement()
{
    emitPrologue();
    // Compilation goes on after this, since another branch may still reach the code that follows.
    m_generator->endOfScript();
    TScriptToken t = next();
    if (t.isError() || t.kind == symbol_semiColon || t.kind == symbol_rightBrace)
        return t;
    return error("Error 85: ';' expected");
}

// An "else" goes to the innermost if still waiting for one, because the inner call looks for it
// first.
TScriptToken TScriptCompiler::ifStatement()
{
    emitPrologue();
    TScriptToken t = next();
    if (t.isError())
        return t;
    // This parenthesis is not added to m_parenthesisDepth, so expressionBody does not swallow its
    // ")" but hands it back for the check below.
    if (t.kind != symbol_leftParenthesis)
        return error("Error 88: '(' expected");
    t = expression(100);
    if (t.isError())
        return t;
    if (t.kind != symbol_rightParenthesis)
        return error("Error 89: ')' expected");
    const std::size_t conditionalJump = m_generator->beginIf();
    TScriptToken terminator = statement(next());
    if (terminator.isError())
        return terminator;
    if (terminator.kind != keyword_else) {
        // Look one token ahead for an "else" after the statement's terminator.
        const char* saved = m_cursor;
        m_lexer.mark();
        TScriptToken ahead = next();
        if (ahead.isError())
            return ahead;
        if (ahead.kind != keyword_else) {
            m_cursor = saved;
            m_lexer.reset();
            m_generator->fixupForwardJump(conditionalJump);
            return terminator;
        }
    }
    // The jump over the else part is emitted before the conditional jump is fixed up, so a false
    // condition lands behind it, at the start of the else part.
    const std::size_t jumpOverElse = m_generator->beginElse();
    m_generator->fixupForwardJump(conditionalJump);
    terminator = statement(next());
    if (terminator.isError())
        return terminator;
    m_generator->fixupForwardJump(jumpOverElse);
    return terminator;
}

TScriptToken TScriptCompiler::directive()
{
    // Lexical errors among the skipped tokens do not count; the lexer always moves on.
    for (;;) {
        TScriptToken t = next();
        if (t.kind == symbol_semiColon || t.kind == symbol_NUL)
            return t;
    }
}

TScriptToken TScriptCompiler::expression(int level)
{
    return descend(m_nesting, [&] { return expressionBody(level); });
}

// In "2 + 3 * 4" the call for the right side of "+" runs at level 6, so it takes "*" (5) along and
// multiplies first, giving 14. In "1 + 2 < 4" that call stops at "<" (9) and returns it; the
// addition is emitted, then the outer loop handles the comparison.
TScriptToken TScriptCompiler::expressionBody(int level)
{
    TScriptToken t = primary();
    for (;;) {
        if (t.isError())
            return t;
        const Operator* op = operatorOf(t.kind);
        if (op == nullptr || op->level > level)
            break;
        // Multiplication, division and remainder take one primary and so group from the left: "20
        // / 5 * 2" gives 8. Both sides of "&&" and "||" are evaluated, since no jump is emitted
        // between them.
        t = op->primaryOperand ? primary() : expression(op->level);
        if (t.isError())
            return t;
        (m_generator.get()->*op->operation)();
    }
    if (t.kind == symbol_semiColon && m_parenthesisDepth != 0)
        return error("Error 89: ')' expected");
    if (t.kind == symbol_rightParenthesis && m_parenthesisDepth > 0) {
        --m_parenthesisDepth;
        return next();
    }
    return t;
}

TScriptToken TScriptCompiler::primary()
{
    return descend(m_nesting, [&] { return primaryBody(); });
}

TScriptToken TScriptCompiler::primaryBody()
{
    TScriptToken t = next();
    switch (t.kind) {
    case symbol_error:
        return t;
    case keyword_true:
    case keyword_false:
    case symbol_number:
        m_generator->pushConstant(t.kind == symbol_number ? t.value : t.kind == keyword_true ? 1 : 0);
        return next();
    case symbol_exclamation_mark:
    case sy_op_not:
    case sy_op_sub: {
        // The operand is emitted before its sign, so "-2 * 3" negates 2 and then multiplies. The
        // token read behind the operand is passed on to the caller.
        TScriptToken after = primary();
        if (after.isError())
            return after;
        if (t.kind == symbol_exclamation_mark)
            m_generator->logicalNot();
        else if (t.kind == sy_op_not)
            m_generator->bitwiseNot();
        else
            m_generator->negate();
        return after;
    }
    case sy_op_add:
        return primary();
    case symbol_leftParenthesis:
        ++m_parenthesisDepth;
        return expression(100);
    case identifier: {
        std::uintptr_t object = 0;
        const TScriptToken property = namedProperty(t.text, &TScriptContext::isReadable, object);
        if (property.isError())
            return property;
        m_generator->read(property.kind, object);
        return next();
    }
    default:
        if (TScriptContext::isReadable(t.kind)) {
            m_generator->read(t.kind, m_context.ownObject());
            return next();
        }
        return error("Error 42: Error in expression");
    }
}
