/*
 * Compares each finite delay with the quartile of those stored before it, then wraps the
 * difference round the pulse; a doubted delay is still stored, so a lasting shift is learned.
 */
#include "device/AnswerDelay.h"

#include <algorithm>
#include <cmath>

namespace kiv
{
void AnswerDelay::reset() { count = next = 0; }

double AnswerDelay::typicalMs() const
{
    if (count < needed)
        return 0.0;

    std::array<double, kept> sorted = delays;
    // With 5 delays kept this is index 1, the second smallest; with 15 it is index 3, the fourth.
    const auto quartile = sorted.begin() + count / 4;
    std::nth_element (sorted.begin(), quartile, sorted.begin() + count);
    return *quartile;
}

bool AnswerDelay::prompt (double delayMs, double pulseMs)
{
    if (! std::isfinite (delayMs))
        return false;

    const bool judged = count >= needed;
    const double typical = typicalMs();

    delays[(size_t) next] = delayMs;
    next = (next + 1) % kept;
    count = std::min (count + 1, kept);

    if (! judged)
        return true;

    double off = delayMs - typical;
    double late = lateToleranceMs;
    if (pulseMs > 0.0 && std::isfinite (pulseMs))
    {
        late = std::max (late, pulseMs / 4.0);
        off = std::fmod (off, pulseMs);
        if (off > pulseMs / 2.0)
            off -= pulseMs;
        // With 20 ms pulses and a typical 18, a delay of 1 gives -17, which wraps to 3 and passes.
        if (off < -pulseMs / 2.0)
            off += pulseMs;
    }
    return off >= -earlyToleranceMs && off <= late;
}
} // namespace kiv
