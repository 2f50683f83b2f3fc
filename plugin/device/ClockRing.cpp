#include "device/ClockRing.h"

namespace kiv
{
void ClockRing::book (const ClockStamp& stamp) noexcept
{
    const auto n = ringCount.load (std::memory_order_relaxed);
    ring[static_cast<size_t> (n % size)].store (stamp);
    ringCount.store (n + 1, std::memory_order_release);
}

void ClockRing::bookTick (double timeMs) noexcept
{
    book ({ timeMs, tickCounter, runId.load (std::memory_order_relaxed) });
    ++tickCounter;
}

void ClockRing::bookStart (double timeMs) noexcept
{
    // The marker carries the new run number before the run is published, so a reader
    // that sees the new run also finds where it began.
    const int32_t next = runId.load (std::memory_order_relaxed) + 1;
    tickCounter = 0;
    book ({ timeMs, -1, next });
    runId.store (next, std::memory_order_release);
    isRunning = true;
    clockChanges.fetch_add (1); // what the row panels show starts over
}

void ClockRing::bookStop() noexcept
{
    isRunning = false;
    clockChanges.fetch_add (1);
}

bool ClockRing::newestStamp (ClockStamp& out) const noexcept
{
    // The clock thread writes a stamp before it advances the count (release), so the
    // acquire here makes the stamp at count - 1 complete.
    const auto n = count();
    return n > 0 && stampAt (n - 1, out);
}

bool ClockRing::stampAt (int64_t index, ClockStamp& out) const noexcept
{
    if (index < 0)
        return false;

    out = ring[static_cast<size_t> (index % size)].load();

    // Stamp index + size goes into the same slot, and the clock thread starts writing it
    // only after the count has reached index + size. A copy that caught any field of it
    // therefore finds the count there too (the slot's stores are release, its loads
    // acquire); a count still below it means every field came from stamp `index`.
    return count() - index < size;
}
} // namespace kiv
