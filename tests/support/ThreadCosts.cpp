/*
 * Sums CPU time and voluntary switches per thread name from the process's task directory, and
 * subtracts two such snapshots. The figures are totals since each thread began, so a measurement
 * needs a snapshot before and one after.
 */
#include "support/ThreadCosts.h"

#include <dirent.h>
#include <fstream>
#include <sstream>

namespace kiv::test
{
namespace
{
std::string firstLine (const std::string& path)
{
    std::ifstream in (path);
    std::string line;
    std::getline (in, line);
    return line;
}

long voluntarySwitches (const std::string& statusPath)
{
    std::ifstream in (statusPath);
    std::string line;
    const std::string key = "voluntary_ctxt_switches:";
    // The key has to start the line, which keeps the nonvoluntary_ctxt_switches line from
    // matching. Without a match the count is 0.
    while (std::getline (in, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (key.size()));
    return 0;
}
} // namespace

std::map<std::string, ThreadCost> threadCostsByName()
{
    std::map<std::string, ThreadCost> out;
    DIR* dir = opendir ("/proc/self/task");
    if (dir == nullptr)
        return out;

    while (auto* entry = readdir (dir))
    {
        const std::string tid = entry->d_name;
        // Skips the "." and ".." entries.
        if (tid.empty() || tid[0] == '.')
            continue;
        const std::string base = "/proc/self/task/" + tid + "/";
        const auto name = firstLine (base + "comm");
        std::istringstream schedstat (firstLine (base + "schedstat"));
        double onCpuNs = 0.0;
        // The first schedstat field is the time on the CPU; if it can't be read, the cost stays 0.
        schedstat >> onCpuNs;

        auto& cost = out[name];
        cost.cpuMs += onCpuNs / 1.0e6;
        cost.wakeUps += voluntarySwitches (base + "status");
        ++cost.threads;
    }
    closedir (dir);
    return out;
}

std::map<std::string, ThreadCost> costBetween (const std::map<std::string, ThreadCost>& before,
                                               const std::map<std::string, ThreadCost>& after)
{
    std::map<std::string, ThreadCost> out;
    for (const auto& [name, cost] : after)
    {
        auto d = cost;
        // Subtracts only when the name has equally many threads in both snapshots. With 2 threads
        // at 50 ms before and 3 at 60 ms after, the result is the full 60 ms.
        if (auto it = before.find (name); it != before.end() && it->second.threads == cost.threads)
        {
            d.cpuMs -= it->second.cpuMs;
            d.wakeUps -= it->second.wakeUps;
        }
        out[name] = d;
    }
    return out;
}
} // namespace kiv::test
