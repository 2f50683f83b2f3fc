#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace kiv
{
/** The tracker's view of the row settings. Mode 0 ("Keep KIV setting") is stored as 1. */
struct TrackerConfig
{
    int first[3] { 1, 1, 1 };
    int last[3] { 16, 16, 16 };
    int mode[3] { 1, 1, 1 };
    int chain = 0;
    int chan[3] { 1, 2, 3 };
    int event[3] { 1, 1, 1 };

    bool operator== (const TrackerConfig& other) const;
    bool operator!= (const TrackerConfig& other) const { return ! (*this == other); }
};

/** One clock byte as it went out: tick -1 marks the Start of run `runId`. */
struct ClockStamp
{
    double timeMs = 0.0;
    int64_t tick = -1;
    int32_t runId = 0;
};

/** How a slot's step length is being learned from what the device plays. */
struct StepLearn
{
    int64_t lastTick = -1;
    int64_t gcd = 0;
    int32_t samples = 0;
};

/** Where the clock thread, the MIDI input thread, the timer and the editor meet.

    Slots 0..2 are rows 1..3, slot 3 is the chain. The clock thread writes the ring
    without a lock (each stamp before ringCount moves on); the configuration and the
    learning records are guarded by configLock; everything the editor reads per step
    is an individual atomic.
*/
struct Tracker
{
    static constexpr int ringSize = 4096;

    Tracker();

    Tracker (const Tracker&) = delete;
    Tracker& operator= (const Tracker&) = delete;

    /** The step (1..16) row `row` (0-based) is playing now, or 0 when it can't be known. */
    int playheadStep (int row);

    /** Forgets what was learned about row r (1..3) and the chain slot. Caller holds configLock. */
    void resetRow (int r);

    /** The newest stamp, if any; false when the ring is empty. */
    bool newestStamp (ClockStamp& out) const;

    std::atomic<int64_t> period[4];
    std::atomic<int64_t> anchor[4];

    // Follow analysis: whether the device plays on our clock (written by the input thread).
    std::atomic<int> followVerdict { 0 };

    std::array<ClockStamp, ringSize> ring {};
    std::atomic<int64_t> ringCount { 0 };
    std::atomic<int32_t> runId { 0 };
    int64_t tickCounter = 0;
    std::atomic<bool> running { false };

    StepLearn learn[4];
    int32_t learnRunId = 0;

    mutable std::mutex configLock;
    TrackerConfig config;

    int keepKind[3] { 0, 0, 0 };
    std::atomic<float> stepValue[3][16];
    std::atomic<int> stepData1[3][16];
    std::atomic<int> stepData2[3][16];
    std::atomic<int> lastKind[3];
    std::atomic<int> lastStep[3];
    std::atomic<bool> valueSeen[3];
    std::atomic<int> channelKind[16];
    std::atomic<int> generation[3];

    /** Adds one to every row's generation counter: what the rows show starts over. */
    void bumpGenerations();

    // Follow analysis: the phase of the device's messages against our clock ticks.
    // Written and read only on the MIDI input thread; followVerdict is its only output.
    int phaseRunId = -1;
    int sampleIndex = 0;
    int medianCount = 0;
    double phaseSamples[8] {};
    int64_t lastTickUsed = -1;
    double lastPhase = 0.0;
    double unwrappedPhase = 0.0;
    double lastMedian = 0.0;
    int lastClass = 0;
    int classRepeat = 0;
};

/** The step offset within a window of `len` steps after n steps played, for a mode
    index (the playhead maths of a single, unchained row). */
int stepOffset (int mode, int64_t n, int len);

/** The largest cyclic distance between one set bit and the next: N for a single bit,
    1 when all are set, 0 when none is. */
int maxCyclicGap (const bool* bits, int n);
} // namespace kiv
