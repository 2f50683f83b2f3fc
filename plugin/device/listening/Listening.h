#pragma once

#include "device/AnswerDelay.h"
#include "device/ClockRing.h"
#include "device/HeardRows.h"
#include "device/RowSettings.h"
#include "device/Sounds.h"
#include "device/listening/SlotTracker.h"

#include <array>
#include <cstdint>

namespace kiv::listening
{
/** One model of where each slot's walk is (rows 1..3 on their own, slot 3 the chain),
    from which the step lengths, the playheads and each answer's step all follow, and what
    it shows in the tracker's `heard`.

    It tells each SlotTracker what the settings do to its walk: a new direction or window
    is an edit the walk goes on through; a chain that forms or breaks hands the walk to
    another slot; a new sound makes a row's bytes no evidence; a new run starts every walk
    at its first step; the end of the evidence (RowSettings::endEvidence, or a device found
    on its own clock) reopens every place; while the device is found ignoring the settings
    nothing it plays is weighed.

    Owner: the input analysis, on the MIDI input thread, under the row settings' lock.
    Allocates nothing. */
class Listening
{
public:
    explicit Listening (HeardRows& heardRows, const Probabilities& = {});

    /** What row r (1..3) showed is forgotten (its sound changed, it joined or left a
        chain): asked by the message thread, done before the settings are taken. */
    void forgetRow (int r);

    /** The settings the next answers are judged by, in run `run` of the clock. */
    void take (const TrackerConfig& settings, const RowSettings::Pushed& pushed, int32_t run);

    /** The device plays on a clock of its own: nothing it sends falls on our pulses. */
    void onOwnClock();

    /** A message of slot `slot` reached us at `timeMs`; the ring as far as `count`. */
    void hear (int slot, const ClockRing& ring, int64_t count, double timeMs, MessageKind kind, int data1, int data2);

    /** The message a row left on the device's own sound was found to play, 0 before any. */
    int keptSound (int row) const noexcept { return row >= 0 && row < 3 ? keepKind[(size_t) row] : 0; }

    const SlotTracker& slot (int s) const { return slots[(size_t) s]; }
    /** The clock run the walks belong to (-1 before any message). */
    int32_t clockRun() const noexcept { return run; }

private:
    void tellRows();
    void publish (int slot, const SlotTracker::Heard& heard, const Answer& answer, MessageKind kind);
    void showStep (int row, int step, int bytes, MessageKind kind);

    HeardRows& heard;
    std::array<SlotTracker, 4> slots;
    TrackerConfig seen;
    bool settingsSeen = false;
    int32_t run = -1;
    int evidenceEnded = 0;
    bool ignored = false; ///< the device is found ignoring our settings
    bool ownClock = false;
    AnswerDelay delay;
    int64_t floor = 0;
    std::array<int, 3> keepKind {};
    std::array<std::array<int16_t, 16>, 3> shownBytes; ///< what the panel shows, -1 nothing
    std::array<uint16_t, 3> shownThisRun {};           ///< steps the shown walks placed in this run
    std::array<Placement, 4> placed;
    // What each row's steps played under the sound it had before the latest change: a
    // row that leaves a chain gets its own sound back, and with it that evidence.
    std::array<std::array<int16_t, 16>, 3> aside;
    std::array<int, 3> asideSound { -1, -1, -1 };
    WalkModel believed = WalkModel::Unknown;
};
} // namespace kiv::listening
