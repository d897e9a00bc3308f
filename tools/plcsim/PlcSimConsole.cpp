#include "PlcSimConsole.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

volatile sig_atomic_t signalled = 0;
sigset_t unblocked;
std::mutex outputLock;

void onSignal(int) { signalled = 1; }

}  // namespace

PlcSimConsole::PlcSimConsole()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Taken only inside ppoll below: a signal that comes while a command runs waits there, and
    // no other thread ever takes it.
    sigset_t stopping;
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGINT);
    sigaddset(&stopping, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopping, &unblocked);
    sigdelset(&unblocked, SIGINT);
    sigdelset(&unblocked, SIGTERM);
}

void PlcSimConsole::print(const std::string& line)
{
    std::lock_guard<std::mutex> guard(outputLock);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool PlcSimConsole::serve(const std::function<std::vector<std::string>(const std::string&)>& command,
                          const std::function<bool()>& interrupt)
{
    bool inputOpen = true;
    std::string pending;
    while (!signalled) {
        pollfd in{STDIN_FILENO, POLLIN, 0};
        const timespec wait{1, 0};
        const int ready = ppoll(&in, inputOpen ? 1 : 0, &wait, &unblocked);
        if (ready == 0 && interrupt && interrupt())
            return false;
        if (ready <= 0)
            continue;
        char buffer[512];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            inputOpen = false;
            continue;
        }
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.find_first_not_of(" \t") == std::string::npos)
                continue;
            if (line == "quit")
                return true;
            for (const std::string& answer : command(line))
                print(answer);
        }
    }
    return true;
}
