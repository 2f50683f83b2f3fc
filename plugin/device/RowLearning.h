#pragma once

#include "device/AnswerDelay.h"
#include "device/StepLearner.h"

#include <cstdint>

namespace kiv
{
/** What the input analysis has learned of the rows so far, from the answers themselves:
    each slot's grid (slots 0..2 are rows 1..3, slot 3 is the chain), how late the device
    answers, and the sound a row that keeps the device's own plays.

    Owner: the input analysis (IncomingAnalysis), on the MIDI input thread, under the
    row settings' lock; what it learns reaches everyone else through HeardRows. Pure and
    allocation free. */
struct RowLearning
{
    StepLearner learn[4];
    int32_t run = 0; ///< the clock run the grids were learned in
    /** How late after its pulse the device answers; answers far off it are not placed. */
    AnswerDelay answerDelay;
    int keepKind[3] { 0, 0, 0 }; ///< the signature a row that keeps the device's sound plays

    /** Starts over for clock run `newRun`: grids learned on another run, and answers on
        another clock before it, may have taught anything. */
    void startRun (int32_t newRun);

    /** Forgets row r (1..3) and the chain slot, which learns from every row. */
    void forgetRow (int r);
};
} // namespace kiv
