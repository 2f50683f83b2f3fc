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
        c.mode[i] = r.mode->getIndex(); // "Keep KIV setting" stays 0: the listening learns the direction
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

void SyncEngine::watchEvidence()
{
    const EvidenceBasis now { clock.source.load(), link.outputOpen(), link.inputOpen(), remote.settingsIgnored() };
    if (now != evidence)
        tracker.rows.endEvidence (now.ignored);
    evidence = now;
}

std::array<GapRow, 3> SyncEngine::gapRows() const { return gapRowsOf (currentTrackerConfig()); }

SyncEngine::LearnedPeriods SyncEngine::learnedPeriods() const
{
    LearnedPeriods learned;
    tracker.rows.read ([&] (const TrackerConfig& settings) {
        learned.chain = settings.chain;
        for (size_t s = 0; s < 4; ++s)
            learned.periods[s] = tracker.learnedPeriod ((int) s);
    });
    return learned;
}

double SyncEngine::expectedGapMs() const
{
    const auto learned = learnedPeriods();
    return kiv::expectedGapMs (gapRows(), params.chain->getIndex(), learned.periods, learned.chain, host.bpm.load());
}
} // namespace kiv
