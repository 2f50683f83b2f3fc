#pragma once

#include "device/ClockRing.h"
#include "device/HeardRows.h"
#include "device/RowSettings.h"

#include <atomic>
#include <cstdint>

namespace kiv
{
/** Where the clock thread, the MIDI input thread and the message thread meet: three
    parts, each with one writer, and what can only be told from them together. Slots
    0..2 are rows 1..3, slot 3 is the chain.

    - `ring`: the clock bytes that went out; written by the clock thread (ClockRing).
    - `rows`: the row settings and the forgetting they ask for; pushed by the message
      thread (the sync engine), taken by the MIDI input thread under their own lock,
      which the real-time threads never take (RowSettings).
    - `heard`: what the input analysis learned from the device; written by the MIDI
      input thread, read by anyone without a lock (HeardRows).
    - whether the host has gone: the message thread (noteHostAudio).

    A row whose forgetting has been asked for but not yet done reads as forgotten in
    everything read through the tracker itself (learnedPeriod, heardRow).
*/
class Tracker
{
public:
    Tracker() = default;

    Tracker (const Tracker&) = delete;
    Tracker& operator= (const Tracker&) = delete;

    ClockRing ring;
    RowSettings rows;
    HeardRows heard;

    //==============================================================================
    // Any thread but the real-time ones (these take the settings lock)
    /** The step (1..16) row `row` (0-based) is playing now, or 0 when it can't be known. */
    int playheadStep (int row) const;

    //==============================================================================
    // Any thread
    /** Our clock runs and the host still calls its audio callback. */
    bool clockRunning() const noexcept { return ring.running() && ! hostGone.load(); }

    /** Changes whenever what row `row` (0-based) shows must be drawn afresh: a new value,
        a forgotten row, a Start or Stop, the host stopping. */
    int displayGeneration (int row) const noexcept;

    /** The learned pulses per step of `slot`, 0 while not learned or being forgotten. */
    int64_t learnedPeriod (int slot) const noexcept { return rows.forgetting (slot) ? 0 : heard.period (slot); }

    /** What row `row` (0-based) has heard; a row being forgotten shows no value heard,
        even before the input thread got to it. */
    RowHeard heardRow (int row) const noexcept;

    //==============================================================================
    // Message thread
    /** Tells the tracker, once a tick, whether the host has just stopped calling the
        audio callback. If it has while our clock ran, no Stop went out: the run counts as
        over until the clock thread sends the next Start. */
    void noteHostAudio (bool stoppedNow) noexcept;

private:
    std::atomic<bool> hostGone { false };
    std::atomic<int> hostChanges { 0 };
    int32_t goneRun = 0; ///< the run the host's going ended
};

/** The largest cyclic distance between one set bit and the next: N for a single bit,
    1 when all are set, 0 when none is. */
int maxCyclicGap (const bool* bits, int n);
} // namespace kiv
