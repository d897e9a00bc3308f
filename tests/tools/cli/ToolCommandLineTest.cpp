/*
 * Runs the command-line tools as real child processes and checks what a user or script gets back:
 * exit status, standard output and standard error. Each call goes through the shell, which sends
 * both outputs to temporary files that are read and removed once the tool has ended. One table of
 * tools drives the help, version and usage checks, while the error test has its own table of
 * commands and expected messages. The output files are named after the test process, so calls
 * within one process must follow one another.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

namespace {

// What one tool run left behind. A status of -1 means that there was no normal exit to take a code
// from.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in pieces of up to 4096 bytes until a read returns 0: a file of 10000 bytes comes in as
// 4096, 4096 and 1808. A file that cannot be opened gives an empty string.
std::string slurpAndRemove(const std::string& file)
{
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        std::array<char, 4096> buffer{};
        while (std::size_t got = std::fread(buffer.data(), 1, buffer.size(), f))
            text.append(buffer.data(), got);
        std::fclose(f);
    }
    std::remove(file.c_str());
    return text;
}

// Standard input is closed, as when a tool runs from a script or a service.
Outcome run(const std::string& tool, const std::string& arguments)
{
    // The process id keeps test programs that run at the same time out of each other's files.
    const std::string out = "/tmp/korvo-cli-out-" + std::to_string(::getpid());
    const std::string err = "/tmp/korvo-cli-err-" + std::to_string(::getpid());
    // The time limit turns a hanging tool into a failed check, as timeout then exits with 124. The
    // shell splits the arguments at spaces, so one string can carry several.
    const int status = std::system(("timeout 20 " + tool + " " + arguments + " </dev/null >" + out + " 2>" + err).c_str());
    // The value from system() is a wait status, not an exit code, and has to be unpacked before it
    // can be compared with 0 or 2.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurpAndRemove(out), slurpAndRemove(err)};
}

// Counts line ends, not pieces of text: "a\nb" gives 1, and a message without a final line end
// gives 0.
int lines(const std::string& text)
{
    int count = 0;
    for (char c : text)
        count += c == '\n';
    return count;
}

// The name is what the tool must print about itself; the path is what gets started.
struct Tool {
    const char* name;
    const char* path;
};

// A tool added here is covered by the two tests that follow.
const Tool tools[] = {
    {"vtninfo", KORVO_VTNINFO}, {"plcpoll", KORVO_PLCPOLL}, {"plcsim", KORVO_PLCSIM},
    {"scriptc", KORVO_SCRIPTC}, {"regsvr", KORVO_REGSVR},
};

TEST(ToolCommandLine, HelpVersionAndUsageErrorsOfEveryTool)
{
    for (const Tool& tool : tools) {
        SCOPED_TRACE(tool.name);
        const Outcome help = run(tool.path, "--help");
        EXPECT_EQ(help.status, 0) << help.err;
        EXPECT_NE(help.out.find(tool.name), std::string::npos) << help.out;
        EXPECT_GE(lines(help.out), 3) << help.out;

        const Outcome version = run(tool.path, "--version");
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_NE(version.out.find(tool.name), std::string::npos) << version.out;
        EXPECT_NE(version.out.find("1.0"), std::string::npos) << version.out;

        const Outcome wrong = run(tool.path, "--no-such-option");
        // Status 2 marks a usage error. The message must be a single line that repeats the unknown
        // option.
        EXPECT_EQ(wrong.status, 2) << wrong.out << wrong.err;
        EXPECT_EQ(lines(wrong.err), 1) << wrong.err;
        EXPECT_NE(wrong.err.find("--no-such-option"), std::string::npos) << wrong.err;
    }
}

TEST(ToolCommandLine, EveryToolOfTheProjectGivesTheSameVersionLine)
{
    for (const Tool& tool : tools) {
        if (std::string(tool.name) == "plcsim")
            continue;  // the simulator's own tests check its line
        const Outcome version = run(tool.path, "--version");
        // Compares the whole output, line end included, so extra text before or after the version
        // fails too.
        EXPECT_EQ(version.out, std::string(tool.name) + " (HMI Korvo) " + KORVO_VERSION + "\n");
    }
}

// A user reading a terminal or a log must see which tool failed on which file, one line each.
TEST(ToolCommandLine, ErrorsNameTheToolAndTheFileOnOneLine)
{
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/korvo-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const auto write = [](const std::string& file, const std::string& bytes) {
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    write(dir + "/junk.vtn", "not a page at all");
    // A real page cut short after its header: the reader finds its records broken.
    std::string page;
    if (FILE* f = std::fopen(KORVO_EXAMPLE_PAGE, "rb")) {
        char buffer[40];
        page.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    // Proves that the example page was found and holds at least 40 bytes. If it could not be
    // opened, the size would be 0 and the test would stop here.
    ASSERT_EQ(page.size(), 40u);
    write(dir + "/cut.vtn", page);
    write(dir + "/bad.txt", "$intValue = ;");
    // This name is never created, so that opening it fails.
    const std::string missing = dir + "/missing.vtn";

    const struct {
        const char* tool;
        std::string arguments;
        std::string line;  // the whole message, without the line end
        bool onStandardOutput;
    } cases[] = {
        {KORVO_VTNINFO, missing, "vtninfo: " + missing + ": File is corrupt (no such file)", false},
        {KORVO_VTNINFO, dir + "/junk.vtn", "vtninfo: " + dir + "/junk.vtn: File is corrupt", false},
        {KORVO_VTNINFO, dir + "/cut.vtn", "vtninfo: " + dir + "/cut.vtn: File is broken!!", false},
        {KORVO_VTNINFO, dir, "vtninfo: " + dir + ": File is corrupt (not a regular file)", false},
        {KORVO_VTNINFO, "--render " + dir + "/cut.vtn " + dir + "/cut.png",
         "vtninfo: " + dir + "/cut.vtn: File is broken!!", false},
        {KORVO_VTNINFO, "--resave " + std::string(KORVO_EXAMPLE_PAGE) + " " + dir,
         "vtninfo: " + dir + ": not a regular file, nothing saved", false},
        {KORVO_SCRIPTC, missing, "scriptc: cannot read " + missing + ": No such file or directory", false},
        {KORVO_SCRIPTC, dir + "/bad.txt", "scriptc: " + dir + "/bad.txt: Script compilation error in object 'me'.",
         true},
        {KORVO_REGSVR, "-i:user " + missing, "regsvr: cannot load " + missing + ": ", false},
    };
    // Every case must fail with its expected text at the start of the chosen stream. Only the
    // start is compared because the regsvr message goes on with a reason that the table leaves
    // open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome outcome = run(c.tool, c.arguments);
        EXPECT_NE(outcome.status, 0);
        const std::string& text = c.onStandardOutput ? outcome.out : outcome.err;
        EXPECT_EQ(text.substr(0, c.line.size()), c.line) << text;
        // Calling back() on an empty string is undefined, so an empty output must end the test
        // before the next check.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        // The compile error on standard output may run over several lines; messages on standard
        // error may not.
        if (!c.onStandardOutput) {
            EXPECT_EQ(lines(text), 1) << text;
        }
    }
    std::system(("rm -rf " + dir).c_str());
}

}  // namespace
