#pragma once

#include "device/ClockRing.h"
#include "device/DeviceFacts.h"

#include <cstdint>

namespace kiv
{
/** Does the device follow our clock? A device on our clock answers each pulse after the
    same short delay, so the phase of its messages against our ticks stays put; on its
    own clock the phase drifts. The phase is unwrapped across tick boundaries, and the
    lower quartile of each batch of eight samples (answers held up on a busy machine only
    ever come later) is compared with the previous batch's: three batches in a row that
    agree decide.

    Owner: the input analysis (IncomingAnalysis), on the MIDI input thread, which
    publishes the verdict for everyone else. Pure apart from reading the clock ring
    (without a lock); allocates nothing. */
class FollowJudge
{
public:
    static constexpr int batchSize = 8;

    /** Takes one message that arrived at `timeMs`, against run `run` of the ring as far
        as `count` stamps. A new run starts the judgement over. True when the verdict was
        given anew (Unknown at a new run, or a judgement of three batches): the moments
        the owner publishes it. */
    bool hear (const ClockRing& ring, int32_t run, int64_t count, double timeMs) noexcept;

    FollowVerdict verdict() const noexcept { return judged; }

    /** The run being judged (-1 before the first message). */
    int32_t run() const noexcept { return phaseRunId; }

    /** Phase samples taken in this run. */
    int samplesTaken() const noexcept { return batchesJudged * batchSize + sampleIndex; }

    /** The tick the newest sample was measured from (-1: none in this run). */
    int64_t lastTick() const noexcept { return lastTickUsed; }

private:
    void startRun (int32_t run) noexcept;
    bool judgeBatch() noexcept;

    FollowVerdict judged = FollowVerdict::Unknown;
    int32_t phaseRunId = -1;
    int sampleIndex = 0;
    int batchesJudged = 0;
    double phaseSamples[batchSize] {};
    int64_t lastTickUsed = -1;
    double lastPhase = 0.0;
    double unwrappedPhase = 0.0;
    double lastBatchPhase = 0.0;
    FollowVerdict lastSaid = FollowVerdict::Unknown; ///< what the newest batch said
    int saidRepeat = 0;                              ///< batches in a row that said it
};
} // namespace kiv
