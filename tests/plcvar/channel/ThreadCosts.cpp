/*
 * Reads what chosen threads of this process have used, from /proc and the threads' CPU clocks.
 * since() keeps the ids missing from an earlier threadIds() list, and both totals run over that
 * fixed selection. They count from each thread's start, so the cost of an interval is the
 * difference of two readings.
 */
#include "ThreadCosts.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <time.h>

namespace {
// The kernel's CPU clock of one thread of this process, as pthread_getcpuclockid makes it.
clockid_t threadClock(int id) { return static_cast<clockid_t>((~static_cast<unsigned>(id) << 3) | 6); }
} // namespace

std::set<int> ThreadCosts::threadIds()
{
    std::set<int> ids;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ids.insert(std::atoi(entry->d_name));
        closedir(tasks);
    }
    return ids;
}

ThreadCosts ThreadCosts::since(const std::set<int>& before)
{
    ThreadCosts costs;
    for (int id : threadIds())
        if (before.count(id) == 0)
            costs.ids.push_back(id);
    return costs;
}

double ThreadCosts::cpuSeconds() const
{
    double total = 0;
    for (int id : ids) {
        timespec t{};
        // A thread that has ended has no clock any more and adds nothing.
        if (clock_gettime(threadClock(id), &t) == 0)
            total += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }
    return total;
}

long ThreadCosts::wakeUps() const
{
    long total = 0;
    for (int id : ids) {
        std::ifstream status("/proc/self/task/" + std::to_string(id) + "/status");
        // The search also matches the nonvoluntary_ctxt_switches line, so both kinds are summed.
        for (std::string line; std::getline(status, line);)
            if (line.find("voluntary_ctxt_switches:") != std::string::npos)
                total += std::atol(line.substr(line.find(':') + 1).c_str());
    }
    return total;
}
