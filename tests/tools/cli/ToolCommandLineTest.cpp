/*
 * Starts five command-line tools as real processes and checks the conventions they share: help and
 * version exit with 0 and name the tool on standard output, while an unknown option exits with 2
 * and a single line on standard error. Each tool runs through the shell with both streams
 * redirected to temporary files, which are then read into an outcome and deleted.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdlib>

namespace {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurpAndRemove(const std::string& file)
{
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "rb")) {
        std::array<char, 4096> buffer{};
        // fread returns 0 at the end of the file or on an error, and either ends the loop; a short
        // last block is appended with its real length.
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
    // The process id keeps test processes that run side by side apart. Runs within one process
    // share the two names, which works because each run deletes its files before the next begins.
    const std::string out = "/tmp/korvo-cli-out-" + std::to_string(::getpid());
    const std::string err = "/tmp/korvo-cli-err-" + std::to_string(::getpid());
    // A tool that hangs is stopped after 20 seconds, and timeout then exits with 124, which no
    // test here expects.
    const int status = std::system(("timeout 20 " + tool + " " + arguments + " </dev/null >" + out + " 2>" + err).c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurpAndRemove(out), slurpAndRemove(err)};
}

int lines(const std::string& text)
{
    // Counts newline characters, so an unfinished last line does not count: "a\nb" gives 1.
    int count = 0;
    for (char c : text)
        count += c == '\n';
    return count;
}

struct Tool {
    const char* name;
    const char* path;
};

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
        EXPECT_EQ(wrong.status, 2) << wrong.out << wrong.err;
        EXPECT_EQ(lines(wrong.err), 1) << wrong.err;
        EXPECT_NE(wrong.err.find("--no-such-option"), std::string::npos) << wrong.err;
    }
}

}  // namespace
