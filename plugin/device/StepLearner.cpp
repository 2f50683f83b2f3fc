#include "device/StepLearner.h"

#include <algorithm>
#include <numeric>

namespace kiv
{
namespace
{
constexpr int maxCandidates = StepLearner::window * StepLearner::window;

/** How an explanation by one grid goes: answers on it and the worst crowd off it. */
struct Fit
{
    int on = 0;
    int off = 0;
    int largestOffGroup = 0; ///< most answers sharing one place off the grid
};

/** Strays that a grid may leave unexplained among n answers: a few in all, and at most
    two on one place off the grid (a third one there is the row's pattern, not chance). */
bool straysTolerable (const Fit& f, int n)
{
    const int allowedOff = std::max (1, n / 4);
    const int allowedInOnePlace = 1 + n / 24;
    return f.off <= allowedOff && f.largestOffGroup <= allowedInOnePlace;
}
} // namespace

void StepLearner::reset()
{
    count = next = 0;
    newest = -1;
    learned = candidate = {};
    candidateHeld = misses = 0;
}

int64_t StepLearner::tickAt (int i) const { return ticks[(size_t) ((next - count + i + window) % window)]; }

bool StepLearner::strayAt (int i) const { return strays[(size_t) ((next - count + i + window) % window)]; }

uint32_t StepLearner::carriedAt (int i) const { return carried[(size_t) ((next - count + i + window) % window)]; }

void StepLearner::keepNewest (int n) { count = std::min (count, n); }

void StepLearner::judgeStraysAgain()
{
    // Which answers were the late answers of unanswered steps was judged on the grid of
    // the moment. On another grid an answer may sit on a step of its own (a sparse row
    // first learned too coarsely plays steps the coarse grid had no room for): judged as
    // if this grid had been known when it came, as the answers before any grid are.
    for (int i = 0; i < count; ++i)
    {
        const auto slot = (size_t) ((next - count + i + window) % window);
        const int64_t tick = tickAt (i);
        if (onLearnedGrid (tick) || i > 0)
            strays[slot] = lateAnswerAfter (tick, i > 0 ? tickAt (i - 1) : -1);
    }
}

bool StepLearner::lateAnswerAfter (int64_t tick, int64_t previous) const
{
    if (onLearnedGrid (tick))
        return false;
    const int64_t offset = ((tick - learned.anchor) % learned.period + learned.period) % learned.period;
    return previous != tick - offset;
}

bool StepLearner::onLearnedGrid (int64_t tick) const
{
    return learned.period > 0 && (tick - learned.anchor) % learned.period == 0;
}

namespace
{
/** The answers' places on a grid of `period`: how many sit on `anchor` and how the rest
    crowd. `sorted` is scratch space for n residues. */
Fit fitOf (const int64_t* tickList, int n, int64_t period, int64_t anchor, int64_t* sorted)
{
    for (int i = 0; i < n; ++i)
        sorted[i] = tickList[i] % period;
    std::sort (sorted, sorted + n);

    Fit f;
    for (int i = 0; i < n;)
    {
        int j = i;
        while (j < n && sorted[j] == sorted[i])
            ++j;
        const int group = j - i;
        if (sorted[i] == anchor % period)
            f.on = group;
        else
        {
            f.off += group;
            f.largestOffGroup = std::max (f.largestOffGroup, group);
        }
        i = j;
    }
    return f;
}

/** The place on a grid of `period` that most answers share; among equals, the newest
    answer's. */
int64_t busiestPlace (const int64_t* tickList, int n, int64_t period, int64_t* sorted)
{
    for (int i = 0; i < n; ++i)
        sorted[i] = tickList[i] % period;
    std::sort (sorted, sorted + n);

    const int64_t newestPlace = tickList[n - 1] % period;
    int64_t best = newestPlace;
    int bestCount = 0;
    for (int i = 0; i < n;)
    {
        int j = i;
        while (j < n && sorted[j] == sorted[i])
            ++j;
        const int group = j - i;
        if (group > bestCount || (group == bestCount && sorted[i] == newestPlace))
        {
            best = sorted[i];
            bestCount = group;
        }
        i = j;
    }
    return best;
}

/** Whether an answer lies before the first step of the run on a grid of `period`, off it.
    A stray is an answer taken for a later pulse than its own, so it comes after a step of
    the grid; one before the first step is a step of its own, and the grid is too coarse
    (Euclid's five hits over sixteen steps play 24, 18, 18, 18 and 18 pulses apart from the
    Start: a grid of 18 would take the first answer for a stray). */
bool offBeforeFirstStep (const int64_t* tickList, int n, int64_t period, int64_t anchor)
{
    const int64_t firstStep = anchor % period;
    return std::any_of (tickList, tickList + n, [&] (int64_t tick) { return tick < firstStep; });
}
} // namespace

StepLearner::Grid StepLearner::explain (const int64_t* kept, int n)
{
    if (n < agreeing || n > window)
        return {};

    // The grid's period divides the distance between any two answers on it; with few
    // strays many neighbours are both on it, so the period is one of the distances, or
    // the common divisor of two or all of them.
    std::array<int64_t, window> distances {};
    int nd = 0;
    for (int i = 1; i < n; ++i)
        distances[(size_t) nd++] = kept[i] - kept[i - 1];
    std::sort (distances.begin(), distances.begin() + nd);
    nd = (int) (std::unique (distances.begin(), distances.begin() + nd) - distances.begin());

    std::array<int64_t, maxCandidates> candidates {};
    int nc = 0;
    int64_t all = 0;
    for (int i = 0; i < nd; ++i)
    {
        all = std::gcd (all, distances[(size_t) i]);
        candidates[(size_t) nc++] = distances[(size_t) i];
        for (int j = i + 1; j < nd; ++j)
            candidates[(size_t) nc++] = std::gcd (distances[(size_t) i], distances[(size_t) j]);
    }
    candidates[(size_t) nc++] = all;
    std::sort (candidates.begin(), candidates.begin() + nc, std::greater<int64_t>());
    nc = (int) (std::unique (candidates.begin(), candidates.begin() + nc) - candidates.begin());

    std::array<int64_t, window> scratch {};
    for (int c = 0; c < nc; ++c)
    {
        const int64_t period = candidates[(size_t) c];
        if (period < 1)
            continue;
        const int64_t anchor = busiestPlace (kept, n, period, scratch.data());
        const Fit f = fitOf (kept, n, period, anchor, scratch.data());
        if (f.on >= agreeing && straysTolerable (f, n) && ! offBeforeFirstStep (kept, n, period, anchor))
            return { period, anchor };
    }
    return {};
}

StepLearner::Grid StepLearner::finerGridForMisses() const
{
    // One of them may be a stray of its own, held up on the way.
    const int64_t place = ((tickAt (count - 1) - learned.anchor) % learned.period + learned.period) % learned.period;
    int elsewhere = 0;
    for (int i = count - misses; i < count; ++i)
        if (((tickAt (i) - learned.anchor) % learned.period + learned.period) % learned.period != place)
            ++elsewhere;
    if (elsewhere > 1)
        return {};

    std::array<int64_t, window> all {};
    for (int i = 0; i < count; ++i)
        all[(size_t) i] = tickAt (i);
    const Grid g = explain (all.data(), count);
    const bool holdsTheOld = g.period > 0 && g.period < learned.period && learned.period % g.period == 0
        && ((learned.anchor - g.anchor) % g.period + g.period) % g.period == 0;
    return holdsTheOld ? g : Grid {};
}

StepLearner::Result StepLearner::add (int64_t tick, uint32_t carries)
{
    Result r;
    if (tick < 0 || (newest >= 0 && tick <= newest))
    {
        // A second answer on one pulse is no new step of this slot. It is the later of
        // the two, though: when a held-up answer came first and took this pulse, this one
        // is the step's own, so it may be recorded over it.
        r.onGrid = tick == newest && onLearnedGrid (tick);
        if (tick == newest && count > 0)
            carried[(size_t) ((next - 1 + window) % window)] = carries;
        return r;
    }

    r.counted = true;

    // Off the learned grid and not right after an answered step: the late answer of a
    // step whose own pulse went by unanswered.
    const bool stray = learned.period > 0 && lateAnswerAfter (tick, newest);

    ticks[(size_t) next] = tick;
    strays[(size_t) next] = stray;
    carried[(size_t) next] = carries;
    next = (next + 1) % window;
    count = std::min (count + 1, window);
    newest = tick;

    const Grid before = learned;

    if (learned.period > 0)
    {
        if (onLearnedGrid (tick))
            misses = 0;
        else if (++misses >= missesToRelearn)
        {
            // What was learned keeps failing. The misses may sit on one place off the grid
            // (one of them a stray, perhaps), whole steps from the answers before: it was too
            // coarse, and the row plays as before (a bounce over every other step muted
            // answers every other step, and after each turn one step off from before).
            // Else the row plays otherwise now: learn again from the answers that failed.
            for (int i = 0; i < count; ++i)
                strays[(size_t) ((next - count + i + window) % window)] = false;
            const Grid finer = finerGridForMisses();
            if (finer.period > 0)
            {
                learned = finer;
                judgeStraysAgain();
            }
            else
            {
                keepNewest (misses);
                learned = {};
            }
            candidate = {};
            candidateHeld = misses = 0;
        }
    }

    std::array<int64_t, window> all {}, evidence {}, scratch {};
    int nEvidence = 0;
    for (int i = 0; i < count; ++i)
    {
        all[(size_t) i] = tickAt (i);
        if (! strayAt (i))
            evidence[(size_t) nEvidence++] = tickAt (i);
    }

    Grid wanted;
    if (learned.period == 0)
        wanted = explain (all.data(), count);
    else
    {
        const Fit f = fitOf (evidence.data(), nEvidence, learned.period, learned.anchor, scratch.data());
        if (! straysTolerable (f, nEvidence))
            wanted = explain (evidence.data(), nEvidence); // extra steps recur: a finer grid
        else
        {
            // It still explains them; only a coarser grid on which every kept answer lies
            // replaces it (a row learned too finely, or one that now plays longer steps).
            int64_t common = 0;
            for (int i = 1; i < count; ++i)
                common = std::gcd (common, all[(size_t) i] - all[0]);
            if (count >= agreeing && common > learned.period)
                wanted = { common, all[0] % common };
        }
    }

    // A grid holds for an answer only if that answer is on it: five answers of a sparse
    // row, four on a grid of five steps and the newest off it, confirm nothing.
    const bool explainsNewest = wanted.period > 0 && (tick - wanted.anchor) % wanted.period == 0;
    if (explainsNewest && wanted == candidate)
        ++candidateHeld;
    else
    {
        candidate = wanted;
        candidateHeld = explainsNewest ? 1 : 0;
    }

    if (candidateHeld >= 2 && candidate != learned)
    {
        learned = candidate;
        misses = 0;
        judgeStraysAgain();
    }

    r.gridChanged = learned != before;
    r.replaced = r.gridChanged && before.period > 0 && learned.period > 0;
    r.onGrid = onLearnedGrid (tick);
    return r;
}
} // namespace kiv
