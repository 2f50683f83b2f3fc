#pragma once

#include <atomic>

namespace kiv
{
/** Where the clock thread sits among the real-time threads: one step above the
    host's audio thread, never at a fixed high priority.

    Why above and not below: the clock's work per byte is a few microseconds (book it,
    write one byte), so it takes next to nothing from an audio thread it preempts,
    while below it a byte would wait for the rest of the host's block, up to its whole
    period. Why not far above: anything the host ranks between its audio thread and
    the top (JACK's server, for one) stays ahead of the clock.

    The audio thread reports its own priority (currentThreadPriority, about once a
    second, through an atomic of the link); the clock thread moves itself when it
    changes (follow). Only on Linux: elsewhere the clock keeps what the system gave it
    (on macOS the time-constraint policy, which has no such ranks).
*/
class ClockPlacement
{
public:
    /** The clock's priority for an audio thread at `audioPriority` (0: time-shared, so
        any real-time priority is above it), within [lowest, highest]. Pure. */
    static int priorityAbove (int audioPriority, int lowest, int highest) noexcept;

    /** The calling thread's real-time priority, 0 when it is time-shared. Two system
        calls, no lock, no allocation: the audio thread may ask. */
    static int currentThreadPriority() noexcept;

    /** Clock thread, before it settles: learns its policy and the range it may use. */
    void prepare() noexcept;

    /** Clock thread: places itself above an audio thread at `audioPriority` (-1: not
        known yet, nothing changes). True when it moved. No lock, no allocation. */
    bool follow (int audioPriority) noexcept;

    /** The clock thread's real-time priority now, 0 when time-shared. Any thread. */
    int priority() const noexcept { return placedAt.load (std::memory_order_relaxed); }

private:
    bool realtime = false;
    int policy = 0;
    int lowest = 1, highest = 1;
    int followed = -1;
    std::atomic<int> placedAt { 0 };
};
} // namespace kiv
