#pragma once

#include "device/Tracker.h"

#include <atomic>
#include <cstdint>

namespace kiv
{
/** The tests' way to write what the device "played" straight into a tracker, as the
    MIDI input thread would have published it (HeardRows names it a friend). Indices
    are 0-based, as in the arrays. */
struct HeardProbe
{
    static std::atomic<float>& stepValue (HeardRows& h, int row, int k) { return h.stepValue[row][k]; }
    static std::atomic<int>& stepData1 (HeardRows& h, int row, int k) { return h.stepData1[row][k]; }
    static std::atomic<int>& stepData2 (HeardRows& h, int row, int k) { return h.stepData2[row][k]; }
    static std::atomic<int>& lastKind (HeardRows& h, int row) { return h.lastKind[row]; }
    static std::atomic<int>& lastStep (HeardRows& h, int row) { return h.lastSteps[row]; }
    static std::atomic<bool>& valueSeen (HeardRows& h, int row) { return h.valueSeen[row]; }
    static std::atomic<int>& generation (HeardRows& h, int row) { return h.generations[row]; }
    static std::atomic<int>& channelKind (HeardRows& h, int channel) { return h.channelKinds[channel]; }
    static std::atomic<int64_t>& period (HeardRows& h, int slot) { return h.periods[slot]; }
    static std::atomic<int64_t>& anchor (HeardRows& h, int slot) { return h.anchors[slot]; }
    static std::atomic<int>& verdict (HeardRows& h) { return h.followVerdict; }
};
} // namespace kiv

namespace kiv::test
{
/** The clock is running in run `run` and the newest pulse sent is `tick`, booked the way
    the clock thread books them: a Start for each run still to come, then the pulse. */
inline void clockAt (ClockRing& ring, int64_t tick, int32_t run = 3, double timeMs = 1000.0)
{
    while (ring.run() < run)
        ring.bookStart (timeMs);
    ring.book ({ timeMs, tick, run });
}

inline void clockAt (Tracker& tracker, int64_t tick, int32_t run = 3) { clockAt (tracker.ring, tick, run); }
} // namespace kiv::test
