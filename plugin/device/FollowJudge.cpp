#include "device/FollowJudge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

namespace kiv
{
namespace
{
// Batches whose phase moves less than this belong to a device on our clock.
constexpr double steadyPhaseMs = 2.5;
} // namespace

void FollowJudge::startRun (int32_t run) noexcept
{
    phaseRunId = run;
    lastSaid = FollowVerdict::Unknown;
    saidRepeat = 0;
    batchesJudged = 0;
    sampleIndex = 0;
    lastTickUsed = -1;
    judged = FollowVerdict::Unknown;
}

bool FollowJudge::judgeBatch() noexcept
{
    std::array<double, batchSize> sorted;
    std::copy (std::begin (phaseSamples), std::end (phaseSamples), sorted.begin());
    std::sort (sorted.begin(), sorted.end());
    // The batch's lower quartile, not its median: on a busy machine half the answers of
    // a batch can reach us late, and being held up only ever makes an answer later, so
    // the median of such a batch moves away and back while the device never left our
    // clock. The earliest answers of a batch still show where its phase is, and a device
    // on its own clock moves them all alike.
    const double phase = (sorted[1] + sorted[2]) / 2.0;

    if (batchesJudged == 0)
    {
        lastBatchPhase = phase;
        batchesJudged = 1;
        return false;
    }

    ++batchesJudged;
    // What this batch says on its own; three in a row that say the same decide.
    const auto says =
        std::abs (phase - lastBatchPhase) <= steadyPhaseMs ? FollowVerdict::Follows : FollowVerdict::OwnClock;
    lastBatchPhase = phase;

    if (says == lastSaid)
    {
        if (saidRepeat++ >= 2)
        {
            judged = says;
            return true;
        }
    }
    else
    {
        saidRepeat = 1;
        lastSaid = says;
    }
    return false;
}

bool FollowJudge::hear (const ClockRing& ring, int32_t run, int64_t count, double t) noexcept
{
    bool decided = false;
    if (run != phaseRunId)
    {
        startRun (run);
        decided = true;
    }

    // A: the newest tick of this run sent at or before the message.
    int64_t aIndex = -1;
    ClockStamp a;
    ring.walkRun (run, count, [&] (int64_t i, const ClockStamp& s) {
        if (s.timeMs > t || s.tick < 0)
            return false;

        aIndex = i;
        a = s;
        return true;
    });

    if (aIndex < 1)
        return decided;

    // B: the tick before A, which gives the current tick length.
    ClockStamp b;

    if (! ring.stampAt (aIndex - 1, b) || b.runId != run || b.tick < 0 || a.tick == lastTickUsed || ! (b.timeMs > 0.0))
        return decided;

    lastTickUsed = a.tick;
    const double p = a.timeMs - b.timeMs;

    if (! (p > 0.0))
        return decided;

    const double d = t - a.timeMs;

    if (batchesJudged == 0 && sampleIndex == 0)
    {
        unwrappedPhase = lastPhase = phaseSamples[0] = d;
        sampleIndex = 1;
        return decided;
    }

    double x = std::fmod (d - lastPhase, p);
    if (x > p / 2.0)
        x -= p;
    if (x < -p / 2.0)
        x += p;

    unwrappedPhase += x;
    lastPhase = d;
    phaseSamples[sampleIndex++] = unwrappedPhase;

    if (sampleIndex == batchSize)
    {
        sampleIndex = 0;
        decided = judgeBatch() || decided;
    }
    return decided;
}
} // namespace kiv
