/*
 * Starts a program with its three standard streams on pipes and lets a test talk to it. Two reader
 * threads append what arrives to stdoutText and stderrText under one mutex and wake the waiters
 * through a condition variable; waitForLine() and ask() look for complete lines in that text.
 * exitStatus() reaps the child and joins the readers, and the destructor relies on it to end the
 * program.
 */
#include "LineProcess.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Splits into complete lines only: "a\nb" gives just "a", because b may still be growing.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // A line counts once it has ended.
    if (!text.empty() && text.back() != '\n')
        lines.pop_back();
    return lines;
}

}  // namespace

LineProcess::LineProcess(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                         bool closeInputAtStart)
{
    // Writing to a program that has ended then fails with an error, which ask() turns into "",
    // instead of killing the test process.
    signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
        return;
    child = fork();
    if (child == 0) {
        // The pipes are close-on-exec, but the copies dup2 makes are not, so the program keeps
        // just its three standard streams.
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its copies of the child's ends: with a write end still open here the
    // readers would never see the end of the output.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    toChild = in[1];
    if (closeInputAtStart)
        closeInput();
    outReader = std::thread([this, fd = out[0]] { collect(fd, stdoutText); });
    errReader = std::thread([this, fd = err[0]] { collect(fd, stderrText); });
}

LineProcess::~LineProcess()
{
    closeInput();
    // A wait of 0 ms still checks once, so a program that has already ended is reaped and not
    // signalled.
    if (child > 0 && exitStatus(0) == -1) {
        kill(child, SIGTERM);
        if (exitStatus(3000) == -1) {
            kill(child, SIGKILL);
            exitStatus(3000);
        }
    }
    if (outReader.joinable())
        outReader.join();
    if (errReader.joinable())
        errReader.join();
}

void LineProcess::collect(int fd, std::string& text)
{
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
        std::lock_guard<std::mutex> guard(lock);
        text.append(buffer, std::size_t(n));
        grown.notify_all();
    }
    close(fd);
}

std::vector<std::string> LineProcess::outLines() const
{
    std::lock_guard<std::mutex> guard(lock);
    return splitLines(stdoutText);
}

std::string LineProcess::out() const
{
    std::lock_guard<std::mutex> guard(lock);
    return stdoutText;
}

std::string LineProcess::err() const
{
    std::lock_guard<std::mutex> guard(lock);
    return stderrText;
}

// The test function runs with the mutex held, so it must not call other members that lock it.
// Lines already collected are tried first, before any waiting.
std::string LineProcess::waitForLine(const std::function<bool(const std::string&)>& test, int ms)
{
    std::unique_lock<std::mutex> guard(lock);
    std::string found;
    grown.wait_for(guard, std::chrono::milliseconds(ms), [&] {
        for (const std::string& line : splitLines(stdoutText))
            if (test(line)) {
                found = line;
                return true;
            }
        return false;
    });
    return found;
}

std::string LineProcess::ask(const std::string& line, int ms)
{
    {
        std::lock_guard<std::mutex> guard(lock);
        // Lines printed before the command is sent cannot be its answer, so the search starts
        // after them.
        answered = splitLines(stdoutText).size();
    }
    const std::string sent = line + "\n";
    if (toChild < 0 || write(toChild, sent.data(), sent.size()) != ssize_t(sent.size()))
        return {};
    std::unique_lock<std::mutex> guard(lock);
    std::string answer;
    grown.wait_for(guard, std::chrono::milliseconds(ms), [&] {
        const std::vector<std::string> lines = splitLines(stdoutText);
        for (std::size_t i = answered; i < lines.size(); ++i)
            if (lines[i].rfind("WRITE ", 0) != 0) {
                answer = lines[i];
                answered = i + 1;
                return true;
            }
        return false;
    });
    return answer;
}

void LineProcess::closeInput()
{
    if (toChild >= 0)
        close(toChild);
    toChild = -1;
}

int LineProcess::exitStatus(int ms)
{
    // A status already known is returned again, since a child can be reaped only once.
    if (status >= 0 || child <= 0)
        return status;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
        int raw = 0;
        if (waitpid(child, &raw, WNOHANG) == child) {
            // A program ended by SIGTERM (15) gives 143.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            // Everything it wrote is collected before its status is told.
            if (outReader.joinable())
                outReader.join();
            if (errReader.joinable())
                errReader.join();
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
}
