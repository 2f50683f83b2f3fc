#pragma once

#include "device/AnswerDelay.h"
#include "device/DeviceFacts.h"
#include "device/StepLearner.h"
#include "device/WalkFinder.h"

#include <cstdint>

namespace kiv
{
/** Where one slot's walk stands and what is known of it. */
struct SlotWalk
{
    WalkFinder finder;   ///< the answers since the walk was last set up
    WalkShape shape;     ///< the walk they were played on
    int64_t grid = 0;    ///< the learner's grid the step length was worked out from
    int64_t period = 0;  ///< pulses per step, 0 while not learned
    int64_t anchor = 0;  ///< a step's pulse, modulo the period
    int64_t shift = 0;   ///< the walk's step index less the steps played since the anchor
    int64_t since = -1;  ///< answers on pulses up to this one belong to an earlier walk
    bool stepsChanged = false; ///< the mutes changed: the step length is worked out again

    /** The settings changed the walk before its grid was known: the tick it came after,
        and whether it starts the walk afresh (a new chain) or goes on from where it was
        (-1: none waiting). */
    int64_t changedAfter = -1;
    bool restarts = false;

    /** What the two ways of keeping the place predict since the last change, to learn
        which one the device has. */
    int64_t countedShift = 0, walkedShift[2] {};
    bool predicting = false; ///< they differ and the answers have not told yet

    uint16_t recorded[3] {}; ///< steps recorded per row (0-based) since the walk was set up

    /** The grid is forgotten; the walk and where it stands are not (a device's place
        does not change with its sound). */
    void forgetGrid();
};

/** What the input analysis has learned of the rows so far, from the answers themselves:
    each slot's grid (slots 0..2 are rows 1..3, slot 3 is the chain), where each slot's
    walk stands, how late the device answers, what each step was heard to play, and the
    sound a row that keeps the device's own plays.

    Owner: the input analysis (IncomingAnalysis), on the MIDI input thread, under the
    row settings' lock; what it learns reaches everyone else through HeardRows. Pure and
    allocation free. */
struct RowLearning
{
    StepLearner learn[4];
    SlotWalk walk[4];
    int32_t run = 0; ///< the clock run the grids were learned in
    /** How late after its pulse the device answers; answers far off it are not placed. */
    AnswerDelay answerDelay;
    int keepKind[3] { 0, 0, 0 }; ///< the signature a row that keeps the device's sound plays
    KnownSteps known;            ///< the bytes each step was last heard to play
    TrackerConfig seen;          ///< the settings the walks were last set up for
    bool settingsSeen = false;   ///< seen holds settings taken from the message thread
    WalkModel model = WalkModel::Unknown;

    /** Starts over for clock run `newRun`: grids learned on another run, and answers on
        another clock before it, may have taught anything. Every walk starts at its
        beginning. */
    void startRun (int32_t newRun);

    /** Forgets row r (1..3) and the chain slot, which learns from every row. */
    void forgetRow (int r);
};
} // namespace kiv
