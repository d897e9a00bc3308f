#pragma once
// CPU time and wake-ups of some of this process's threads, by their kernel ids: what the threads
// of a channel cost while the caller only watches.
#include <set>
#include <vector>

class ThreadCosts {
public:
    static std::set<int> threadIds();
    // The threads that run now and are not among those of before.
    static ThreadCosts since(const std::set<int>& before);

    double cpuSeconds() const;
    // Context switches: each wake-up of a sleeping thread is one.
    long wakeUps() const;

private:
    std::vector<int> ids;
};
