#include "device/listening/Answer.h"

#include <algorithm>

namespace kiv::listening
{
namespace
{
// The device needs a moment to react to a pulse: a message within this time after one
// was played on the pulse before.
constexpr double reactionMs = 0.3;

// The longest a busy machine holds an answer back: a held one was played no earlier.
constexpr double longestHoldMs = 120.0;
} // namespace

bool answerAt (const ClockRing& ring, int32_t run, int64_t count, double timeMs, int64_t floor, AnswerDelay& delay,
               Answer& out)
{
    // Before its usual delay is known, an answer counts as prompt when it came within the
    // few milliseconds a device and its cable take.
    const bool judged = delay.judged();
    const double typical = delay.typicalMs();
    bool haveNewest = false, haveBefore = false;
    ClockStamp newest, before;
    int64_t from = 0, to = -1, oldest = 0;

    ring.walkRun (run, count, [&] (int64_t, const ClockStamp& s) {
        if (s.timeMs > timeMs - reactionMs)
            return false;
        if (! haveNewest)
            haveNewest = (newest = s, true);
        else if (! haveBefore)
            haveBefore = (before = s, true);
        oldest = std::max<int64_t> (s.tick, 0);
        return s.timeMs < timeMs - longestHoldMs;
    });
    if (! haveNewest)
        return false;

    const int64_t w = std::max<int64_t> (newest.tick, 0);
    const double pulseMs = haveBefore && before.tick >= 0 ? newest.timeMs - before.timeMs : 0.0;
    const double early = judged ? typical - AnswerDelay::earlyToleranceMs : 0.0;
    const double late = (judged ? typical : 0.0) + std::max (AnswerDelay::lateToleranceMs, pulseMs / 4.0);
    delay.prompt (timeMs - newest.timeMs, pulseMs);

    // Every pulse whose usual answer would reach us now: one, unless the clock thread was
    // held and sent several close together.
    ring.walkRun (run, count, [&] (int64_t, const ClockStamp& s) {
        if (s.timeMs > timeMs - reactionMs)
            return false;
        const double d = timeMs - s.timeMs;
        if (d > late)
            return true;
        if (d >= early)
        {
            from = std::max<int64_t> (s.tick, 0);
            to = to < 0 ? from : to;
        }
        return false;
    });

    out.newest = w;
    out.promptFrom = std::max (from, floor);
    out.promptTo = to;
    out.heldFrom = std::clamp (floor, oldest, w);
    return true;
}
} // namespace kiv::listening
