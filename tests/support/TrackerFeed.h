#pragma once

#include "device/Tracker.h"

#include <cstdint>
#include <mutex>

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

/** What the MIDI input thread does first with its next message: carries out the
    forgetting the sync engine asked for. Display tests that write what the device
    "played" straight into the tracker call it first, as the input thread would. */
inline void inputThreadCatchesUp (Tracker& tracker)
{
    const std::lock_guard<std::mutex> lock (tracker.configLock);
    tracker.applyForgets();
}
} // namespace kiv::test
