// The script checker as an author runs it: a script on standard input, output and exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the scriptc executable as a child process and compares its merged output and exit code with
// literal expectations. The helper puts the script into a temporary file, lets a shell feed that
// file to scriptc, and returns both results together; when the helper itself fails, the status is
// -1, which the tests do not expect anywhere. A table covers checking, running and dumping, and
// two further tests cover help, version and the listing.
struct Outcome {
    std::string output;
    int status;
};

Outcome scriptc(const std::string& arguments, const std::string& script)
{
    // One input file per call: the test cases run in parallel processes.
    char input[] = "/tmp/scriptc-input-XXXXXX";
    // mkstemp fills in the X characters in place, so input names the real file only after this
    // call.
    const int fd = mkstemp(input);
    if (fd < 0)
        return {"mkstemp failed", -1};
    close(fd);
    // The temporary stream is closed at the end of this statement, so the script is on disk before
    // the shell opens it. Binary mode keeps "\r\n" and zero bytes as they are.
    std::ofstream(input, std::ios::binary) << script;
    // The shell splits arguments into words, so one string can carry several options. Error output
    // is merged so that diagnostics can be compared too.
    const std::string command = std::string(SCRIPTC_PATH) + " " + arguments + " - < " + input + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        unlink(input);
        return {"popen failed", -1};
    }
    std::string output;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    // pclose waits for the child, so the input file is removed only after scriptc has ended.
    const int status = pclose(pipe);
    unlink(input);
    return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Scriptc, checksRunsAndDumps)
{
    struct Case {
        const char* arguments;
        std::string script;
        Outcome expected;
    };
    // Positions in errors count from 1: in "$ lamp.intValue = 1 2;" the stray 2 is character 21.
    // The length 31 keeps a zero byte and the 11 characters behind it.
    const Case cases[] = {
        {"--objects self,lamp", "free text $ lamp.intValue = 1;", {"", 0}},
        {"--objects self,lamp", "note\r\n$ lamp.intValue = 1 2;",
         {"scriptc: standard input: Script compilation error in object 'self'.\nError 85: ';' expected in position 21 in line 2\n", 1}},
        {"", "$ lamp.show = 1;",
         {"scriptc: standard input: Script compilation error in object 'me'.\nError 204: Object not found in position 3 in line 1\n", 1}},
        {"--objects self,lamp --hex", "$ lamp.intValue = 2;",
         {"55 8B EC B8 02 00 00 00 50 58 50 BA 12 00 00 00\n"
          "52 BA 02 00 00 00 52 FF 55 08 B8 D2 02 96 49 5D\nC2 0C 00\n", 0}},
        {"--objects self,a --run --set a.intValue=2 --set self.isLit=1 --cycles 3",
         "$ intValue = intValue + a.intValue; $ if (intValue > 4 && isLit) a.stop = 1;",
         {"self.intValue=2\nself.intValue=4\nself.intValue=6\na.stop=1\n", 0}},
        {"--objects self --run", std::string("$ intValue = 7 / 0;\0$ show = 1;", 31), {"self.intValue=0\n", 0}},
        {"--objects self --set self.intValue=1", "$ show = 1;", {"", 2}},
        {"--objects self --run --set self.nothing=1", "$ show = 1;", {"", 2}},
        {"--objects self --run --set self.intValue=x", "$ show = 1;", {"", 2}},
        {"--frobnicate", "$ show = 1;", {"scriptc: unexpected argument: --frobnicate (see scriptc --help)\n", 2}},
        {"--objects self", "show = 1;",
         {"scriptc: warning: the script holds text but no statement (statements begin with $)\n", 0}},
        {"--objects self", " \r\n\t", {"", 0}},
    };
    for (const Case& c : cases) {
        const Outcome got = scriptc(c.arguments, c.script);
        EXPECT_EQ(got.status, c.expected.status) << c.arguments << "\n" << got.output;
        // Status 2 with no expected output leaves the wording open and asks only for a single
        // line.
        if (c.expected.status != 2 || !c.expected.output.empty()) {
            EXPECT_EQ(got.output, c.expected.output) << c.arguments;
        } else {
            EXPECT_EQ(std::count(got.output.begin(), got.output.end(), '\n'), 1) << "one line: " << got.output;
        }
    }
}

TEST(Scriptc, helpAndVersionExitZero)
{
    const Outcome help = scriptc("--help", "");
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.output.rfind("usage: scriptc", 0), 0u) << help.output;
    const Outcome version = scriptc("--version", "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("scriptc (HMI Korvo) 1.", 0), 0u) << version.output;
}

TEST(Scriptc, listingShowsTheTemplatesAndTheDump)
{
    const Outcome got = scriptc("--listing", "$ show = 1;");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.output.rfind("PUSH EBP\nMOV EBP, ESP\nMOV EAX,1\nPUSH EAX\n", 0), 0u) << got.output;
    EXPECT_NE(got.output.find("RET 12\n55 8B EC B8 01 00 00 00 50 "), std::string::npos);
}

} // namespace
