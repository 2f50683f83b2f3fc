#include "device/Tracker.h"
#include "device/DeviceFacts.h"

#include "device/Chain.h"

#include <algorithm>
#include <cstdlib>

namespace kiv
{
bool TrackerConfig::operator== (const TrackerConfig& other) const
{
    for (int r = 0; r < 3; ++r)
        if (first[r] != other.first[r] || last[r] != other.last[r] || mode[r] != other.mode[r]
            || chan[r] != other.chan[r] || event[r] != other.event[r])
            return false;

    return chain == other.chain;
}

Tracker::Tracker()
{
    // Before C++20 a default-constructed atomic holds no value, so every one is set here.
    for (int s = 0; s < 4; ++s)
    {
        period[s].store (0);
        anchor[s].store (0);
    }

    for (int r = 0; r < 3; ++r)
    {
        for (int k = 0; k < 16; ++k)
        {
            stepValue[r][k].store (-1.0f);
            stepData1[r][k].store (0);
            stepData2[r][k].store (0);
        }

        lastKind[r].store (0);
        lastStep[r].store (0);
        valueSeen[r].store (false);
        generation[r].store (0);
        forgetAsked[r].store (0);
        forgetDone[r].store (0);
    }

    for (auto& kind : channelKind)
        kind.store (0);
}

void Tracker::resetRow (int r)
{
    if (r < 1 || r > 3)
        return;

    const int s = r - 1;

    for (auto& value : stepValue[s])
        value.store (-1.0f);

    lastStep[s].store (0);
    generation[s].fetch_add (1);
    valueSeen[s].store (false);

    keepKind[s] = 0;
    learn[s].reset();
    learn[3].reset();

    // The chain's step length is learned from all its rows together, so forgetting
    // any one row forgets the chain as well.
    period[s].store (0);
    anchor[s].store (0);
    period[3].store (0);
    anchor[3].store (0);
}

void Tracker::requestForget (int r)
{
    if (r >= 1 && r <= 3)
        forgetAsked[r - 1].fetch_add (1);
}

void Tracker::applyForgets()
{
    for (int r = 1; r <= 3; ++r)
    {
        const int asked = forgetAsked[r - 1].load();
        if (forgetDone[r - 1].load() == asked)
            continue;
        resetRow (r);
        forgetDone[r - 1].store (asked);
    }
}

bool Tracker::forgetting (int slot) const noexcept
{
    auto waiting = [this] (int i) { return forgetAsked[i].load() != forgetDone[i].load(); };
    if (slot >= 0 && slot < 3)
        return waiting (slot);
    return slot == 3 && (waiting (0) || waiting (1) || waiting (2));
}

int Tracker::displayGeneration (int row) const noexcept
{
    if (row < 0 || row > 2)
        return 0;
    // Each counter only grows and has one writer, so the sum changes whenever any does.
    return generation[row].load() + ring.changes() + hostChanges.load() + forgetAsked[row].load();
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

void Tracker::bumpGenerations()
{
    for (auto& g : generation)
        g.fetch_add (1);
}

int stepOffset (int mode, int64_t n, int len)
{
    len = std::max (len, 1);
    n = std::max<int64_t> (n, 0);
    const int64_t span = len - 1;

    switch (mode)
    {
        case 2: // Backward
            return static_cast<int> (span - n % len);

        case 3: // Bounce: both end steps play twice, so a round trip is 2·len steps
        {
            const int64_t m = n % (2 * len);
            return static_cast<int> (m < len ? m : 2 * len - 1 - m);
        }

        case 5: // Bounce without repeating the ends: a round trip is 2·len - 2 steps
        {
            const int64_t w = len == 1 ? 1 : 2 * len - 2;
            const int64_t m = n % w;
            return static_cast<int> (m < len ? m : w - m);
        }

        case 6: // Play once: stays on the last step until the next Start
            return static_cast<int> (std::min (n, span));

        case 8: // Hold one step
            return 0;

        default: // Forward, and Chain on a row that no longer is in a chain
            return static_cast<int> (n % len);
    }
}

int Tracker::playheadStep (int a)
{
    if (a < 0 || a > 2 || ! clockRunning())
        return 0;

    ClockStamp stamp;

    // A stamp from an earlier run means the clock restarted and nothing of the new run
    // has gone out yet.
    if (! ring.newestStamp (stamp) || stamp.runId != ring.run())
        return 0;

    const int64_t tick = std::max<int64_t> (stamp.tick, 0);

    std::lock_guard<std::mutex> lock (configLock);

    // Events 15 and 16 steer row 1 rather than sound, so the row sends nothing to follow.
    if (config.chan[a] < 1 || soundSteersRowOne (config.event[a]))
        return 0;

    const auto& list = chainRows (config.chain);
    const bool chained = std::find (list.begin(), list.end(), a + 1) != list.end();

    if (! chained && ! playheadFollowsClock (config.mode[a]))
        return 0; // random and note-driven rows can't be predicted from the clock

    const int slot = chained ? 3 : a;
    if (forgetting (slot))
        return 0;
    const int64_t p = period[slot].load();
    const int64_t q = anchor[slot].load();

    if (p < 1)
        return lastStep[a].load();

    int64_t n = tick < q ? 0 : (tick - q) / p;

    auto windowLength = [this] (int s) { return std::abs (config.first[s] - config.last[s]) + 1; };
    auto windowStart = [this] (int s) { return std::min (config.first[s], config.last[s]); };

    if (chained)
    {
        int64_t total = 0;

        for (int row : list)
            total += windowLength (row - 1);

        n %= total;

        for (int row : list)
        {
            const int len = windowLength (row - 1);

            if (n < len)
                return row == a + 1 ? windowStart (row - 1) + static_cast<int> (n) : 0;

            n -= len;
        }

        return 0;
    }

    return windowStart (a) + stepOffset (config.mode[a], n, windowLength (a));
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
