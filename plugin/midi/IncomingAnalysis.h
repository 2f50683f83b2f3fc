#pragma once

#include "device/Tracker.h"

#include <cstdint>

namespace kiv
{
/** True when a message shows that the device is there: it has bytes and is not
    Active Sensing (0xFE), which MIDI interfaces may produce on their own. */
bool isSignOfLife (const uint8_t* data, int size) noexcept;

/** Reads one message the device played back, which arrived at nowMs (ms of the
    high-resolution counter):

    - the signature of each channel's last note, controller, pitch bend or program change
      (channelKind);
    - whether the device follows our clock (followVerdict), from the phase of its messages
      against the clock ticks in the tracker's ring;
    - for the row the message belongs to: the step length (period, anchor), the step it
      was played on and the knob value it carries.

    Runs on the MIDI input thread, one message at a time. Reads the ring without a lock,
    takes configLock for the row attribution, allocates nothing. Anything that cannot be
    placed (short or system messages, unknown channels, ambiguous rows) is ignored. */
void analyseIncoming (Tracker& tracker, const uint8_t* data, int size, double nowMs);
} // namespace kiv
