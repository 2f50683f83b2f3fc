#include "device/GapRule.h"

#include "device/Chain.h"
#include "device/DeviceFacts.h"
#include "device/StepWindow.h"
#include "device/Tracker.h"

#include <algorithm>
#include <vector>

namespace kiv
{
namespace
{
/** What both rules need: which steps sound, the rows' windows and the step lengths. */
struct Gaps
{
    const std::array<GapRow, 3>& rows;
    const std::array<int64_t, 4>& periods;
    int chainForPeriods;
    double pulseMs;

    bool sounds (int row, int step) const
    {
        const auto& r = rows[(size_t) (row - 1)];
        return r.on && r.steps[(size_t) (step - 1)] && ! soundSteersRowOne (r.sound);
    }

    StepWindow window (int row) const
    {
        const auto& r = rows[(size_t) (row - 1)];
        return stepWindow (r.first, r.last);
    }

    /** The longest gap between set bits, timed by the step length `row` plays with;
        negative when no bit is set. */
    double gapMs (const bool* bits, int n, int row, int factor) const
    {
        const int maxGap = maxCyclicGap (bits, n);
        if (maxGap <= 0)
            return -1.0;

        int64_t ticks = periods[(size_t) slotOf (chainForPeriods, row)];
        if (ticks <= 0)
            ticks = 24;

        return factor * static_cast<double> (ticks) * maxGap * pulseMs;
    }

    /** The chain's steps in playing order; `onlyRow` > 0 marks only that row's sounding ones. */
    int chainBits (const std::vector<int>& list, bool (&bits)[48], int onlyRow) const
    {
        int n = 0;
        for (int k : list)
        {
            const auto [lo, hi] = window (k);
            for (int s = lo; s <= hi; ++s)
                bits[n++] = (onlyRow == 0 || onlyRow == k) && sounds (k, s);
        }
        return n;
    }

    /** An unchained row's longest gap; negative when its silence has no bound. */
    double unchainedGapMs (int row) const
    {
        const int direction = rows[(size_t) (row - 1)].direction;
        if (! silenceIsBounded (direction))
            return -1.0;

        const auto [lo, hi] = window (row);
        bool bits[16] {};

        if (direction == HoldStep)
        {
            bits[0] = sounds (row, lo);
            return gapMs (bits, 1, row, 1);
        }

        int n = 0;
        for (int s = lo; s <= hi; ++s)
            bits[n++] = sounds (row, s);
        return gapMs (bits, n, row, gapFactor (direction));
    }
};

double pulseMsAt (double bpm) { return 60000.0 / (std::max (bpm, 20.0) * 24.0); }
} // namespace

std::array<GapRow, 3> gapRowsOf (const TrackerConfig& c)
{
    std::array<GapRow, 3> rows;
    for (size_t i = 0; i < 3; ++i)
    {
        auto& g = rows[i];
        g.on = c.on[i];
        for (size_t k = 0; k < 16; ++k)
            g.steps[k] = (c.steps[i] >> k & 1) != 0;
        g.direction = c.mode[i];
        g.sound = c.event[i];
        g.first = c.first[i];
        g.last = c.last[i];
    }
    return rows;
}

double expectedGapMs (const std::array<GapRow, 3>& rows, int chain, const std::array<int64_t, 4>& periods,
                      int chainForPeriods, double bpm)
{
    const Gaps gaps { rows, periods, chainForPeriods, pulseMsAt (bpm) };
    double best = -1.0;
    const auto take = [&best] (double gap) {
        if (gap >= 0.0 && (best < 0.0 || gap < best))
            best = gap;
    };

    const auto& list = chainRows (chain);
    if (! list.empty())
    {
        bool bits[48] {};
        const int n = gaps.chainBits (list, bits, 0);
        take (gaps.gapMs (bits, n, list.front(), 1));
    }

    for (int row = 1; row <= 3; ++row)
        if (! inChain (chain, row))
            take (gaps.unchainedGapMs (row));

    return best;
}

double rowSilenceMs (const std::array<GapRow, 3>& rows, int chain, const std::array<int64_t, 4>& periods,
                     int chainForPeriods, double bpm, int row)
{
    if (row < 1 || row > 3)
        return -1.0;

    const Gaps gaps { rows, periods, chainForPeriods, pulseMsAt (bpm) };

    // A chain walks every member forward, whatever its own direction says.
    if (inChain (chain, row))
    {
        bool bits[48] {};
        const int n = gaps.chainBits (chainRows (chain), bits, row);
        return gaps.gapMs (bits, n, row, 1);
    }

    // The device's own direction may be one that plays once or waits for notes.
    if (rows[(size_t) (row - 1)].direction == KeepDirection)
        return -1.0;

    return gaps.unchainedGapMs (row);
}
} // namespace kiv
