#include "device/GapRule.h"

#include "device/Chain.h"
#include "device/DeviceFacts.h"
#include "device/Tracker.h"

#include <algorithm>

namespace kiv
{
double expectedGapMs (const std::array<GapRow, 3>& rows, int chain, const std::array<int64_t, 4>& periods,
                      int chainForPeriods, double bpm)
{
    const double pulseMs = 60000.0 / (std::max (bpm, 20.0) * 24.0);
    double best = -1.0;

    auto sounds = [&rows] (int row, int step) {
        const auto& r = rows[(size_t) (row - 1)];
        return r.on && r.steps[(size_t) (step - 1)] && ! soundSteersRowOne (r.event);
    };

    auto gapRule = [&] (const bool* bits, int n, int row, int factor) {
        const int maxGap = maxCyclicGap (bits, n);
        if (maxGap <= 0)
            return;

        const size_t slot = inChain (chainForPeriods, row) ? 3 : (size_t) (row - 1);
        int64_t ticks = periods[slot];
        if (ticks <= 0)
            ticks = 24;

        const double gap = factor * static_cast<double> (ticks) * maxGap * pulseMs;
        if (best < 0.0 || gap < best)
            best = gap;
    };

    auto window = [&rows] (int row) {
        const auto& r = rows[(size_t) (row - 1)];
        return std::make_pair (std::min (r.first, r.last), std::max (r.first, r.last));
    };

    const auto& list = chainRows (chain);
    if (! list.empty())
    {
        bool bits[48] {};
        int n = 0;
        for (int k : list)
        {
            const auto [lo, hi] = window (k);
            for (int s = lo; s <= hi; ++s)
                bits[n++] = sounds (k, s);
        }
        gapRule (bits, n, list.front(), 1);
    }

    for (int row = 1; row <= 3; ++row)
    {
        if (inChain (chain, row))
            continue;

        const int mode = rows[(size_t) (row - 1)].mode;
        if (! silenceIsBounded (mode))
            continue;

        const auto [lo, hi] = window (row);
        bool bits[16] {};

        if (mode == HoldStep)
        {
            bits[0] = sounds (row, lo);
            gapRule (bits, 1, row, 1);
            continue;
        }

        int n = 0;
        for (int s = lo; s <= hi; ++s)
            bits[n++] = sounds (row, s);
        gapRule (bits, n, row, gapFactor (mode));
    }

    return best;
}
} // namespace kiv
