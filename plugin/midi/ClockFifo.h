#pragma once

#include "midi/ClockEvent.h"
#include "midi/Wakeup.h"

#include <juce_core/juce_core.h>
#include <array>

namespace kiv
{
/** The single-producer, single-consumer queue of clock records between the host's
    audio thread (push) and the clock thread (front, pop). Wait-free on both ends: no
    lock, no allocation, so either side may be a real-time thread.

    Exactly one thread pushes and exactly one thread reads; a test that stops the clock
    thread may read in its place.

    A push makes a consumer that sleeps on consumerWakeup() with nothing queued wake at
    the record's due moment (not now, to sleep again until then); one asleep until the
    record in front is due is left asleep (what is pushed goes behind).
*/
class ClockFifo
{
public:
    static constexpr int capacity = 4096;

    /** Producer: appends a record; false when the FIFO is full (the record is dropped). */
    bool push (const ClockEvent& event) noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToWrite (1, start1, size1, start2, size2);
        if (size1 > 0)
            events[(size_t) start1] = event;
        fifo.finishedWrite (size1);
        wakeup.wakeAt (event.dueMs);
        return size1 > 0;
    }

    /** Consumer: copies the oldest record without removing it; false when empty. */
    bool front (ClockEvent& out) const noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        if (size1 <= 0)
            return false;
        out = events[(size_t) start1];
        return true;
    }

    /** Consumer: removes the oldest record. */
    void pop() noexcept
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);
        fifo.finishedRead (size1);
    }

    int numReady() const noexcept { return fifo.getNumReady(); }
    int freeSpace() const noexcept { return fifo.getFreeSpace(); }

    /** Consumer: forgets everything queued. */
    void reset() noexcept { fifo.reset(); }

    /** The slot `index` of the storage as it is now: a measurement that ran the FIFO
        from empty once can find each record it sent there afterwards. */
    const ClockEvent& slot (int index) const noexcept { return events[(size_t) index]; }

    /** What the consumer sleeps on; others with work for it may wake it too. */
    Wakeup& consumerWakeup() noexcept { return wakeup; }

private:
    juce::AbstractFifo fifo { capacity };
    std::array<ClockEvent, capacity> events {};
    Wakeup wakeup;
};
} // namespace kiv
