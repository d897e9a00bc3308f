/*
 * Runs a program as a child whose input is a pipe and whose output collects in a temporary file.
 * The constructor forks and then polls that file until the port is printed; sending a line polls
 * it again for the answer. Every read takes the whole file from the start, so callers see all
 * output since the child began.
 */
#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <functional>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
bool waitFor(const std::function<bool()>& condition)
{
    // 250 tries with 20 ms between them make the limit about 5 seconds.
    for (int i = 0; i < 250; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const std::string& portWord)
{
    // A child that ended must fail a send, not end the test.
    signal(SIGPIPE, SIG_IGN);
    // mkstemp writes the final name over the X characters, so this has to be a writable array.
    char name[] = "/tmp/korvo-child-XXXXXX";
    const int log = mkstemp(name);
    if (log < 0)
        return;
    logFile = name;
    int input[2];
    if (pipe(input) != 0) {
        close(log);
        return;
    }
    child = fork();
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        dup2(log, STDOUT_FILENO);
        // The child must not keep the write end of its own input pipe, or it would never see end
        // of file when the parent closes its end.
        close(input[0]);
        close(input[1]);
        close(log);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves without running the exit handlers and stream
        // flushes copied from the test process.
        _exit(127);
    }
    close(input[0]);
    close(log);
    toChild = input[1];
    if (child < 0)
        return;
    waitFor([&] {
        const std::string text = output();
        const auto at = text.find(portWord + " ");
        // Waiting for the line end keeps a half-written number from being parsed, such as 50 out
        // of "PORT 50213".
        if (at == std::string::npos || text.find('\n', at) == std::string::npos)
            return false;
        listeningPort = std::stoi(text.substr(at + portWord.size() + 1));
        return true;
    });
}

ChildProcess::~ChildProcess()
{
    if (toChild >= 0)
        close(toChild);
    if (child > 0) {
        kill(child, SIGTERM);
        // Reaps the child, so that no zombie is left behind.
        waitpid(child, nullptr, 0);
    }
    if (!logFile.empty())
        unlink(logFile.c_str());
}

std::string ChildProcess::output() const
{
    std::ifstream in(logFile);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ChildProcess::send(const std::string& line)
{
    // Taken before the write, so that a fast answer still counts as growth.
    const std::string before = output();
    const std::string text = line + "\n";
    if (write(toChild, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return;
    waitFor([&] {
        const std::string now = output();
        return now.size() > before.size() && now.back() == '\n';
    });
}
