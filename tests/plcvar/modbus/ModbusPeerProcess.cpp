/*
 * Runs a Modbus server program as a child process and turns its standard output into a port number
 * and a list of writes. The constructor forks, joins the child's output to a pipe and reads up to
 * the port line, then hands the pipe to a thread that gathers the write lines. That thread and the
 * callers share the child id and the list under one mutex. Stopping clears the child id, which
 * also tells the thread to end, so the destructor stops the child before it joins the thread and
 * closes the pipe.
 */
#include "ModbusPeerProcess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Reads one line from fd within timeoutMs; false on time-out or end of output. A line cut by
// the time-out stays in line for the next call, so that no line is lost or split.
bool readLine(int fd, std::string& line, int timeoutMs) {
    // A fixed end time, so that output arriving in small bits does not extend the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              end - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char c = 0;
        // Reading byte by byte takes nothing beyond the newline out of the pipe, so the collecting
        // thread can carry on where the constructor stopped.
        if (::read(fd, &c, 1) != 1)
            return false;
        if (c == '\n')
            return true;
        line += c;
    }
}
}  // namespace

std::vector<std::string> ModbusPeerProcess::libmodbusServer(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), MODBUS_PEER_SERVER);
    return arguments;
}

std::vector<std::string> ModbusPeerProcess::pymodbusServer(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"/usr/bin/python3", MODBUS_PEER_PYMODBUS});
    return arguments;
}

ModbusPeerProcess::ModbusPeerProcess(const std::vector<std::string>& command) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return;
    // Taken before the fork. Should the parent die before the child has asked for its death
    // signal, that signal would not come, so the child compares parent ids and leaves by itself.
    const pid_t parent = ::getpid();
    child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    output = pipeFds[0];
    if (child < 0)
        return;
    std::string line;
    // Python needs a moment to import its modules on a loaded machine.
    while (readLine(output, line, 10000)) {
        if (std::sscanf(line.c_str(), "PORT %d", &listenPort) == 1)
            break;
        line.clear();
    }
    reader = std::thread([this] { collect(); });
}

ModbusPeerProcess::~ModbusPeerProcess() {
    stop();
    if (reader.joinable())
        reader.join();
    if (output >= 0)
        ::close(output);
}

void ModbusPeerProcess::collect() {
    std::string line;
    for (;;) {
        // The short time-out brings the thread back to look at the child id, and an unfinished
        // line is kept for the next round.
        if (!readLine(output, line, 200)) {
            std::lock_guard<std::mutex> guard(lock);
            if (child < 0)
                return;
            continue;
        }
        if (line.rfind("WRITE ", 0) == 0) {
            std::lock_guard<std::mutex> guard(lock);
            lines.push_back(line.substr(6));
        }
        line.clear();
    }
}

std::vector<std::string> ModbusPeerProcess::writes() const {
    std::lock_guard<std::mutex> guard(lock);
    return lines;
}

bool ModbusPeerProcess::waitForWrite(const std::string& expected, int timeoutMs, std::size_t from) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The list is checked at least once, even with a time-out of 0.
    do {
        const std::vector<std::string> seen = writes();
        for (std::size_t i = from; i < seen.size(); ++i)
            if (seen[i] == expected)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

void ModbusPeerProcess::stop() {
    pid_t running = -1;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Id taken and cleared in one locked step, so a second call finds -1 and does not signal a
        // process that was already reaped.
        running = child;
        child = -1;
    }
    if (running <= 0)
        return;
    ::kill(running, SIGTERM);
    // Gives the child about 3 seconds (300 times 10 ms) to end on SIGTERM before SIGKILL.
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(running, nullptr, WNOHANG) == running)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
}
