/*
 * Drops learned state at two depths: a new run also resets each walk's place and the answer delay,
 * which forgetting a row keeps.
 */
#include "device/RowLearning.h"

namespace kiv
{
void SlotWalk::forgetGrid()
{
    finder.clear();
    grid = period = anchor = 0;
    for (auto& r : recorded)
        r = 0;
}

void RowLearning::startRun (int32_t newRun)
{
    run = newRun;
    for (auto& l : learn)
        l.reset();
    for (auto& w : walk)
    {
        w.forgetGrid();
        w.finder.forgetWhatSounded();
        w.shift = 0;
        // With -1, even an answer on pulse 0 counts for the new walk.
        w.since = -1;
        w.changedAfter = -1;
        w.predicting = false;
    }
    answerDelay.reset();
    known.startRun();
}

void RowLearning::forgetRow (int r)
{
    // Row 4 would index past keepKind's three entries.
    if (r < 1 || r > 3)
        return;
    keepKind[r - 1] = 0;
    learn[r - 1].reset();
    learn[3].reset();
    walk[r - 1].forgetGrid();
    walk[3].forgetGrid();
}
} // namespace kiv
