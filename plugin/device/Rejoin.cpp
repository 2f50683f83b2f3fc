#include "device/Rejoin.h"
#include "device/CableCheck.h"

namespace kiv
{
bool rejoinWanted (const RejoinFacts& in, double now)
{
    if (! in.pluginClock || ! in.playing || ! in.outputOpen || in.pending)
        return false;

    if (in.outputOpened || in.clockTakenOver)
        return true;

    // An unanswered Start is given up on after as long as the cable check waits before
    // it calls the KIV silent: the one measure of how long the rows may rightly be quiet.
    return in.silent && now - in.lastStartMs > CableCheck::silenceLimitMs (in.expectedGapMs);
}
} // namespace kiv
