#pragma once

#include "device/DeviceFacts.h"
#include "device/HeardRows.h"
#include "device/WalkShape.h"
#include "device/listening/Answer.h"
#include "device/listening/Probabilities.h"

#include <array>
#include <cstdint>

namespace kiv::listening
{
/** One guess at where a slot's walk is: how many pulses a step lasts, on which pulse steps
    begin, where in the walk the device stands, how it kept its place through the latest
    edit, and for a row left on the device's own direction which one it plays. Its score is
    the log-likelihood of the answers under it, transitions included; what each step played
    is its own, as it placed the answers, so no other guess's placing can vouch for it. */
struct Walk
{
    int64_t period = 0, anchor = 0;     ///< step j begins on pulse anchor + j · period
    int64_t changeAt = 0;               ///< from step changeAt on, step j plays index j + shift of the walk now
    int64_t shift = 0, shiftBefore = 0; ///< before it, index j + shiftBefore of the walk before the edit
    int64_t last = -1;                  ///< the pulse of the newest answer it placed
    int64_t from = 0;                   ///< its evidence begins here: steps before went unheard, not unanswered
    double score = 0.0;
    uint32_t id = 0, parent = 0;
    uint8_t variant = 0, variantBefore = 0;       ///< which of the slot's walks (a kept direction has four)
    WalkModel way = WalkModel::Unknown;           ///< how it went on through the latest edit
    std::array<std::array<int16_t, 16>, 3> bytes; ///< per row (0-based) and step: what it played, -1 unknown
};

/** Where one slot (a row on its own, or the chain) is in its walk, weighed answer by answer:
    a beam of the likeliest Walks, each scored with the Probabilities, the one shown moving
    only when another is clearly likelier.

    Candidates come from three places: at a run's Start, every step length with the walk at
    its first step (the device restarts exactly there); at an edit, each walk of the beam
    going on in each way a device may keep its place (free, as the edit explains them); and
    at any time, the grids and places that explain the kept answers, at the cost of a slip.
    When the evidence ended, every place costs no more than a slip.

    Owner: the Listening, on the MIDI input thread. Fixed-size arrays only: nothing here
    allocates. */
class SlotTracker
{
public:
    static constexpr int beamSize = 128;
    static constexpr int keptAnswers = 16;

    explicit SlotTracker (const Probabilities& = {});

    //==============================================================================
    // What the slot walks
    /** The walk and the steps that sound under the settings; `afterPulse` is the newest
        pulse that had gone out when they were pushed (-1: before the run). A new walk is
        an edit: each guess goes on from where it stands. */
    void setWalk (const WalkShape& shape, int64_t afterPulse);

    /** What a row's steps play: how many values (two steps play the same by chance once in
        that many) and what kind of message (0: any, a sound kept from the device). */
    void setRow (int row, int values, int signature);

    /** What a row's steps play, as every walk knows it from now on: nothing (-1) when the
        row plays another sound now, or what they played when it had this sound before. */
    void knowBytes (int row, const std::array<int16_t, 16>& bytes);

    //==============================================================================
    /** A new run: the device starts its walk at its first step, on the run's first pulse. */
    void startRun();

    /** The slot walks other rows now (a chain formed or broke): the device starts the new
        walk afresh at the next step, or counts it from the Start, at the step length and
        grid of the walks in `from` (may be null, or this slot itself) or any other. */
    void takeOver (const SlotTracker* from, const WalkShape& shape, int64_t afterPulse);

    /** What happened until now can no longer vouch for where the device stands.
        `unheardSince`: nothing the device played was weighed since the evidence last
        ended (it ignored our settings), so the steps since went unheard, not unanswered. */
    void endEvidence (bool unheardSince = false);

    /** Nothing is known: the slot can't be followed. */
    void clear();

    //==============================================================================
    struct Heard
    {
        int row = -1, step = 0; ///< where the shown walk put the answer (row -1: nowhere)
        bool sounding = false;  ///< on a step the plug-in let sound
        bool switched = false;  ///< the shown walk is another guess than before (not its child)
    };

    /** One answer of the slot. */
    Heard hear (const Answer& answer);

    //==============================================================================
    const Walk* shown() const noexcept;
    /** The shown walk's step length was once clearly the likeliest since the slot began. */
    bool learned() const noexcept { return isLearned; }
    /** How the device keeps its place through edits, once the shown walk's way is clearly
        likelier than any other way; Unknown until then. */
    WalkModel decidedWay() const noexcept { return way; }
    /** What the panel draws for the slot, from the shown walk. */
    Placement placement() const;
    const WalkShape& walk (int variant = 0) const { return now[(size_t) variant]; }
    int walkCount() const noexcept { return count; }
    /** The walks weighed, best first not promised (tests and traces look at them). */
    const Walk& walkAt (int i) const { return beam[(size_t) i]; }
    /** Answers heard since the run began. */
    int answersHeard() const noexcept { return heardInRun; }

private:
    struct Placed
    {
        int64_t pulse = -1;
        int row = -1, step = 0;
        bool sounding = false;
        int16_t before = -1; ///< what the step had played before, under the walk
        bool old = false;    ///< on a step before the latest edit took effect
    };
    struct Kept
    {
        Answer answer;
        double bestBefore = 0.0;
        int row = -1, step = 0; ///< where the shown walk put it
    };

    void setShapes (const WalkShape& shape);
    bool placeAt (const Walk& w, int64_t step, int& row, int& s) const;
    bool sounds (int row, int step, int64_t pulse, bool answered) const;
    double weigh (Walk& w, const Answer& a, Placed& placed) const;
    double byteChance (int16_t known, int bytes, int row) const;
    void branch (const SlotTracker& parents, int64_t afterPulse, bool restarts, bool seedEveryLength);
    Walk fresh (int64_t period, int variant, double score);
    const Kept& keptAt (int i) const { return kept[(size_t) ((keptNext - keptCount + i + keptAnswers) % keptAnswers)]; }
    void propose (Placed* placed, int& n);
    void startRound();
    bool sameAs (const Walk& a, const Walk& b, int64_t pulse) const;
    void settle (Placed* placed);
    int best() const;
    int indexOf (uint32_t id) const;

    Probabilities prob;
    double lnOffStep, lnOnMuted, lnUnanswered, lnAnswered, lnHeld, lnPrompt, lnSlip, lnMargin, lnNegligible;

    std::array<Walk, beamSize> beam, scratch;
    int count = 0;
    uint32_t nextId = 1, shownId = 0;
    bool isLearned = false;
    WalkModel way = WalkModel::Unknown;

    // The walks under the settings now and before the latest edit: one, or a kept
    // direction's four.
    std::array<WalkShape, 4> now, before;
    int variants = 0, variantsBefore = 0;

    uint16_t sounding[3] {}, soundingBefore[3] {};
    int64_t mutesChangedAfter = -1;
    std::array<int, 3> values { 128, 128, 128 }, signatures {}, signaturesBefore {};

    // The knob-turn rate, learned from the shown walk's revisits.
    double revisits = 0.0, changed = 0.0;
    std::array<double, 3> lnSame {}, lnDiffer {}, lnUnknown {};

    std::array<Kept, keptAnswers> kept;
    int keptCount = 0, keptNext = 0;

    // A round of candidates from the kept answers, a few each answer.
    struct Round
    {
        bool active = false;
        int periods = 0;
        std::array<int64_t, 6> period {};
        int p = 0, variant = 0, index = 0;
        int64_t newest = 0, from = 0; ///< the newest kept prompt answer's pulse; the oldest's earliest
        double base = 0.0;            ///< the best score before the oldest kept answer
    } round;
    int answersSinceRound = 0, heardInRun = 0;
    bool reopened = false; ///< the evidence ended: candidates are wanted now
    bool unheard = false;  ///< nothing was weighed for a while, and no answer came since
    /** What the steps played before the kept answers, as the shown walks placed them: a
        candidate starts with it (knobs stay where they were, wherever the walk went), and
        places the kept answers itself. */
    std::array<std::array<int16_t, 16>, 3> knownBefore;
    void keep (const Answer& a, double bestBefore);
    void forgetKept (bool fold);
};
} // namespace kiv::listening
