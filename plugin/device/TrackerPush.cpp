// The processor's side of the playhead tracker: handing it the row settings, and the
// longest silence the cable check may expect from the device while the host plays.

#include "core/PluginProcessor.h"

#include <algorithm>

// Copies the row and chain parameters into a TrackerConfig, hands it to the tracker only when it
// differs from the last one handed over, and works out the silence bound. The push compares and
// stores under the tracker's configLock, so each row is checked against the settings the tracker
// still holds. The bound reads windows, modes and steps from the parameters, but the step length
// in ticks from the tracker.
kiv::TrackerConfig KIVRemoteProcessor::currentTrackerConfig() const
{
    kiv::TrackerConfig c;
    for (int i = 0; i < 3; ++i)
    {
        const auto& r = rows[i];
        c.first[i] = r.first->get();
        c.last[i] = r.last->get();
        const int mode = r.mode->getIndex();
        c.mode[i] = mode == 0 ? 1 : mode;
        c.chan[i] = r.chan->get();
        c.event[i] = r.event->getIndex();
    }
    c.chain = chain->getIndex();
    return c;
}

void KIVRemoteProcessor::pushTrackerConfig()
{
    const auto c = currentTrackerConfig();
    trackerDirty = false;

    // havePushed lets the first push through whatever lastPushedConfig holds.
    if (havePushed && c == lastPushedConfig)
        return;

    {
        const std::lock_guard<std::mutex> lock (tracker.configLock);
        for (int r = 1; r <= 3; ++r)
        {
            const int i = r - 1;
            // The chain counts for each row, so changing it resets all three, while a new window
            // on row 2 resets row 2 alone. The old config is needed here, hence the store after
            // the loop.
            const bool rowChanged = c.chan[i] != tracker.config.chan[i] || c.event[i] != tracker.config.event[i]
                                    || c.first[i] != tracker.config.first[i] || c.last[i] != tracker.config.last[i]
                                    || c.mode[i] != tracker.config.mode[i] || c.chain != tracker.config.chain;
            if (rowChanged)
                tracker.resetRow (r);
        }
        tracker.config = c;
    }

    lastPushedConfig = c;
    havePushed = true;
}

double KIVRemoteProcessor::expectedGapMs() const
{
    // MIDI clock has 24 pulses a quarter note: 120 BPM gives about 20.8 ms. The 20 BPM floor keeps
    // a zero tempo out of the division.
    const double pulseMs = 60000.0 / (std::max (hostBpm.load(), 20.0) * 24.0);
    double best = -1.0;

    auto sounds = [this] (int row, int step) {
        const auto& r = rows[row - 1];
        const int event = r.event->getIndex();
        return r.on->get() && r.steps[step - 1]->get() && event != 15 && event != 16;
    };

    auto gapRule = [this, &best, pulseMs] (const bool* bits, int n, int row, int factor) {
        const int maxGap = kiv::maxCyclicGap (bits, n);
        if (maxGap <= 0)
            return;

        int64_t ticks = 0;
        {
            const std::lock_guard<std::mutex> lock (tracker.configLock);
            // The slot follows the chain the tracker holds, which the parameter may already have
            // left behind.
            const int slot = kiv::inChain (tracker.config.chain, row) ? 3 : row - 1;
            ticks = tracker.period[slot].load();
        }
        if (ticks <= 0)
            ticks = 24;

        // A 24-tick step at 120 BPM lasts 500 ms, so a gap of 4 with factor 1 gives 2000 ms. The
        // smallest result wins; -1 means no row gave one.
        const double gap = factor * static_cast<double> (ticks) * maxGap * pulseMs;
        if (best < 0.0 || gap < best)
            best = gap;
    };

    const int c = chain->getIndex();
    const auto& list = kiv::chainRows (c);
    if (! list.empty())
    {
        // Room for three rows of 16 steps, joined in chain order so that a gap may span two rows.
        bool bits[48] {};
        int n = 0;
        for (int k : list)
        {
            const auto& r = rows[k - 1];
            const int lo = std::min (r.first->get(), r.last->get());
            const int hi = std::max (r.first->get(), r.last->get());
            for (int s = lo; s <= hi; ++s)
                bits[n++] = sounds (k, s);
        }
        gapRule (bits, n, list.front(), 1);
    }

    for (int row = 1; row <= 3; ++row)
    {
        if (kiv::inChain (c, row))
            continue;

        const auto& r = rows[row - 1];
        const int mode = r.mode->getIndex();
        if (mode == 6 || mode >= 9)
            continue;

        const int lo = std::min (r.first->get(), r.last->get());
        const int hi = std::max (r.first->get(), r.last->get());
        bool bits[16] {};

        if (mode == 8)
        {
            bits[0] = sounds (row, lo);
            gapRule (bits, 1, row, 1);
            continue;
        }

        int n = 0;
        for (int s = lo; s <= hi; ++s)
            bits[n++] = sounds (row, s);
        const int factor = (mode == 3 || mode == 5) ? 2 : (mode == 4 ? 3 : 1);
        gapRule (bits, n, row, factor);
    }

    return best;
}
