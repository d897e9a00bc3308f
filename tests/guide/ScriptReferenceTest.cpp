/*
 * Runs the script examples of the guide through the script compiler, so the documentation is
 * tested as code. The Markdown is cut into fenced blocks, and a script is paired with the output
 * block that follows it. A second test takes the messages from the guide's error table and looks
 * for them in the compiler's sources.
 */
#include "GuideText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Every example of the reference runs with these objects on the page, the own object first.
const char* const pageObjects = "me,lamp,pump,level,chart";

struct Example {
    int line;
    bool mustFail;
    std::string script;
    std::string expected;  // the "output" block that follows, if any
};

std::vector<Example> examples(const std::string& text)
{
    std::vector<Example> found;
    std::istringstream in(text);
    std::string line, block, kind;
    int number = 0, start = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        ++number;
        // Only a fence that names a kind opens a block; a bare one outside a block is ignored.
        // "```script" gives the kind "script".
        if (!inside && line.rfind("```", 0) == 0 && line.size() > 3) {
            inside = true;
            kind = line.substr(3);
            block.clear();
            start = number;
        } else if (inside && line == "```") {
            inside = false;
            // Blocks of other kinds are read to their end and dropped, so their content is not
            // taken for fences. An output block goes to the latest example, and only if that has
            // no output yet.
            if (kind == "script" || kind == "script-error")
                found.push_back({start, kind == "script-error", block, {}});
            else if (kind == "output" && !found.empty() && found.back().expected.empty())
                found.back().expected = block;
        } else if (inside) {
            // The studio's dialogs keep the line ends as typed, CR LF; only a CR ends a comment.
            block += line + "\r\n";
        }
    }
    return found;
}

std::string withoutCarriageReturns(std::string text)
{
    // Blocks are stored with CR LF for the compiler's sake; expected output must lose the CR
    // before it is compared with what the tool prints.
    std::string out;
    for (char c : text)
        if (c != '\r')
            out += c;
    return out;
}

TEST(ScriptReference, EveryExampleCompilesAndPrintsWhatTheGuideSays)
{
    const std::vector<Example> all = examples(guide::slurp(guide::sourceDir() + "/docs/guide/scripts.md"));
    // Guards against a guide that could not be read or whose fences changed, which would leave the
    // loop little or nothing to check.
    ASSERT_GE(all.size(), 10u);
    for (const Example& example : all) {
        const guide::Outcome result =
            guide::run(std::string(KORVO_SCRIPTC) + " --objects " + pageObjects + " --run -", example.script);
        SCOPED_TRACE("example at line " + std::to_string(example.line) + ":\n" + example.script);
        if (example.mustFail) {
            EXPECT_EQ(result.status, 1) << result.output;
            // An error example only has to contain the expected text, and without an output block
            // only the status counts, as an empty string is found everywhere. A working example
            // must match its output exactly.
            EXPECT_NE(result.output.find(withoutCarriageReturns(example.expected)), std::string::npos)
                << result.output;
        } else {
            EXPECT_EQ(result.status, 0) << result.output;
            if (!example.expected.empty()) {
                EXPECT_EQ(result.output, withoutCarriageReturns(example.expected));
            }
        }
    }
}

TEST(ScriptReference, EveryErrorMessageOfTheTableExistsInTheCompiler)
{
    // A message renamed in the compiler must be renamed in the guide too.
    const std::string guideText = guide::slurp(guide::sourceDir() + "/docs/guide/scripts.md");
    // Joined into one text because a message may come from either source.
    const std::string sources = guide::slurp(guide::sourceDir() + "/studio/script/TScriptCompiler.cpp") +
                                guide::slurp(guide::sourceDir() + "/studio/script/TScriptLexer.cpp");
    std::istringstream in(guideText);
    std::string line;
    int messages = 0;
    while (std::getline(in, line)) {
        if (line.rfind("| Error ", 0) != 0)
            continue;
        // Takes the first table cell without its borders: "| Error in x | why |" has the next " |"
        // at 12, so 10 characters from position 2 give "Error in x".
        const std::string message = line.substr(2, line.find(" |", 2) - 2);
        EXPECT_NE(sources.find(message), std::string::npos) << message;
        ++messages;
    }
    EXPECT_GE(messages, 10);
}

}  // namespace
