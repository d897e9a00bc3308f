/*
 * Tests the compiler from script text to effect. One group checks which scripts are refused, with
 * which message and at which position, and which scripts produce no code at all. Another compares
 * the 386 code of two spellings that must mean the same. The run tests use TScriptSandbox, which
 * supplies property values, executes the compiled script and records its writes in order.
 */
#include "studio/script/TCodeGenerator386.h"
#include "studio/script/TScriptCompiler.h"
#include "studio/script/TScriptSandbox.h"
#include "studio/script/TScriptSymbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Write = TScriptSandbox::Write;

// An empty message with zeros stands for a successful compile.
struct Failure {
    std::string message;
    int position;
    int line;
};

Failure compileError(const std::string& script)
{
    TScriptSandbox sandbox({"self", "lamp", "pump"});
    TScriptCompiler compiler(sandbox.context(), std::make_unique<TCodeGenerator386>(nullptr));
    const TScriptToken result = compiler.compile(script.c_str());
    if (!result.isError())
        return {"", 0, 0};
    // A failed compile must not leave partial code behind that could be run.
    EXPECT_EQ(compiler.codeSize(), 0u);
    return {result.text, compiler.position(), compiler.line()};
}

// The code contains object addresses, so two results can be equal only when separate sandboxes
// give self the same address.
std::vector<std::uint8_t> code386(const std::string& script)
{
    TScriptSandbox sandbox({"self", "lamp"});
    TScriptCompiler compiler(sandbox.context(), std::make_unique<TCodeGenerator386>(nullptr));
    EXPECT_FALSE(compiler.compile(script.c_str()).isError()) << script;
    return {compiler.code(), compiler.code() + compiler.codeSize()};
}

TEST(ScriptCompiler, errorsWithTheirPositions)
{
    struct Case {
        const char* script;
        Failure expected;
    };
    // Positions are columns counted from 1 and lines count the free text before the script as
    // well. In "costs $5 each" the 5 stands in column 8. A finished assignment does not look past
    // its semicolon, so the x in "1 ;x" is plain text again. After an if statement the next token
    // is read to look for else, so the same x is scanned there and runs into the end of the
    // source.
    const Case cases[] = {
        {"$;", {"Error 5: Syntax error", 2, 1}},
        {"$ firstScan = 1;", {"Error 5: Syntax error", 3, 1}},
        {"${ $lamp.intValue = 1; }", {"Error 5: Syntax error", 4, 1}},
        {"$ lamp.intValue = 1 lamp.show = 1;", {"Error 85: ';' expected", 21, 1}},
        {"$ { intValue = 1; show = 2 stop = 1; }", {"Error 85: ';' expected", 28, 1}},
        {"$ { intValue = 1; if (1) show = 2 else }", {"", 0, 0}},
        {"$ { intValue = 1 ; return x }", {"Error 85: ';' expected", 27, 1}},
        {"$ intValue = ;", {"Error 42: Error in expression", 14, 1}},
        {"$ intValue = statIntSpan;", {"Error 42: Error in expression", 14, 1}},
        {"$ intValue = statIntStdDev;", {"Error 42: Error in expression", 14, 1}},
        {"$ intValue = lamp.statIntSpan;", {"Error 44: Field identifier expected", 19, 1}},
        {"$ lamp.run = 1;", {"Error 44: Field identifier expected", 8, 1}},
        {"$ lamp.isLit = 1;", {"Error 44: Field identifier expected", 8, 1}},
        {"$ lamp intValue = 1;", {"Error 94: '.' expected", 8, 1}},
        {"$ intValue = lamp;", {"Error 94: '.' expected", 18, 1}},
        {"$ intValue 1;", {"Error 91: '=' expected", 12, 1}},
        {"$ if 1) show = 1;", {"Error 88: '(' expected", 6, 1}},
        {"$ if (1 show = 1;", {"Error 89: ')' expected", 9, 1}},
        {"$ intValue = (1 + 2;", {"Error 89: ')' expected", 20, 1}},
        {"$ intValue = (1 }\r\n$ intValue = 2;", {"Error 89: ')' expected", 15, 2}},
        {"$ valve.intValue = 1;", {"Error 204: Object not found", 3, 1}},
        {"$ intValue = valve.intValue;", {"Error 204: Object not found", 14, 1}},
        {"$ { show = 1 else }", {"Error 37: '}' expected", 14, 1}},
        {"free text\r\nmore\r\n$ intValue = 1\t;", {"Error 5: Syntax error", 15, 3}},
        {"costs $5 each", {"Error 5: Syntax error", 8, 1}},
        {"$ intValue = 1 ;x", {"", 0, 0}},
        {"$ if (1) intValue = 1;x", {"Error 10: Unexpected end of source", 23, 1}},
        {"$changeSign=\"true\";", {"", 0, 0}},
        {"$ { if (isLit) show = 1; intValue = 2; if (0) { stop = 1 } else { start = 1 } }", {"", 0, 0}},
        {"$ changeSign.intValue = 1;", {"Error 204: Object not found", 3, 1}},
    };
    for (const Case& c : cases) {
        const Failure got = compileError(c.script);
        EXPECT_EQ(got.message, c.expected.message) << c.script;
        if (c.expected.line != 0) {
            EXPECT_EQ(got.position, c.expected.position) << c.script;
            EXPECT_EQ(got.line, c.expected.line) << c.script;
        }
    }
}

TEST(ScriptCompiler, studioErrorText)
{
    // The sandbox's only object owns the script and is named in the error text. Its name contains
    // a space and differs from lamp, so the lookup in the script fails.
    TScriptSandbox sandbox({"Lamp 1"});
    EXPECT_TRUE(sandbox.compile("$ lamp.show = 1;").isError());
    EXPECT_EQ(sandbox.errorText(),
              "Script compilation error in object 'Lamp 1'.\r\nError 204: Object not found in position 3 in line 1");
}

TEST(ScriptCompiler, scriptsWithoutStatementsHaveNoCode)
{
    // Text outside a dollar statement, quoted directives and empty blocks are all accepted. They
    // must give no code at all rather than a prologue and end with nothing between. The semicolon
    // inside "a;b" belongs to the string and does not end the directive.
    for (const char* script : {"", "just a comment", "intValue = 1; without a dollar",
                               "$registerOffset=\"12\";", "$title=\"a;b\";", "${}", "$}"}) {
        TScriptSandbox sandbox({"self"});
        EXPECT_FALSE(sandbox.compile(script).isError()) << script;
        EXPECT_FALSE(sandbox.hasCode()) << script;
    }
}

TEST(ScriptCompiler, directivesDoNotDisturbStatements)
{
    // Directives add no bytes. The tab is allowed because it stands between statements; inside one
    // it is a syntax error.
    EXPECT_EQ(code386("$ show = 1; $registerOffset=\"7\"; $deviceID=\"3\";\t $ show = 0;"),
              code386("$ show = 1; $ show = 0;"));
    EXPECT_EQ(code386("$changeSign=\"true\"; $ show = 1;"), code386("$ show = 1;"));
}

TEST(ScriptCompiler, elseWithOrWithoutSemicolonGivesTheSameCode)
{
    // The semicolon before else may be missing, and so may the one before a closing brace; neither
    // changes a byte.
    EXPECT_EQ(code386("$ if (isLit) show = 1; else show = 0;"),
              code386("$ if (isLit) show = 1 else show = 0;"));
    EXPECT_EQ(code386("$ if (isLit) { show = 1; } else { show = 0; }"),
              code386("$ if (isLit) { show = 1 } else { show = 0 }"));
}

TEST(ScriptRun, writesGoToNamedAndOwnObjectsInOrder)
{
    TScriptSandbox sandbox({"self", "lamp", "pump"});
    sandbox.set("pump", keyword_intValue, 41);
    ASSERT_FALSE(sandbox.compile("Comment first.\r\n"
                                 "$ lamp.intValue = pump.intValue + 1;\r\n"
                                 "$ { run = 1; pump.stop = 1 }\r\n"
                                 "$ intValue = intValue + 5;")
                     .isError())
        << sandbox.errorText();
    // The second run goes on with the values the first one left. Nothing writes pump.intValue, so
    // lamp gets 41 + 1 = 42 both times, while the script's own intValue starts at 0 and goes to 5
    // and then 10. The list of writes grows across runs.
    sandbox.run();
    sandbox.run();
    const std::vector<Write> expected = {
        {"lamp", keyword_intValue, 42}, {"self", keyword_run, 1}, {"pump", keyword_stop, 1},
        {"self", keyword_intValue, 5},  {"lamp", keyword_intValue, 42}, {"self", keyword_run, 1},
        {"pump", keyword_stop, 1},      {"self", keyword_intValue, 10}};
    EXPECT_EQ(sandbox.writes(), expected);
}

TEST(ScriptRun, ifElseAndReturnChooseTheStatements)
{
    struct Case {
        int isLit;
        std::vector<Write> writes;
    };
    // firstScan is not set and reads as 0, so lamp.show is never written. With isLit 2 the else
    // branch writes 2 and the return then holds back lamp.enable; with 0 the same else branch runs
    // but the last statement follows.
    const char* script =
        "$ if (isLit == 1) { lamp.intValue = 1; if (firstScan) lamp.show = 0; } else lamp.intValue = 2;"
        "$ if (isLit == 2) return;"
        "$ lamp.enable = 1;";
    const Case cases[] = {
        {1, {{"lamp", keyword_intValue, 1}, {"lamp", keyword_enable, 1}}},
        {2, {{"lamp", keyword_intValue, 2}}},
        {0, {{"lamp", keyword_intValue, 2}, {"lamp", keyword_enable, 1}}},
    };
    for (const Case& c : cases) {
        // Each case gets a new sandbox, so the list holds the writes of one run only.
        TScriptSandbox sandbox({"self", "lamp"});
        sandbox.set("self", keyword_isLit, c.isLit);
        ASSERT_FALSE(sandbox.compile(script).isError()) << sandbox.errorText();
        sandbox.run();
        EXPECT_EQ(sandbox.writes(), c.writes) << "isLit " << c.isLit;
    }
}

TEST(ScriptRun, bothOperandsOfLogicalOperatorsAreRead)
{
    // Reads have no side effect here, but both reads must run and balance the stack.
    TScriptSandbox sandbox({"self", "a", "b"});
    sandbox.set("a", keyword_intValue, 0);
    sandbox.set("b", keyword_intValue, 9);
    ASSERT_FALSE(sandbox.compile("$ intValue = a.intValue || b.intValue; $ show = a.intValue && b.intValue;").isError());
    sandbox.run();
    // With a = 0 and b = 9 the || passes the right value on, giving 9 and not 1, while && gives 0.
    // Both results go to self, so the second statement still reads the original a and b.
    EXPECT_EQ(sandbox.writes(), (std::vector<Write>{{"self", keyword_intValue, 9}, {"self", keyword_show, 0}}));
}

TEST(ScriptCompiler, hostileInputIsRefusedCleanly)
{
    TScriptSandbox sandbox({"self"});
    // The nesting limit has to stop the parser long before the missing closing parentheses matter;
    // unlimited recursion would use up the native stack.
    const std::string deep = "$ intValue = " + std::string(100000, '(') + "1;";
    EXPECT_EQ(sandbox.compile(deep.c_str()).text, "Script too complex");
    // The statements are valid, so only their amount can fail the compile. The same sandbox is
    // used again after the first error, which shows that an error does not stick.
    std::string big = "$ {";
    for (int i = 0; i < 4000; ++i)
        big += " intValue = 1 + 2 * 3 % 4;";
    big += " }";
    EXPECT_EQ(sandbox.compile(big.c_str()).text, "Code too large");
    EXPECT_FALSE(sandbox.hasCode());
}

} // namespace
