/*
 * Turns the settings of a row or chain into a walk and works out from a step index which row and
 * step plays there. stepOffset, cycle and place do this by arithmetic, while nextOf and headingAt
 * describe the same walks one move at a time. After an edit, walkOnShift joins the two: it moves
 * the playhead under the new shape, then looks for the shift at which place gives the same steps.
 * Both descriptions must therefore agree for each direction, and a change to one needs its match
 * in the other.
 */
#include "device/WalkShape.h"

#include "device/Chain.h"
#include "device/DeviceFacts.h"
#include "device/StepWindow.h"

#include <algorithm>
#include <cstdlib>

namespace kiv
{
WalkShape WalkShape::of (const TrackerConfig& c, int slot)
{
    WalkShape w;
    const auto& list = chainRows (c.chain);
    auto addRow = [&] (int r) {
        const auto window = stepWindow (c.first[r], c.last[r]);
        w.rows[w.count] = r;
        w.lo[w.count] = window.lo;
        w.len[w.count] = window.length();
        ++w.count;
    };

    // Filled for all three rows whatever the slot, since a chain's mutes are looked up per member.
    // A row that is off or doesn't send gets no bits, so none of its steps sounds.
    for (int r = 0; r < 3; ++r)
        w.sounding[r] = c.on[r] && c.rowSends (r) ? c.steps[r] : 0;

    if (slot == chainSlot)
    {
        if (list.empty())
            return w;
        w.chain = true;
        // The chain's list counts rows from 1, the arrays here from 0.
        for (int row : list)
            addRow (row - 1);
        w.followable = true;
        return w;
    }

    // A chained row is walked by the chain's slot, so its own slot gets no row.
    if (slot < 0 || slot > 2 || inChain (c.chain, slot + 1))
        return w;
    addRow (slot);
    w.direction = c.mode[slot];
    w.followable = c.rowFollowable (slot);
    return w;
}

WalkShape WalkShape::withDirection (int newDirection) const
{
    WalkShape w = *this;
    w.direction = newDirection;
    // Followability can only be lost here: a shape without it doesn't gain it from a new
    // direction.
    w.followable = followable && playheadFollowsClock (newDirection);
    return w;
}

int stepOffset (int direction, int64_t n, int len)
{
    // A length of 0 would make the remainders below divide by zero.
    len = std::max (len, 1);
    n = std::max<int64_t> (n, 0);
    const int64_t span = len - 1;

    switch (direction)
    {
        case Backward: return static_cast<int> (span - n % len);

        case Bounce: // both end steps play twice, so a round trip is 2·len steps
        {
            // Four steps give 0 1 2 3 3 2 1 0: m = 5 becomes 8 - 1 - 5 = 2.
            const int64_t m = n % (2 * len);
            return static_cast<int> (m < len ? m : 2 * len - 1 - m);
        }

        case BounceNoRepeat: // a round trip is 2·len - 2 steps
        {
            // A single step would give a round trip of 0, hence the 1. Four steps give 0 1 2 3 2
            // 1: m = 4 becomes 6 - 4 = 2.
            const int64_t w = len == 1 ? 1 : 2 * len - 2;
            const int64_t m = n % w;
            return static_cast<int> (m < len ? m : w - m);
        }

        case PlayOnce: // the caller ends the walk after its last step
            return static_cast<int> (std::min (n, span));

        case HoldStep: return 0;

        default: // Forward, Chain on a row that no longer is in a chain, a kept direction
            return static_cast<int> (n % len);
    }
}

// 0 means the walk never comes round, or has no row, so check for it before taking a remainder.
int64_t WalkShape::cycle() const
{
    if (count == 0)
        return 0;
    if (chain)
    {
        int64_t total = 0;
        for (int i = 0; i < count; ++i)
            total += len[i];
        return total;
    }
    const int64_t n = len[0];
    switch (direction)
    {
        case Bounce: return 2 * n;
        case BounceNoRepeat: return n == 1 ? 1 : 2 * n - 2;
        case PlayOnce: return 0;
        case HoldStep: return 1;
        default: return n;
    }
}

bool WalkShape::place (int64_t index, int& row, int& step) const
{
    if (count == 0 || index < 0)
        return false;

    if (chain)
    {
        // With members of 4 and 8 steps, index 17 leaves 5, which passes the first member and
        // lands on the second step of the other.
        int64_t j = index % cycle();
        for (int i = 0; i < count; ++i)
        {
            if (j < len[i])
            {
                row = rows[i];
                step = lo[i] + (int) j;
                return true;
            }
            j -= len[i];
        }
        return false;
    }

    if (direction == PlayOnce && index >= len[0])
        return false; // the walk has ended: nothing plays until the next Start
    row = rows[0];
    step = lo[0] + stepOffset (direction, index, len[0]);
    return true;
}

bool WalkShape::sounds (const uint16_t (&steps)[3], int row, int step)
{
    return row >= 0 && row < 3 && step >= 1 && step <= 16 && (steps[row] >> (step - 1) & 1) != 0;
}

// Mutes aren't compared: they change what is heard, not where the playhead goes. Direction is
// skipped for chains because place doesn't read it there.
bool WalkShape::sameWalk (const WalkShape& o) const
{
    if (followable != o.followable || chain != o.chain || count != o.count || (! chain && direction != o.direction))
        return false;
    for (int i = 0; i < count; ++i)
        if (rows[i] != o.rows[i] || lo[i] != o.lo[i] || len[i] != o.len[i])
            return false;
    return true;
}

int64_t WalkShape::normalised (int64_t shift) const
{
    // A remainder keeps the sign of the shift, so c is added before the second one: -3 in a cycle
    // of 8 becomes 5.
    const int64_t c = cycle();
    return c > 0 ? ((shift % c) + c) % c : shift;
}

namespace
{
/** A playhead that moves one step at a time: where it stands and which way it goes. */
struct Playhead
{
    int row = -1;
    int step = 0;
    // 1 is up, -1 is down. Only the two bounces read it to choose their next step.
    int heading = 1;
    bool ended = false;
};

/** Where a playhead goes next under `shape`. */
Playhead nextOf (const WalkShape& shape, Playhead p)
{
    if (shape.chain)
    {
        int member = -1;
        for (int i = 0; i < shape.count; ++i)
            if (shape.rows[i] == p.row)
                member = i;
        // A playhead on a row outside the chain enters at the first member's lowest step.
        if (member < 0)
            return { shape.rows[0], shape.lo[0], 1, false };
        const int lo = shape.lo[member], hi = lo + shape.len[member] - 1;
        // Also true for a step left above a shortened window: on step 6 of a window now 1..4, the
        // next member follows.
        if (p.step >= hi)
        {
            const int next = (member + 1) % shape.count;
            return { shape.rows[next], shape.lo[next], 1, false };
        }
        return { p.row, std::max (p.step + 1, lo), 1, false };
    }

    const int lo = shape.lo[0], hi = lo + shape.len[0] - 1;
    // Worked out before p.row is overwritten. An edit can leave the playhead on a step the new
    // window lacks, and each direction has its own way back in.
    const bool otherRow = p.row != shape.rows[0];
    const bool outside = otherRow || p.step < lo || p.step > hi;
    p.row = shape.rows[0];

    switch (shape.direction)
    {
        case Backward:
            p.step = outside || p.step == lo ? hi : p.step - 1;
            p.heading = -1;
            break;
        case Bounce:
            // The turn uses up a move: heading up on step 4 of 1..4, only the heading flips, so 4
            // plays twice and then 3.
            if (outside)
                p = { p.row, lo, 1, false };
            else if (p.step + p.heading > hi)
                p.heading = -1; // the end step plays again
            else if (p.step + p.heading < lo)
                p.heading = 1;
            else
                p.step += p.heading;
            break;
        case BounceNoRepeat:
            if (outside)
            {
                p = { p.row, lo, 1, false };
                break;
            }
            // Here the turn and the move happen together, so 4 of 1..4 goes straight to 3. With a
            // single step the clamp holds the playhead in place.
            if (p.step + p.heading > hi)
                p.heading = -1;
            else if (p.step + p.heading < lo)
                p.heading = 1;
            p.step = std::clamp (p.step + p.heading, lo, hi);
            break;
        case PlayOnce:
            // Below the window the walk starts afresh; at its top or above it the walk is over.
            // Once ended, only a change of row revives it.
            if (otherRow || (! p.ended && p.step < lo))
                p = { shape.rows[0], lo, 1, false };
            else if (p.ended || p.step >= hi)
                p.ended = true; // silent until the next Start
            else
                ++p.step;
            break;
        case HoldStep: p.step = lo; break;
        default:
            p.step = outside || p.step == hi ? lo : p.step + 1;
            p.heading = 1;
            break;
    }
    return p;
}

/** Which way a walk of `shape` goes at step index i. */
int headingAt (const WalkShape& shape, int64_t i)
{
    if (shape.chain)
        return 1;
    const int64_t n = shape.len[0];
    switch (shape.direction)
    {
        case Backward: return -1;
        // With 4 steps, indices 0 to 3 head up and 4 to 7 down, so the repeated end step has
        // already turned, just as nextOf leaves it.
        case Bounce: return i % (2 * n) < n ? 1 : -1;
        case BounceNoRepeat:
        {
            // On the lower end after coming down it still heads down: it turns only
            // with its next step. Only the run's first step begins heading up.
            const int64_t m = n == 1 ? 0 : i % (2 * n - 2);
            return n == 1 || (m == 0 && i == 0) || (m > 0 && m < n) ? 1 : -1;
        }
        default: return 1;
    }
}

bool plays (const WalkShape& shape, int64_t index, const Playhead& p)
{
    int row = -1, step = 0;
    if (! shape.place (index, row, step))
        return p.ended;
    return ! p.ended && row == p.row && step == p.step;
}
} // namespace

int64_t walkOnShift (const WalkShape& before, int64_t beforeShift, const WalkShape& after, int64_t first)
{
    Playhead p;
    // first - 1 is the last index under the old walk. If nothing played there, there is no place
    // to go on from.
    if (before.count == 0 || ! before.place (first - 1 + beforeShift, p.row, p.step))
        return 0;
    p.heading = headingAt (before, first - 1 + beforeShift);

    // Two moves are taken because a bounce passes the same step in both directions; the second
    // move tells them apart.
    const Playhead next = nextOf (after, p);
    const Playhead then = nextOf (after, next);

    // Play once never comes round again: its index is where the playhead stands in it.
    if (after.cycle() == 0)
        return next.ended ? after.len[0] - first : next.step - after.lo[0] - first;

    int64_t fallback = -1;
    // Going forward through 1..8 with first = 6 and no shift, the playhead stands on 6. Turned
    // backward, it plays 5 and then 4, which are indices 11 and 12 of the backward walk, so s = 5.
    for (int64_t s = 0; s < after.cycle(); ++s)
    {
        if (! plays (after, first + s, next))
            continue;
        if (plays (after, first + s + 1, then))
            return s;
        // Matches the next step but not the one after: used only if no shift matches both.
        if (fallback < 0)
            fallback = s;
    }
    return std::max<int64_t> (fallback, 0);
}

// Puts the walk's opening step on index first: with first = 10 and a cycle of 8 the shift is 6,
// and index 16 starts a new round.
int64_t restartShift (const WalkShape& shape, int64_t first) { return shape.normalised (-first); }

int64_t shiftAfterEdit (WalkModel way, const WalkShape& before, int64_t beforeShift, const WalkShape& after,
                        int64_t first, bool restarts)
{
    // Outside WalksOn the index keeps counting from the Start, so an edit leaves the shift as it
    // was.
    if (way != WalkModel::WalksOn)
        return restarts ? 0 : beforeShift;
    return restarts ? restartShift (after, first) : walkOnShift (before, beforeShift, after, first);
}
} // namespace kiv
