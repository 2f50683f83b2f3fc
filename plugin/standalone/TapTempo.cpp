/*
 * Each tap is measured against the one before it, and the intervals of the current run sit in a
 * ring whose mean gives the tempo.
 */
#include "standalone/TapTempo.h"

#include "standalone/TransportPlanner.h"

#include <algorithm>
#include <cmath>

namespace kiv::standalone
{
double TapTempo::tap (double nowMs) noexcept
{
    const double interval = nowMs - lastMs;
    const bool first = lastMs < 0.0 || interval <= 0.0 || interval > forgetAfterMs;
    lastMs = nowMs;

    if (first)
    {
        count = next = 0;
        return 0.0;
    }

    const auto mean = [this] {
        double sum = 0.0;
        for (int i = 0; i < count; ++i)
            sum += intervals[(size_t) i];
        return sum / count;
    };

    // After taps 500 ms apart, one at 700 is 200 off, more than 500 / 3, so it alone gives 85.7
    // BPM.
    if (count > 0 && std::abs (interval - mean()) > mean() / 3.0)
        count = next = 0;

    intervals[(size_t) next] = interval;
    next = (next + 1) % remembered;
    count = std::min (count + 1, remembered);

    const double bpm = 60000.0 / mean();
    return std::clamp (std::round (bpm * 10.0) / 10.0, TransportPlanner::minBpm, TransportPlanner::maxBpm);
}
} // namespace kiv::standalone
