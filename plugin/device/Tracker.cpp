#include "device/Tracker.h"
#include "device/DeviceFacts.h"

#include "device/Chain.h"
#include "device/StepWindow.h"
#include "device/WalkShape.h"

#include <algorithm>
#include <cstdlib>

namespace kiv
{
int Tracker::displayGeneration (int row) const noexcept
{
    if (row < 0 || row > 2)
        return 0;
    // Each counter only grows and has one writer, so the sum changes whenever any does.
    return heard.generation (row) + ring.changes() + hostChanges.load() + rows.forgetRequests (row);
}

RowHeard Tracker::heardRow (int row) const noexcept
{
    const bool forgotten = rows.forgetting (row);
    auto out = heard.row (row);
    if (forgotten)
    {
        out.value.fill (-1.0f);
        out.valueSeen = false;
    }
    return out;
}

void Tracker::noteHostAudio (bool stoppedNow) noexcept
{
    if (stoppedNow && ring.running() && ! hostGone.load())
    {
        goneRun = ring.run();
        hostGone = true;
        hostChanges.fetch_add (1);
    }
    else if (hostGone.load() && ring.run() != goneRun)
    {
        hostGone = false;
        hostChanges.fetch_add (1);
    }
}

int Tracker::playheadStep (int a) const
{
    if (a < 0 || a > 2 || ! clockRunning())
        return 0;

    ClockStamp stamp;

    // A stamp from an earlier run means the clock restarted and nothing of the new run
    // has gone out yet.
    if (! ring.newestStamp (stamp) || stamp.runId != ring.run())
        return 0;

    const int64_t tick = std::max<int64_t> (stamp.tick, 0);

    // Under the settings lock: what the input thread publishes under it belongs to the
    // settings it last took (`served`).
    return rows.readWithServed ([&] (const TrackerConfig& config, const TrackerConfig& served,
                                     const RowSettings::Pushed& pushed) -> int {
        // A row that steers row 1 sends nothing to follow; random and note-driven rows
        // can't be predicted from the clock.
        if (! config.rowFollowable (a))
            return 0;

        const int slot = config.slotOf (a);
        if (rows.forgetting (slot))
            return 0;
        // Before the step length is known, the step last heard, if the row still has it.
        const auto p = heard.placement (slot);
        if (p.period < 1)
        {
            const int last = heard.lastStep (a);
            return stepWindow (config.first[a], config.last[a]).contains (last) ? last : 0;
        }

        const int64_t step = tick < p.anchor ? 0 : (tick - p.anchor) / p.period;
        int row = -1, at = 0;
        if (step < p.changeAt)
        {
            // The steps just before the latest edit took effect, under the walk before it.
            const auto k = (size_t) (p.changeAt - 1 - step);
            if (k > 1)
                return 0;
            return p.beforeRow[k] == a ? p.beforeStep[k] : 0;
        }

        auto walk = WalkShape::of (served.slotOf (a) == slot ? served : config, slot);
        if (walk.direction == KeepDirection)
            walk = walk.withDirection (p.direction);
        int64_t index = step + p.shift;

        // Settings the input thread has not taken yet reach the device at the first step
        // boundary after they were pushed: until then it plays the walk it had.
        // Left to the KIV, a direction is the one it plays already.
        auto edited = WalkShape::of (config, slot);
        if (edited.direction == KeepDirection)
            edited = edited.withDirection (walk.direction);
        if (pushed.run == ring.run() && served.slotOf (a) == slot && ! edited.sameWalk (walk))
        {
            const int64_t first = pushed.afterTick < p.anchor ? 0 : (pushed.afterTick - p.anchor) / p.period + 1;
            if (step >= std::max (first, p.changeAt))
            {
                index = step + shiftAfterEdit (heard.walkModel(), walk, p.shift, edited, first, false);
                walk = edited;
            }
        }

        if (! walk.place (index, row, at))
            return 0; // before its first step, or a walk that played once has ended
        return row == a ? at : 0; // in a chain another row may be playing
    });
}

int maxCyclicGap (const bool* bits, int n)
{
    if (bits == nullptr || n <= 0)
        return 0;

    const auto firstSet = std::find (bits, bits + n, true);

    if (firstSet == bits + n)
        return 0;

    // Walk once round from just after the first hit back to it, measuring each gap.
    const int start = static_cast<int> (firstSet - bits);
    int since = 0;
    int maxGap = 0;

    for (int i = 1; i <= n; ++i)
    {
        ++since;

        if (bits[(start + i) % n])
        {
            maxGap = std::max (maxGap, since);
            since = 0;
        }
    }

    return maxGap;
}
} // namespace kiv
