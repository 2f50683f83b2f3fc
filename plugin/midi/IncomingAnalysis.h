#pragma once

#include "device/FollowJudge.h"
#include "device/Tracker.h"

#include "device/listening/Listening.h"

#include <cstdint>

namespace kiv
{
/** True when a message shows that the device is there: it has bytes and is not
    Active Sensing (0xFE), which MIDI interfaces may produce on their own. */
bool isSignOfLife (const uint8_t* data, int size) noexcept;

/** Reads the messages the device plays back and publishes what they say in the
    tracker's `heard`:

    - the signature of each channel's last note, controller, pitch bend or program change;
    - whether the device follows our clock, from the phase of its messages against the
      clock ticks in the tracker's ring (its own FollowJudge);
    - which slot a message belongs to (the row whose channel and sound it fits, or the
      chain), for the listening to weigh: the step lengths, the playheads and the knob
      values follow from it (its own listening::Listening).

    Owner: MidiLink. Thread: the MIDI input thread, one message at a time (tests and the
    fuzz target stand in for it). Reads the ring without a lock; takes the row settings
    (and carries out the forgetting they ask for) under their lock; allocates nothing.
    Anything that cannot be placed (short or system messages, unknown channels,
    ambiguous rows) is ignored. */
class IncomingAnalysis
{
public:
    explicit IncomingAnalysis (Tracker& trackerToFeed) noexcept : tracker (trackerToFeed) {}

    IncomingAnalysis (const IncomingAnalysis&) = delete;
    IncomingAnalysis& operator= (const IncomingAnalysis&) = delete;

    /** Reads one message, which arrived at nowMs (ms of the high-resolution counter). */
    void analyse (const uint8_t* data, int size, double nowMs);

    /** Carries out the forgetting the message thread asked for, and takes the settings,
        as the next message would first. */
    void catchUp();

    /** For tests to look at, on the input thread's side. */
    const FollowJudge& follow() const noexcept { return judge; }
    /** What the listening holds, under the row settings' lock (rows.read). */
    const listening::Listening& listening() const noexcept { return model; }

private:
    Tracker& tracker;
    FollowJudge judge;
    listening::Listening model { tracker.heard };
};
} // namespace kiv
