// The plcsim command line: help and version, usage errors, serving with standard input closed
// until a signal, and the Modbus commands.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input, -1 when closed
    int out = -1;  // its standard output
    int err = -1;  // its standard error
};

// Starts plcsim with the arguments; closeInput gives it a closed standard input.
Child start(const std::vector<std::string>& arguments, bool closeInput)
{
    int in[2], out[2], err[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    EXPECT_EQ(pipe(err), 0);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            close(fd);
        std::vector<char*> argv{const_cast<char*>(PLCSIM)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PLCSIM, argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    c.in = in[1];
    if (closeInput) {
        close(c.in);
        c.in = -1;
    }
    c.out = out[0];
    c.err = err[0];
    return c;
}

// Reads what arrives within the time or until the text contains `until`.
std::string readFor(int fd, int milliseconds, const std::string& until = {})
{
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (!until.empty() && text.find(until) != std::string::npos)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, std::size_t(got));
    }
    return text;
}

// The exit code, or -1 when it is still running after the time.
int exitCode(pid_t pid, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}

TEST(PlcSimCli, HelpAndVersionExitZero)
{
    Child help = start({"--help"}, true);
    const std::string text = readFor(help.out, 3000);
    EXPECT_EQ(exitCode(help.pid, 3000), 0);
    EXPECT_NE(text.find("plcsim comli"), std::string::npos) << text;
    EXPECT_NE(text.find("plcsim modbus"), std::string::npos);
    EXPECT_NE(text.find("get reg N"), std::string::npos);
    Child version = start({"--version"}, true);
    EXPECT_EQ(readFor(version.out, 3000).rfind("plcsim ", 0), 0u);
    EXPECT_EQ(exitCode(version.pid, 3000), 0);
}

TEST(PlcSimCli, UsageErrorsExitTwoWithOneLine)
{
    const std::vector<std::vector<std::string>> cases = {
        {}, {"profibus"}, {"modbus", "--port"}, {"modbus", "--port", "70000"}, {"modbus", "--slave", "1"},
        {"comli", "--slave", "0"}, {"comli", "--colour", "red"}};
    for (const auto& arguments : cases) {
        Child c = start(arguments, true);
        const std::string text = readFor(c.err, 3000);
        EXPECT_EQ(exitCode(c.pid, 3000), 2) << (arguments.empty() ? "" : arguments[0]);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
}

TEST(PlcSimCli, ServesWithInputClosedUntilSignalled)
{
    Child c = start({"modbus"}, true);
    const std::string text = readFor(c.out, 5000, "\nplcsim:");
    EXPECT_EQ(text.rfind("LISTENING ", 0), 0u) << text;
    EXPECT_NE(text.find("Modbus/TCP slave on 127.0.0.1:"), std::string::npos) << text;
    EXPECT_EQ(exitCode(c.pid, 700), -1);
    kill(c.pid, SIGTERM);
    EXPECT_EQ(exitCode(c.pid, 3000), 0);
}

TEST(PlcSimCli, ModbusCommandsAnswerOneLineEach)
{
    Child c = start({"modbus", "--port", "0"}, false);
    readFor(c.out, 5000, "\nplcsim:");
    const std::pair<const char*, const char*> dialogue[] = {
        {"reg 5 77\n", "OK\n"},          {"get reg 5\n", "VALUE 77\n"}, {"coil 9 1\n", "OK\n"},
        {"get coil 9\n", "VALUE 1\n"},   {"animate off\n", "OK\n"},     {"reg 10000 1\n", "ERROR"},
    };
    for (const auto& [command, answer] : dialogue) {
        ASSERT_GT(write(c.in, command, std::char_traits<char>::length(command)), 0);
        EXPECT_EQ(readFor(c.out, 3000, "\n").rfind(answer, 0), 0u) << command;
    }
    ASSERT_GT(write(c.in, "quit\n", 5), 0);
    EXPECT_EQ(exitCode(c.pid, 3000), 0);
}

}  // namespace
