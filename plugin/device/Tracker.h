#pragma once

#include "device/AnswerDelay.h"
#include "device/ClockRing.h"
#include "device/StepLearner.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kiv
{
/** The tracker's view of the row settings. Mode 0 ("Keep KIV setting") is stored as 1. */
struct TrackerConfig
{
    int first[3] { 1, 1, 1 };
    int last[3] { 16, 16, 16 };
    int mode[3] { 1, 1, 1 };
    int chain = 0;
    int chan[3] { 1, 2, 3 };
    int event[3] { 1, 1, 1 };

    bool operator== (const TrackerConfig& other) const;
    bool operator!= (const TrackerConfig& other) const { return ! (*this == other); }
};

/** Where the clock thread, the MIDI input thread and the message thread meet. Slots
    0..2 are rows 1..3, slot 3 is the chain. Every field has one writer:

    - the clock thread: the tick ring (`ring`, see ClockRing);
    - the message thread (the sync engine): the row settings in `config` and the
      requests to forget rows, both under configLock, and whether the host has gone
      (noteHostAudio);
    - the MIDI input thread: everything learned from the device, and the forgetting
      itself, which it performs when it next holds configLock.

    Readers take the atomics without a lock (a value may be a moment out of date) and
    the settings under configLock, which the real-time threads never take. A row whose
    forgetting has been asked for but not yet done reads as forgotten everywhere.
*/
struct Tracker
{
    Tracker();

    Tracker (const Tracker&) = delete;
    Tracker& operator= (const Tracker&) = delete;

    /** The step (1..16) row `row` (0-based) is playing now, or 0 when it can't be known. */
    int playheadStep (int row);

    /** Our clock runs and the host still calls its audio callback. */
    bool clockRunning() const noexcept { return ring.running() && ! hostGone.load(); }

    /** Changes whenever what row `row` (0-based) shows must be drawn afresh: a new value,
        a forgotten row, a Start or Stop, the host stopping. */
    int displayGeneration (int row) const noexcept;

    //==============================================================================
    // Clock thread
    ClockRing ring;

    //==============================================================================
    // Message thread
    mutable std::mutex configLock;
    TrackerConfig config; ///< under configLock

    /** Asks the input thread to forget what it learned of row r (1..3) and the chain.
        Caller holds configLock. */
    void requestForget (int r);

    /** Tells the tracker, once a tick, whether the host has just stopped calling the
        audio callback. If it has while our clock ran, no Stop went out: the run counts as
        over until the clock thread sends the next Start. */
    void noteHostAudio (bool stoppedNow) noexcept;

    //==============================================================================
    // MIDI input thread
    /** Performs the forgetting the message thread asked for. Caller holds configLock. */
    void applyForgets();

    /** Forgets what was learned about row r (1..3) and the chain slot. Caller holds
        configLock; only the input thread (through applyForgets) and tests call it. */
    void resetRow (int r);

    /** A forgetting of row r (1..3), or of any row when `slot` is the chain (3), is
        waiting: what was learned there no longer counts. */
    bool forgetting (int slot) const noexcept;

    /** The learned pulses per step of `slot`, 0 while not learned or being forgotten. */
    int64_t learnedPeriod (int slot) const noexcept { return forgetting (slot) ? 0 : period[slot].load(); }

    std::atomic<int64_t> period[4];
    std::atomic<int64_t> anchor[4];

    /** Whether the device plays on our clock (a FollowVerdict), as the input
        analysis's follow judge last gave it. */
    std::atomic<int> followVerdict { 0 };

    StepLearner learn[4];
    int32_t learnRunId = 0;
    /** How late after its pulse the device answers; answers far off it are not placed. */
    AnswerDelay answerDelay;

    int keepKind[3] { 0, 0, 0 };
    std::atomic<float> stepValue[3][16];
    std::atomic<int> stepData1[3][16];
    std::atomic<int> stepData2[3][16];
    std::atomic<int> lastKind[3];
    std::atomic<int> lastStep[3];
    std::atomic<bool> valueSeen[3];
    std::atomic<int> channelKind[16];
    std::atomic<int> generation[3];

    /** Adds one to every row's generation counter: what the rows show starts over. */
    void bumpGenerations();

private:
    // Message thread: whether the host has gone, and the run it ended.
    std::atomic<bool> hostGone { false };
    std::atomic<int> hostChanges { 0 };
    int32_t goneRun = 0;

    std::atomic<int> forgetAsked[3];
    std::atomic<int> forgetDone[3];
};

/** The step offset within a window of `len` steps after n steps played, for a mode
    index (the playhead maths of a single, unchained row). */
int stepOffset (int mode, int64_t n, int len);

/** The largest cyclic distance between one set bit and the next: N for a single bit,
    1 when all are set, 0 when none is. */
int maxCyclicGap (const bool* bits, int n);
} // namespace kiv
