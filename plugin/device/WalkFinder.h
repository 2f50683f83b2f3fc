#pragma once

#include "device/WalkShape.h"

#include <array>
#include <cstdint>
#include <limits>

namespace kiv
{
/** The bytes each step of each row (0-based) was last heard to play, as data1 | data2 << 8;
    -1 for a step not heard. The input analysis keeps its own copy as evidence of where
    the device is, apart from what the editor shows.

    Each step also keeps the pulse of the run its bytes were heard on: an answer is no
    evidence for the place it was put on by agreeing with the bytes it left there itself,
    and bytes left by answers placed on a walk found wrong sit on the wrong steps. */
struct KnownSteps
{
    std::array<std::array<int32_t, 16>, 3> bytes;
    std::array<std::array<int64_t, 16>, 3> heardOn;

    /** The pulse of steps heard before the run under way, and of those set by hand. */
    static constexpr int64_t beforeThisRun = std::numeric_limits<int64_t>::min();

    /** A row's sound: its channel and sound index. */
    struct Sound
    {
        int chan = 0, sound = 0;
        bool operator== (const Sound& o) const { return chan == o.chan && sound == o.sound; }
    };

    KnownSteps() { clear(); }
    void clear();
    void clearRow (int row);

    /** Step `step` (1..16) of row `row` (0-based) played `stepBytes` on pulse `tick`. */
    void hear (int row, int step, int32_t stepBytes, int64_t tick);

    /** A new run counts its pulses from 0: every step was heard before it. */
    void startRun();

    /** Forgets what was heard on pulses `tick` and later of this run. */
    void forgetHeardSince (int64_t tick);

    /** Row `row` plays another sound now, so other bytes. What it played under the sound
        before is put aside: a row that leaves a chain gets its own sound back, and with it
        the evidence of what its steps play. */
    void changeSound (int row, Sound from, Sound to);

private:
    std::array<std::array<int32_t, 16>, 3> aside;
    std::array<Sound, 3> asideSound {};
};

/** Works out where in its walk a slot's device playhead is, from the answers it sent since
    the walk was last set up (a run's Start, a new grid, a changed direction, window or
    chain).

    A device may count its steps from the Start and work out each step from the settings
    of the moment, or keep a playhead that goes on from where it is when the settings
    change; it may also take a change one step later than we think. Which one it does
    is a shift: the walk's step index is the steps played on the grid plus the shift. The
    evidence for a shift: an answer must fall on a step the plug-in left sounding, on a
    step that played the same bytes before (knobs are turned now and then, so that one
    weighs less), and a step in between that went unanswered must be one the plug-in
    muted. The same evidence says how long a step is when mutes leave answers only on
    every other step: the grid of the answers is then a multiple of the step length.

    Which steps sound is what the plug-in set when each answer was played: answers from
    before the mutes changed are judged by the mutes they were played under. Judged by
    the new ones, the answers of every step before Euclid left every other step silent
    would say the step is half as long, on a walk standing elsewhere.

    Pure and allocation free; the MIDI input thread owns one per slot. */
class WalkFinder
{
public:
    static constexpr int kept = 32;

    /** Starts over, keeping no answer. What sounded when is kept: the answers of the
        same run that come back (a new grid) were played under the mutes they were. */
    void clear() { count = next = 0; }

    /** The steps that sound changed after pulse `lastTick`: up to it, `before` sounded
        (per row, 0-based, bit s - 1: step s). The shape a judgement is given holds
        what sounds after the last change. */
    void soundedUntil (int64_t lastTick, const uint16_t (&before)[3]);

    /** A new run: its pulses count from 0 again. */
    void forgetWhatSounded() { changes = 0; }

    /** The last pulse played under other mutes than the present ones; -1 for none. */
    int64_t mutesChangedAfter() const noexcept { return changes > 0 ? sounded[(size_t) changes - 1].until : -1; }

    /** One answer played on `tick` of the run: the message packed as status | data1 << 8
        | data2 << 16 (its bytes, as KnownSteps keeps them, are the upper two). */
    void add (int64_t tick, uint32_t message);

    static int32_t bytesOf (uint32_t message) noexcept { return (int32_t) (message >> 8 & 0xFFFF); }

    int answers() const noexcept { return count; }

    /** The pulse of the oldest answer kept; -1 for none. */
    int64_t oldestTick() const noexcept { return count > 0 ? answerAt (0).tick : -1; }

    /** Evidence against `shift`: how badly a walk of `shape` on the grid (period, anchor)
        explains the kept answers. 0 is a perfect fit. */
    int contradictions (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor,
                        int64_t shift) const;

    /** How a shift explains the kept answers: the evidence against it, and how many
        answers it puts on a step that played the same bytes another time. */
    struct Judgement
    {
        int contradictions = 0;
        int agreements = 0;

        /** Lower is likelier. Bytes that agree are strong evidence: a step plays the same
            bytes by chance about once in the 24 notes of two octaves, rarer for the
            other sounds. Bytes that differ are weak evidence (the knob may have been
            turned), so the two weigh alike. */
        int weight() const noexcept { return contradictions - agreements; }
    };
    Judgement judge (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor,
                     int64_t shift) const;

    struct Fit
    {
        int64_t shift = 0;
        int contradictions = 0;
        Judgement judgement;
    };

    /** The shift the answers contradict least: what says whether they fit a walk at all.
        Among equals, the first of `preferred` (n of them) wins, else the lowest. */
    Fit best (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor, const int64_t* preferred,
              int n) const;

    /** The likeliest shift: the least weight, agreements counted against contradictions.
        Among equals, the first of `preferred` wins, else the lowest; `amongPreferred`:
        only those are looked at. */
    Fit likeliest (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor,
                   const int64_t* preferred, int n, bool amongPreferred = false) const;

    /** The step length: `gridPeriod` (the answers' own grid) or a divisor of it, the
        longest one the answers fit once the muted steps between them are counted. */
    int64_t stepPeriod (const WalkShape& shape, const KnownSteps& known, int64_t gridPeriod, int64_t anchor) const;

    /** Visits the kept answers, oldest first, as visit (tick, message). */
    template <typename Visit>
    void forEach (Visit&& visit) const
    {
        for (int i = 0; i < count; ++i)
        {
            const auto& a = answerAt (i);
            visit (a.tick, a.message);
        }
    }

private:
    struct Answer
    {
        int64_t tick = 0;
        uint32_t message = 0;
    };

    const Answer& answerAt (int i) const { return kept_[(size_t) ((next - count + i + kept) % kept)]; }

    template <typename Better>
    Fit search (const WalkShape& shape, const KnownSteps& known, int64_t period, int64_t anchor, const int64_t* preferred,
                int n, bool amongPreferred, Better&& better) const;

    /** Whether step `step` of row `row` sounded on pulse `tick`. */
    bool soundedOn (const WalkShape& shape, int64_t tick, int row, int step) const;

    std::array<Answer, kept> kept_ {};
    int count = 0, next = 0;

    /** The mutes before each of the latest changes, oldest first: until pulse `until`. */
    struct Sounded
    {
        int64_t until = -1;
        uint16_t steps[3] {};
    };
    static constexpr int changesKept = 4;
    std::array<Sounded, changesKept> sounded {};
    int changes = 0;
};
} // namespace kiv
