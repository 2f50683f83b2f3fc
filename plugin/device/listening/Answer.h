#pragma once

#include "device/AnswerDelay.h"
#include "device/ClockRing.h"

#include <cstdint>

namespace kiv::listening
{
/** One answer of the device as the listening weighs it: the pulses of the run it may have
    been played on, and what it carried.

    A prompt answer reached us the device's usual delay after its pulse: it was played on
    one of promptFrom..promptTo (one pulse, unless the clock thread sent several close
    together). Any answer may have been held up on its way (a busy machine holds the input
    thread and then delivers what came meanwhile at once); then it was played on a pulse
    from heldFrom to `newest`. Answers reach us in the order they were played, so none
    belongs before the earliest pulse the answer before it may have been played on. */
struct Answer
{
    int64_t newest = 0;                    ///< the newest pulse gone out when it reached us
    int64_t promptFrom = 0, promptTo = -1; ///< empty (to < from) when it did not come promptly
    int64_t heldFrom = 0;
    int signature = 0; ///< what kind of message (Sounds.h)
    int bytes = 0;     ///< data1 | data2 << 7: what its step played

    bool prompt() const noexcept { return promptTo >= promptFrom; }
};

/** The pulses an answer that reached us at `timeMs` may belong to, from the stamps of run
    `run` in `ring` (as far as `count`) and the device's usual delay, which this answer
    then teaches too. `floor` is the earliest pulse the answer before it may be for.
    False when no pulse of the run had gone out yet. */
bool answerAt (const ClockRing& ring, int32_t run, int64_t count, double timeMs, int64_t floor, AnswerDelay& delay,
               Answer& out);
} // namespace kiv::listening
