// The processor's side of the playhead tracker: handing it the row settings, and the
// longest silence the cable check may expect from the device while the host plays.

#include "core/SyncEngine.h"

#include "device/GapRule.h"

namespace kiv
{
TrackerConfig SyncEngine::currentTrackerConfig() const
{
    TrackerConfig c;
    for (int i = 0; i < 3; ++i)
    {
        const auto& r = params.rows[i];
        c.first[i] = r.first->get();
        c.last[i] = r.last->get();
        c.mode[i] = trackedDirection (r.mode->getIndex());
        c.chan[i] = r.chan->get();
        c.event[i] = r.event->getIndex();
        c.on[i] = r.on->get();
        c.steps[i] = 0;
        for (int k = 0; k < 16; ++k)
            if (r.steps[(size_t) k]->get())
                c.steps[i] = (uint16_t) (c.steps[i] | 1u << k);
    }
    c.chain = params.chain->getIndex();
    return c;
}

void SyncEngine::pushTrackerConfig()
{
    const auto c = currentTrackerConfig();
    trackerDirty = false;

    if (havePushed && c == lastPushed)
        return;

    // The edits that made these settings are queued already and leave after the newest
    // pulse that went out now: the input thread places the change of walk after it.
    ClockStamp newest;
    const int32_t run = tracker.ring.run();
    const bool ticking = tracker.ring.newestStamp (newest) && newest.runId == run;
    tracker.rows.push (c, run, ticking ? newest.tick : -1);

    lastPushed = c;
    havePushed = true;
}

double SyncEngine::expectedGapMs() const
{
    std::array<GapRow, 3> rows;
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& r = params.rows[i];
        auto& g = rows[i];
        g.on = r.on->get();
        for (size_t k = 0; k < 16; ++k)
            g.steps[k] = r.steps[k]->get();
        g.mode = r.mode->getIndex();
        g.event = r.event->getIndex();
        g.first = r.first->get();
        g.last = r.last->get();
    }

    std::array<int64_t, 4> periods {};
    int learnedUnder = 0;
    tracker.rows.read ([&] (const TrackerConfig& settings) {
        learnedUnder = settings.chain;
        for (size_t s = 0; s < 4; ++s)
            periods[s] = tracker.learnedPeriod ((int) s);
    });

    return kiv::expectedGapMs (rows, params.chain->getIndex(), periods, learnedUnder, host.bpm.load());
}
} // namespace kiv
