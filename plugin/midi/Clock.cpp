// The real-time clock thread: sends each clock byte at its due time, never before, and
// books it in the tracker's ring. It takes no lock but the output lock inside sendNow
// and allocates nothing.

#include "midi/MidiLink.h"

#include <chrono>
#include <thread>

#if JUCE_LINUX
 #include <sys/prctl.h>
#endif

namespace
{
constexpr double spinWindowMs = 0.8;   // closer than this to the due time: spin
constexpr double wakeEarlyMs = 0.4;    // sleep until this much before the due time
constexpr long maxSleepUs = 5000;      // long waits are cut into slices
constexpr long idlePollUs = 500;       // poll interval while nothing is queued

void sleepMicroseconds (long us)
{
    std::this_thread::sleep_for (std::chrono::microseconds (us));
}

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

/** What the row panels show starts over at every Start and Stop. */
void bumpAllGenerations (kiv::Tracker& tracker) noexcept
{
    for (auto& g : tracker.generation)
        g.fetch_add (1);
}
} // namespace

MidiLink::Clock::Clock (MidiLink& owner) : juce::Thread ("KIV clock"), link (owner) {}

void MidiLink::Clock::run()
{
   #if JUCE_LINUX
    // The kernel may otherwise let a short sleep overrun by its default 50 µs of slack,
    // which eats into the 0.4 ms the thread wakes early.
    prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
   #endif

    auto& fifo = link.clockFifo;
    auto& tracker = link.tracker;

    while (! threadShouldExit())
    {
        int start1, size1, start2, size2;
        fifo.prepareToRead (1, start1, size1, start2, size2);

        if (size1 <= 0)
        {
            sleepMicroseconds (idlePollUs);
            continue;
        }

        // A copy: the producer may reuse the slot as soon as it has been released below.
        const ClockEvent event = link.clockEvents[start1];

        double now = nowMs();
        const double ahead = event.dueMs - now;
        if (ahead > spinWindowMs)
        {
            const auto us = (long) ((ahead - wakeEarlyMs) * 1000.0);
            sleepMicroseconds (juce::jmin (us, maxSleepUs));
            continue; // look at the same record again: a new one can't overtake it
        }

        while (now < event.dueMs)
            now = nowMs();

        // The moment booked is the due moment; a send held up behind the sender's
        // message does not shift it.
        const double t = now;

        const auto slot = [&tracker] { return (size_t) (tracker.ringCount.load (std::memory_order_relaxed) % kiv::Tracker::ringSize); };

        switch (event.status)
        {
            case 0xF8:
            {
                tracker.ring[slot()] = { t, tracker.tickCounter, tracker.runId.load (std::memory_order_relaxed) };
                ++tracker.tickCounter;
                tracker.ringCount.fetch_add (1, std::memory_order_release);
                break;
            }

            case 0xFA:
            {
                // The marker carries the new run number before the run is published, so a
                // reader that sees the new runId also finds where the run began.
                const int32_t run = tracker.runId.load (std::memory_order_relaxed) + 1;
                tracker.tickCounter = 0;
                tracker.ring[slot()] = { t, -1, run };
                tracker.ringCount.fetch_add (1, std::memory_order_release);
                tracker.runId.store (run, std::memory_order_release);
                tracker.running = true;
                bumpAllGenerations (tracker);
                break;
            }

            case 0xFC:
                tracker.running = false;
                bumpAllGenerations (tracker);
                break;

            default:
                break;
        }

        // Booked first, sent second: the device may answer a pulse within a millisecond,
        // and an answer must never find the ring without the pulse it answers, even when
        // this thread is preempted right after the send.
        if (event.send)
            link.sendNow (&event.status, 1);

        fifo.finishedRead (1);
    }
}
