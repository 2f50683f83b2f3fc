/*
 * Scores how well a walk explains the answers a device sent, using the bytes each step last
 * played, a ring of recent answers and a short history of mutes. The shift searches and the step
 * length test all end in judge, which turns an answer's tick into a step index, asks the WalkShape
 * which row and step that index plays, then compares mutes and bytes. The mute history is kept in
 * rising tick order and belongs to one run, so it has to be emptied when the pulses count from 0
 * again.
 */
#include "device/WalkFinder.h"

#include <algorithm>
#include <limits>

namespace kiv
{
void KnownSteps::clear()
{
    // The bytes put aside go as well, so a later changeSound can't bring back anything heard
    // before the clear.
    for (auto& row : bytes)
        row.fill (-1);
    for (auto& row : aside)
        row.fill (-1);
    asideSound = {};
    startRun();
}

void KnownSteps::clearRow (int row)
{
    // heardOn keeps its old pulses: they count in judge only where bytes are known, and hear
    // writes both together.
    if (row >= 0 && row < 3)
        bytes[(size_t) row].fill (-1);
}

void KnownSteps::hear (int row, int step, int32_t stepBytes, int64_t tick)
{
    if (row < 0 || row > 2 || step < 1 || step > 16)
        return;
    bytes[(size_t) row][(size_t) step - 1] = stepBytes;
    heardOn[(size_t) row][(size_t) step - 1] = tick;
}

void KnownSteps::startRun()
{
    for (auto& row : heardOn)
        row.fill (beforeThisRun);
}

void KnownSteps::forgetHeardSince (int64_t tick)
{
    // With tick 96, a step heard on pulse 96 is forgotten and one heard on 95 stays.
    for (size_t r = 0; r < 3; ++r)
        for (size_t s = 0; s < 16; ++s)
            if (heardOn[r][s] != beforeThisRun && heardOn[r][s] >= tick)
            {
                bytes[r][s] = -1;
                heardOn[r][s] = beforeThisRun;
            }
}

void KnownSteps::changeSound (int row, Sound from, Sound to)
{
    if (row < 0 || row > 2)
        return;
    const auto r = (size_t) row;
    // Compared before asideSound is overwritten below. One sound is put aside per row: going from
    // A to B and back restores A's bytes, but going on from B to C drops them.
    const bool comesBack = asideSound[r] == to;
    std::swap (bytes[r], aside[r]);
    asideSound[r] = from;
    if (! comesBack)
        bytes[r].fill (-1);
    // What comes back was heard before whatever is heard now.
    heardOn[r].fill (beforeThisRun);
}

void WalkFinder::add (int64_t tick, uint32_t message)
{
    // Once the ring is full, the write position is also the oldest answer, which the new one
    // replaces.
    kept_[(size_t) next] = { tick, message };
    next = (next + 1) % kept;
    count = std::min (count + 1, kept);
}

void WalkFinder::soundedUntil (int64_t lastTick, const uint16_t (&before)[3])
{
    // A second change before another pulse: what sounded before it sounded on no pulse.
    if (changes > 0 && lastTick <= sounded[(size_t) changes - 1].until)
        return;
    // When the oldest change drops out, its ticks are judged by the next entry, the earliest mutes
    // still held.
    if (changes == changesKept)
    {
        std::rotate (sounded.begin(), sounded.begin() + 1, sounded.end());
        --changes;
    }
    auto& entry = sounded[(size_t) changes++];
    entry.until = lastTick;
    std::copy (std::begin (before), std::end (before), entry.steps);
}

bool WalkFinder::soundedOn (const WalkShape& shape, int64_t tick, int row, int step) const
{
    // The first entry that ends on or after the tick holds the mutes of that moment. With changes
    // ending at 48 and 96, tick 48 takes the first, tick 60 the second and tick 97 the shape's
    // own.
    for (int i = 0; i < changes; ++i)
        if (tick <= sounded[(size_t) i].until)
            return WalkShape::sounds (sounded[(size_t) i].steps, row, step);
    return shape.sounds (row, step);
}

namespace
{
// An answer on a step that cannot sound is strong evidence; one whose bytes differ from
// the step's last ones is weaker (a knob may have been turned), and so is a step that
// should have sounded but went unanswered (an answer may have been held up and dropped).
constexpr int answerWhereNothingSounds = 2;
constexpr int otherBytes = 1;
constexpr int unansweredSound = 1;
} // namespace

int WalkFinder::contradictions (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor,
                                int64_t shift) const
{
    return judge (shape, known, period, anchor, shift).contradictions;
}

WalkFinder::Judgement WalkFinder::judge (const WalkShape& shape, const KnownSteps& known, int64_t period,
                                         int64_t anchor, int64_t shift) const
{
    if (period < 1)
        return {};

    // A long silence says as much about the walk as one round of it.
    const int64_t silenceLooked = std::max<int64_t> (shape.cycle(), 16);
    int bad = 0, agreeing = 0;
    int64_t previous = std::numeric_limits<int64_t>::min();

    for (int i = 0; i < count; ++i)
    {
        const auto& a = answerAt (i);
        const int64_t n = (a.tick - anchor) / period;
        int row = -1, step = 0;

        // Silence is judged only between two kept answers. Answers on indices 3 and 6 with unmuted
        // steps on 4 and 5 add 2.
        if (previous != std::numeric_limits<int64_t>::min())
            for (int64_t m = std::max (previous + 1, n - silenceLooked); m < n; ++m)
                if (shape.place (m + shift, row, step) && soundedOn (shape, anchor + m * period, row, step))
                    bad += unansweredSound;
        previous = n;

        // An index without a place, such as one after a walk that plays once, counts like an
        // answer on a muted step.
        if (! shape.place (n + shift, row, step) || ! soundedOn (shape, a.tick, row, step))
            bad += answerWhereNothingSounds;
        else
        {
            // The bytes this answer left on the step itself tell nothing of the place.
            const int32_t k = known.bytes[(size_t) row][(size_t) step - 1];
            const bool itsOwn = known.heardOn[(size_t) row][(size_t) step - 1] == a.tick;
            // Unknown bytes, held as -1, speak neither for nor against the shift.
            if (k >= 0 && k != bytesOf (a.message))
                bad += otherBytes;
            else if (k >= 0 && ! itsOwn)
                ++agreeing;
        }
    }
    return { bad, agreeing };
}

// Preferred shifts are scored first and a later candidate wins only by being strictly better, so
// the order of the calls settles ties.
template <typename Better>
WalkFinder::Fit WalkFinder::search (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor,
                                    const int64_t* preferred, int n, bool amongPreferred, Better&& better) const
{
    Fit out { n > 0 ? shape.normalised (preferred[0]) : 0, 0, {} };
    bool found = false;
    auto consider = [&] (int64_t s) {
        const auto j = judge (shape, known, period, anchor, s);
        if (! found || better (j, out.judgement))
            out = { s, j.contradictions, j };
        found = true;
    };

    for (int i = 0; i < n; ++i)
        consider (shape.normalised (preferred[i]));
    if (amongPreferred)
        return out;

    // Shifts repeat after one cycle, so 0 to round - 1 covers them all. A cycle of 0 means a walk
    // that ends or a shape without rows.
    const int64_t round = shape.cycle();
    if (round > 0)
    {
        for (int64_t s = 0; s < round; ++s)
            consider (s);
    }
    else if (count > 0 && period > 0 && shape.count > 0)
    {
        // A walk that ends: the first answer kept sits on one of its steps.
        const int64_t first = (answerAt (0).tick - anchor) / period;
        // With the first answer on index 10 and 4 steps, the shifts tried are -10 to -7, which put
        // it on indices 0 to 3.
        for (int64_t j = 0; j < shape.len[0]; ++j)
            consider (j - first);
    }
    return out;
}

WalkFinder::Fit WalkFinder::best (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor,
                                  const int64_t* preferred, int n) const
{
    return search (shape, known, period, anchor, preferred, n, false,
                   [] (const Judgement& a, const Judgement& b) { return a.contradictions < b.contradictions; });
}

WalkFinder::Fit WalkFinder::likeliest (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor,
                                       const int64_t* preferred, int n, bool amongPreferred) const
{
    return search (shape, known, period, anchor, preferred, n, amongPreferred,
                   [] (const Judgement& a, const Judgement& b) { return a.weight() < b.weight(); });
}

int64_t WalkFinder::stepPeriod (const WalkShape& shape, const KnownSteps& known, int64_t gridPeriod,
                                int64_t anchor) const
{
    // Too few answers to tell a muted step from a longer one.
    constexpr int needed = 4;
    constexpr int64_t mostStepsApart = 16;
    if (gridPeriod < 2 || count < needed || ! shape.followable)
        return gridPeriod;

    // Up to 7 answers must fit without a contradiction; 32 may leave 4.
    const int tolerated = count / 8;
    int64_t bestPeriod = gridPeriod;
    int bestBad = std::numeric_limits<int>::max();

    // Divisors rise, so the first length that fits is the longest: a grid of 24 is tried as 24,
    // 12, 8, 6, 4, 3 and 2.
    for (int64_t d = 1; d <= mostStepsApart && d <= gridPeriod; ++d)
    {
        if (gridPeriod % d != 0)
            continue;
        const int64_t p = gridPeriod / d;
        const int bad = best (shape, known, p, anchor % p, nullptr, 0).contradictions;
        if (bad <= tolerated)
            return p;
        // Strictly less, so among equally bad lengths the longest is returned.
        if (bad < bestBad)
        {
            bestBad = bad;
            bestPeriod = p;
        }
    }
    return bestPeriod;
}
} // namespace kiv
