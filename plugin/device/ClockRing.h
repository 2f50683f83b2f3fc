#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

namespace kiv
{
/** One clock byte as it went out: tick -1 marks the Start of run `runId`. */
struct ClockStamp
{
    double timeMs = 0.0;
    int64_t tick = -1;
    int32_t runId = 0;
};

/** One slot of the tick ring. The clock thread writes it again one lap of the ring
    later, and nothing tells it whether a reader is still copying the stamp before: a
    reader may be preempted for any length of time. So the fields are atomics (on the
    platforms we build for these are plain moves), stored with release and loaded with
    acquire: a reader that sees any field of a newer stamp also sees the count that says
    so, and ClockRing::stampAt turns that into "this copy is no longer valid". */
class StampSlot
{
public:
    void store (const ClockStamp& stamp) noexcept
    {
        timeMs.store (stamp.timeMs, std::memory_order_release);
        tick.store (stamp.tick, std::memory_order_release);
        runId.store (stamp.runId, std::memory_order_release);
    }

    ClockStamp load() const noexcept
    {
        return { timeMs.load (std::memory_order_acquire), tick.load (std::memory_order_acquire),
                 runId.load (std::memory_order_acquire) };
    }

private:
    std::atomic<double> timeMs { 0.0 };
    std::atomic<int64_t> tick { -1 };
    std::atomic<int32_t> runId { 0 };
};

/** Every clock byte that went out, newest last, and the run they belong to.

    Owner: the Tracker (its `ring`). Writer: the clock thread (MidiLink's), which books
    each byte just before it leaves; tests and the fuzz target stand in for it through
    the same calls. Nothing here takes a lock or allocates.

    Readers: any thread, without a lock. A reader first reads count() (acquire) and then
    copies stamps below it with stampAt, which says when the clock thread has come round
    to that slot again. run() is published after the Start marker that begins the run. */
class ClockRing
{
public:
    static constexpr int size = 4096;

    /** A walk back through the ring stays this far behind its newest stamp: 8 slots
        between what it reads and what the clock thread may be writing. */
    static constexpr int maxWalk = size - 8;

    ClockRing() = default;
    ClockRing (const ClockRing&) = delete;
    ClockRing& operator= (const ClockRing&) = delete;

    //==============================================================================
    // Clock thread
    /** Writes the next stamp into the ring and then publishes it (count). */
    void book (const ClockStamp& stamp) noexcept;

    /** A clock pulse left at `timeMs`: the next tick of the current run. */
    void bookTick (double timeMs) noexcept;

    /** A Start left at `timeMs`: books the marker of a new run, then publishes the run. */
    void bookStart (double timeMs) noexcept;

    /** A Stop left: the run is over until the next Start. */
    void bookStop() noexcept;

    //==============================================================================
    // Any thread
    /** How many stamps were ever booked (acquire). */
    int64_t count() const noexcept { return ringCount.load (std::memory_order_acquire); }

    /** The current run, counted from 1 (0 before the first Start). */
    int32_t run() const noexcept { return runId.load (std::memory_order_acquire); }

    /** Between a Start and the Stop after it. */
    bool running() const noexcept { return isRunning.load(); }

    /** One more at every Start and Stop. */
    int changes() const noexcept { return clockChanges.load(); }

    /** Copies the stamp booked as number `index` (counted from 0) into `out`. The caller
        has already read a count() above `index`. False when the clock thread has come
        round the ring to that slot again (it may be rewriting it right now): that stamp
        and every older one are gone. */
    bool stampAt (int64_t index, ClockStamp& out) const noexcept;

    /** The newest stamp, if any; false when the ring is empty. */
    bool newestStamp (ClockStamp& out) const noexcept;

    /** Visits the stamps of run `run` newest first, from below `count` and at most
        maxWalk of them, stopping at the first stamp of another run, at one the clock
        thread has come round to again, or when visit (index, stamp) returns true. */
    template <typename Visit>
    void walkRun (int32_t runToWalk, int64_t countRead, Visit&& visit) const
    {
        const int64_t oldest = std::max<int64_t> (0, countRead - maxWalk);

        for (int64_t i = countRead - 1; i >= oldest; --i)
        {
            // A walk this far back leaves the clock thread only a few ticks before it comes
            // round to the slots still ahead of it; once it has, those stamps are gone.
            ClockStamp stamp;
            if (! stampAt (i, stamp) || stamp.runId != runToWalk || visit (i, stamp))
                return;
        }
    }

private:
    std::array<StampSlot, size> ring {};
    std::atomic<int64_t> ringCount { 0 };
    std::atomic<int32_t> runId { 0 };
    int64_t tickCounter = 0; ///< the clock thread's own count of the run's pulses
    std::atomic<bool> isRunning { false };
    std::atomic<int> clockChanges { 0 };
};
} // namespace kiv
