#pragma once

#include <map>
#include <string>

namespace kiv::test
{
/** What the threads of this process have cost so far, read from /proc: CPU time
    (schedstat, in nanoseconds, not the 10 ms ticks of stat) and wake-ups (voluntary
    context switches: each time a thread went to sleep, it was later woken). Linux only;
    elsewhere empty. */
struct ThreadCost
{
    double cpuMs = 0.0;
    long wakeUps = 0;
    int threads = 0; // how many threads carry the name
};

/** Every thread of this process by name (threads sharing a name are summed). */
std::map<std::string, ThreadCost> threadCostsByName();

/** after - before, name by name; a thread that came or went meanwhile counts what it
    has in the one snapshot that has it. */
std::map<std::string, ThreadCost> costBetween (const std::map<std::string, ThreadCost>& before,
                                               const std::map<std::string, ThreadCost>& after);
} // namespace kiv::test
