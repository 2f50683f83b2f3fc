/*
 * Turns recorded wakes into lateness figures for a report: percentiles, counts over fixed limits,
 * and stalls ranked by their worst wake. stallsOf() makes the records that describe() puts into
 * words, while stealMsPerCpu() reads the kernel's counters independently of the wakes.
 */
#include "WakeFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace kiv::bench
{
Percentiles percentiles (const std::vector<Wake>& wakes)
{
    std::vector<double> v;
    v.reserve (wakes.size());
    for (const auto& w : wakes)
        v.push_back (w.lateUs());
    std::sort (v.begin(), v.end());

    Percentiles p;
    p.n = v.size();
    if (v.empty())
        return p;
    // The rank is rounded down and capped at the last element: of 500 wakes, p99 is v[495] and
    // p999 is v[499], which is also the maximum.
    const auto at = [&v] (double q) { return v[std::min (v.size() - 1, (size_t) ((double) v.size() * q))]; };
    p.p50 = at (0.5);
    p.p99 = at (0.99);
    p.p999 = at (0.999);
    p.max = v.back();
    return p;
}

// The counts are cumulative: a wake 1200 us late adds one under 250, 500 and 1000.
std::array<int, stallThresholdsUs.size()> countLaterThan (const std::vector<Wake>& wakes)
{
    std::array<int, stallThresholdsUs.size()> counts {};
    for (const auto& w : wakes)
        for (size_t t = 0; t < stallThresholdsUs.size(); ++t)
            if (w.lateUs() > stallThresholdsUs[t])
                ++counts[t];
    return counts;
}

std::vector<double> stealMsPerCpu()
{
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    std::vector<double> steal;
    std::ifstream stat ("/proc/stat");
    std::string line;
    // The cpu lines stand at the top, so the first other line ends the scan. A file that can't be
    // opened gives an empty result.
    while (std::getline (stat, line) && line.rfind ("cpu", 0) == 0)
    {
        if (line.rfind ("cpu ", 0) == 0)
            continue; // the sum of all
        // cpuN user nice system idle iowait irq softirq steal ...
        std::istringstream fields (line);
        std::string name;
        double value = 0.0;
        fields >> name;
        // Each read overwrites the last, so value ends up holding the eighth number, steal.
        for (int field = 0; field < 8 && fields >> value; ++field)
        {}
        steal.push_back (value * 1000.0 / ticksPerSecond);
    }
    return steal;
}

// Wakes must be in due order, since neighbours count as consecutive. With a threshold of 1000,
// latenesses of 1200, 3000, 800 and 1500 give two stalls: 3000 over two wakes and 1500 over one.
std::vector<Stall> stallsOf (const std::vector<Wake>& wakes, double thresholdUs)
{
    std::vector<Stall> stalls;
    bool inStall = false;
    for (const auto& w : wakes)
    {
        const double late = w.lateUs();
        if (late <= thresholdUs)
        {
            inStall = false;
            continue;
        }
        if (! inStall)
        {
            stalls.push_back ({ w.dueMs, late, 0, w.cpu });
            inStall = true;
        }
        auto& s = stalls.back();
        ++s.wakes;
        if (late > s.worstUs)
        {
            s.worstUs = late;
            s.cpu = w.cpu;
        }
    }
    std::sort (stalls.begin(), stalls.end(), [] (const Stall& a, const Stall& b) { return a.worstUs > b.worstUs; });
    return stalls;
}

std::string describe (const Stall& stall, double runStartMs)
{
    char text[128];
    std::snprintf (text, sizeof (text),
                   "%7.2f ms late (%d in a row) on CPU %d, %.3f s in, %03d ms into the system clock's second",
                   stall.worstUs / 1000.0, stall.wakes, stall.cpu, (stall.fromMs - runStartMs) / 1000.0,
                   (int) std::fmod (stall.fromMs, 1000.0));
    return text;
}
} // namespace kiv::bench
