#include "device/Tracker.h"
#include "device/DeviceFacts.h"

#include "device/Chain.h"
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

int stepOffset (int direction, int64_t n, int len)
{
    len = std::max (len, 1);
    n = std::max<int64_t> (n, 0);
    const int64_t span = len - 1;

    switch (direction)
    {
        case Backward: return static_cast<int> (span - n % len);

        case Bounce: // both end steps play twice, so a round trip is 2·len steps
        {
            const int64_t m = n % (2 * len);
            return static_cast<int> (m < len ? m : 2 * len - 1 - m);
        }

        case BounceNoRepeat: // a round trip is 2·len - 2 steps
        {
            const int64_t w = len == 1 ? 1 : 2 * len - 2;
            const int64_t m = n % w;
            return static_cast<int> (m < len ? m : w - m);
        }

        case PlayOnce: // stays on the last step until the next Start
            return static_cast<int> (std::min (n, span));

        case HoldStep: return 0;

        default: // Forward, and Chain on a row that no longer is in a chain
            return static_cast<int> (n % len);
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

    // Under the settings lock: the grid the input thread publishes under it belongs to
    // these settings.
    return rows.read ([&] (const TrackerConfig& config) -> int {
        // A row that steers row 1 sends nothing to follow; random and note-driven rows
        // can't be predicted from the clock.
        if (! config.rowFollowable (a))
            return 0;

        const int slot = config.slotOf (a);
        if (rows.forgetting (slot))
            return 0;
        const int64_t p = heard.period (slot);
        const int64_t q = heard.anchor (slot);

        if (p < 1)
            return heard.lastStep (a);

        // Steps played since the anchor, moved to where the device's walk stands.
        const auto walk = WalkShape::of (config, slot);
        int64_t n = (tick < q ? 0 : (tick - q) / p) + heard.shift (slot);
        if (walk.cycle() == 0)
            n = std::clamp<int64_t> (n, 0, walk.len[0] - 1); // Play once rests on its last step

        int row = -1, step = 0;
        if (! walk.place (n, row, step))
            return 0;
        return row == a ? step : 0; // in a chain another row may be playing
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
