#include "device/RowLearning.h"

namespace kiv
{
void RowLearning::startRun (int32_t newRun)
{
    run = newRun;
    for (auto& l : learn)
        l.reset();
    answerDelay.reset();
}

void RowLearning::forgetRow (int r)
{
    if (r < 1 || r > 3)
        return;
    keepKind[r - 1] = 0;
    learn[r - 1].reset();
    learn[3].reset();
}
} // namespace kiv
