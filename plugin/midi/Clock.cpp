// The real-time clock thread: sends each clock byte at its due time, never before, and
// books it in the tracker's ring just before it goes out. Between clock bytes it writes
// the sender's configuration messages, at least 10 ms apart. Once it has settled it
// allocates nothing, takes no lock and waits for no other thread: a real-time thread
// that waited on a time-shared one would inherit that thread's delays.

#include "midi/MidiLink.h"

#include <algorithm>
#include <chrono>
#include <thread>

#if JUCE_LINUX
# include <pthread.h>
# include <sys/prctl.h>
#endif

namespace kiv
{
namespace
{
constexpr double spinWindowMs = 0.8; // closer than this to the due time: spin
constexpr double wakeEarlyMs = 0.4;  // sleep until this much before the due time
constexpr long maxSleepUs = 5000;    // long waits are cut into slices
constexpr long idlePollUs = 500;     // poll interval while nothing is queued
constexpr long minSleepUs = 50;
// A configuration message goes out only when the next clock byte is further away than
// this, so that writing it can never hold a clock byte back.
constexpr double pacedClearanceMs = 1.0;

void sleepMicroseconds (long us) { std::this_thread::sleep_for (std::chrono::microseconds (us)); }

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

MidiLink::Clock::Clock (MidiLink& owner) : juce::Thread ("KIV clock"), link (owner) {}

void MidiLink::Clock::book (const ClockEvent& event, double t) noexcept
{
    auto& tracker = link.tracker;

    switch (event.status)
    {
        case 0xF8:
            tracker.book ({ t, tracker.tickCounter, tracker.runId.load (std::memory_order_relaxed) });
            ++tracker.tickCounter;
            break;

        case 0xFA:
        {
            // The marker carries the new run number before the run is published, so a
            // reader that sees the new runId also finds where the run began.
            const int32_t run = tracker.runId.load (std::memory_order_relaxed) + 1;
            tracker.tickCounter = 0;
            tracker.book ({ t, -1, run });
            tracker.runId.store (run, std::memory_order_release);
            tracker.running = true;
            tracker.clockChanges.fetch_add (1); // what the row panels show starts over
            break;
        }

        case 0xFC:
            tracker.running = false;
            tracker.clockChanges.fetch_add (1);
            break;

        default: break;
    }
}

void MidiLink::Clock::noteScheduling() noexcept
{
    auto got = link.clockAskedRealtime.load() ? ClockPriority::realtime : ClockPriority::normal;

#if JUCE_LINUX
    // What the kernel says, not what was asked for: a thread can be started and still
    // end up time-shared (a container that ignores the request, for one).
    int policy = 0;
    sched_param param {};
    if (pthread_getschedparam (pthread_self(), &policy, &param) == 0)
        got = (policy == SCHED_RR || policy == SCHED_FIFO) ? ClockPriority::realtime : ClockPriority::normal;
#endif

    link.clockScheduling = got;
}

void MidiLink::Clock::run()
{
#if JUCE_LINUX
    // The kernel may otherwise let a short sleep overrun by its default 50 µs of slack,
    // which eats into the 0.4 ms the thread wakes early.
    prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif

    noteScheduling();

    // Starting a thread allocates (JUCE's thread-local bookkeeping, the thread's name);
    // everything from here on must not.
    link.clockSettled = true;

    auto& fifo = link.clockEvents;
    auto& mailbox = link.paced;

    // The configuration message taken from the mailbox and not yet written, and the
    // earliest moment it may be.
    unsigned char message[PacedMailbox::maxBytes];
    int messageSize = 0;
    double messageAllowedAt = 0.0;

    while (! threadShouldExit())
    {
        if (messageSize == 0 && mailbox.full.load (std::memory_order_acquire))
        {
            messageSize = mailbox.size;
            std::copy (mailbox.bytes, mailbox.bytes + messageSize, message);
            mailbox.full.store (false, std::memory_order_release); // the sender may hand the next
        }

        // A copy: the producer may reuse the slot as soon as it has been released below.
        ClockEvent event;
        const bool haveEvent = fifo.front (event);
        double now = nowMs();

        if (messageSize > 0 && now >= messageAllowedAt && (! haveEvent || event.dueMs - now > pacedClearanceMs))
        {
            link.sendNow (message, messageSize);
            // Counted from the end of the write: the gap is what the device sees.
            messageAllowedAt = nowMs() + pacedGapMs;
            messageSize = 0;
            ++link.pacedDone;
            continue;
        }

        if (! haveEvent)
        {
            const auto untilMessage = messageSize > 0 ? (long) ((messageAllowedAt - now) * 1000.0) : idlePollUs;
            sleepMicroseconds (juce::jlimit (minSleepUs, idlePollUs, untilMessage));
            continue;
        }

        const double ahead = event.dueMs - now;
        if (ahead > spinWindowMs)
        {
            auto us = (long) ((ahead - wakeEarlyMs) * 1000.0);
            if (messageSize > 0)
                us = juce::jmin (us, juce::jmax (minSleepUs, (long) ((messageAllowedAt - now) * 1000.0)));
            sleepMicroseconds (juce::jmin (us, maxSleepUs));
            continue; // look at the same record again: a new one can't overtake it
        }

        while (now < event.dueMs)
            now = nowMs();

        // The moment booked is the due moment; a send held up behind the sender's
        // message does not shift it. The byte is booked before it leaves: the device's
        // answer to it may arrive while this thread is still inside the send or is
        // preempted just after it, and the input analysis must then already find the
        // tick it answers, or it places the answer on the tick before.
        book (event, now);

        if (event.send)
            link.sendNow (&event.status, 1);

        fifo.pop();
    }
}
} // namespace kiv
