#pragma once

#include "device/DeviceFacts.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace kiv
{
/** What one row has heard of the device, copied at one moment. */
struct RowHeard
{
    std::array<float, 16> value {};  ///< each step's knob value, 0..1; -1 when not heard
    std::array<int, 16> data1 {};    ///< the bytes the value came in
    std::array<int, 16> data2 {};
    int lastKind = 0;                ///< the kind of the newest message placed on the row
    int lastStep = 0;                ///< the step it was played on (1..16), 0 for none
    bool valueSeen = false;          ///< any value placed since the row was last forgotten
};

/** Where a slot's walk stands, as the listening shows it: enough to tell the step the
    device plays on any pulse of the run. Steps are counted from the anchor (step j begins
    on pulse anchor + j · period); from step `changeAt` on, step j plays index j + shift of
    the slot's walk under the settings the listening last took. The latest edit took
    effect at `changeAt`: the two steps before it played what `before` says, under the
    walk before the edit. */
struct Placement
{
    int64_t period = 0; ///< pulses per step, 0 while not learned
    int64_t anchor = 0;
    int64_t shift = 0;
    int64_t changeAt = 0;
    int direction = 0;  ///< the direction a row left on the device's own setting plays; 0: the settings'
    int beforeRow[2] { -1, -1 }, beforeStep[2] { 0, 0 }; ///< steps changeAt - 1 and changeAt - 2 (row -1: none)

    bool operator== (const Placement& o) const
    {
        return period == o.period && anchor == o.anchor && shift == o.shift && changeAt == o.changeAt
            && direction == o.direction && beforeRow[0] == o.beforeRow[0] && beforeRow[1] == o.beforeRow[1]
            && beforeStep[0] == o.beforeStep[0] && beforeStep[1] == o.beforeStep[1];
    }
    bool operator!= (const Placement& o) const { return ! (*this == o); }
};

/** What the input analysis learned from the device, published for every other thread.
    Slots 0..2 are rows 1..3, slot 3 is the chain.

    Owner: the Tracker (its `heard`). Writer: the MIDI input thread (the input analysis)
    only; tests stand in for it through HeardProbe. Readers: any thread, without a lock;
    each value may be a moment out of date, and a row copied with row() may mix two
    moments of it, which the next copy (its generation changes) corrects. Every field is
    an atomic; nothing allocates. */
class HeardRows
{
public:
    HeardRows();

    HeardRows (const HeardRows&) = delete;
    HeardRows& operator= (const HeardRows&) = delete;

    //==============================================================================
    // MIDI input thread
    /** A slot's learned grid: pulses per step (0: not learned), the pulse of a step, and
        where the walk stands: its step index is the steps played since the anchor plus
        `shift` (WalkShape). */
    void publishGrid (int slot, int64_t period, int64_t anchor, int64_t shift = 0) noexcept;

    /** Where a slot's walk stands, the edit it last went through included. Written under
        the row settings' lock, and read under it with placement() by whoever needs it
        consistent with the settings (the playhead). */
    void publishPlacement (int slot, const Placement& placement) noexcept;

    /** One step of row `row` (0-based) as never heard: it was placed there wrongly. */
    void forgetStep (int row, int step) noexcept;

    /** How the device keeps its place when a walk changes while it plays, as far as the
        evidence has told. */
    void publishWalkModel (WalkModel model) noexcept { walkModels.store (static_cast<int> (model)); }

    /** Row `row` (0-based) played step `step` (1..16) with this value and these bytes. */
    void recordStep (int row, int step, float value, int data1, int data2, int kind) noexcept;

    /** The row's steps as never heard: they sat on another grid. */
    void forgetSteps (int row) noexcept;

    /** Everything heard on row `row` (0-based), its grid and the chain's. */
    void forgetRow (int row) noexcept;

    /** The signature of channel `channel`'s (0-based) newest message, which also counts
        it; when it differs from the one before, what every row shows starts over. */
    void noteChannel (int channel, int signature) noexcept;

    void publishVerdict (FollowVerdict verdict) noexcept { followVerdict.store (static_cast<int> (verdict)); }

    //==============================================================================
    // Any thread
    RowHeard row (int row) const noexcept;

    int64_t period (int slot) const noexcept { return validSlot (slot) ? periods[slot].load() : 0; }
    int64_t anchor (int slot) const noexcept { return validSlot (slot) ? anchors[slot].load() : 0; }
    int64_t shift (int slot) const noexcept { return validSlot (slot) ? shifts[slot].load() : 0; }
    Placement placement (int slot) const noexcept;
    WalkModel walkModel() const noexcept { return static_cast<WalkModel> (walkModels.load()); }
    int lastStep (int row) const noexcept { return validRow (row) ? lastSteps[row].load() : 0; }

    /** Changes whenever row `row` (0-based) heard something new or was forgotten. */
    int generation (int row) const noexcept { return validRow (row) ? generations[row].load() : 0; }

    int channelKind (int channel) const noexcept;

    /** How many messages channel `channel` (0-based) has carried; only grows (and wraps).
        Read before channelKind, the kind is that of the counted message or a newer one. */
    uint32_t channelCount (int channel) const noexcept;

    FollowVerdict verdict() const noexcept { return static_cast<FollowVerdict> (followVerdict.load()); }

private:
    static bool validSlot (int s) noexcept { return s >= 0 && s < 4; }
    static bool validRow (int r) noexcept { return r >= 0 && r < 3; }

    std::atomic<int64_t> periods[4];
    std::atomic<int64_t> anchors[4];
    std::atomic<int64_t> shifts[4];
    std::atomic<int64_t> changesAt[4];
    std::atomic<int> directions[4];
    std::atomic<int> beforeRows[4][2], beforeSteps[4][2];
    std::atomic<int> walkModels { 0 };
    std::atomic<int> followVerdict { 0 };
    std::atomic<float> stepValue[3][16];
    std::atomic<int> stepData1[3][16];
    std::atomic<int> stepData2[3][16];
    std::atomic<int> lastKind[3];
    std::atomic<int> lastSteps[3];
    std::atomic<bool> valueSeen[3];
    std::atomic<int> channelKinds[16];
    std::atomic<uint32_t> channelCounts[16];
    std::atomic<int> generations[3];

    friend struct HeardProbe; // tests: what the device "played", written straight in
};
} // namespace kiv
