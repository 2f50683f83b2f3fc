// The real-time clock thread: sends each clock byte at its due time, never before, and
// books it in the tracker's ring just before it goes out. Between clock bytes it writes
// the sender's configuration messages, at least 10 ms apart. Once it has settled it
// allocates nothing, takes no lock and waits for no other thread: a real-time thread
// that waited on a time-shared one would inherit that thread's delays.
//
// It never polls and never spins. With a byte queued it sleeps to that byte's due time
// on an absolute timer (the audio thread stamps each byte at least a block ahead);
// with nothing queued it sleeps until the due moment of the record the audio thread
// pushes next (the push sets the sleep's end; it does not wake the thread only for it
// to sleep again) or until the sender hands over a message, both without a lock (see
// Wakeup). So a clock byte costs one wake-up. How late a byte
// leaves is then the system's wake-up latency, the same as any sleeper's; a spinning
// thread would win a few tens of microseconds at the median, which neither a DIN cable
// (320 us a byte) nor USB MIDI (1 ms frames) passes on, at the price of a core kept
// busy and time taken from the host's audio thread.

#include "midi/MidiLink.h"

#include <algorithm>

#if JUCE_LINUX
# include <sched.h>
# include <sys/prctl.h>
#endif

namespace kiv
{
namespace
{
// A configuration message goes out only when the next clock byte is further away than
// this, so that writing it can never hold a clock byte back.
constexpr double pacedClearanceMs = 1.0;

double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }
} // namespace

MidiLink::Clock::Clock (MidiLink& owner)
    : juce::Thread ("KIV clock"),
      link (owner),
      stopWakes (owner.clockEvents.consumerWakeup())
{
    addListener (&stopWakes);
}

MidiLink::Clock::~Clock() { removeListener (&stopWakes); }

void MidiLink::Clock::book (const ClockEvent& event, double t) noexcept
{
    auto& ring = link.tracker.ring;

    switch (event.status)
    {
        case 0xF8: ring.bookTick (t); break;
        case 0xFA: ring.bookStart (t); break;
        case 0xFC: ring.bookStop(); break;
        default: break;
    }
}

void MidiLink::Clock::noteScheduling() noexcept
{
    auto got = link.clockAskedRealtime.load() ? ClockPriority::realtime : ClockPriority::normal;

#if JUCE_LINUX
    // What the kernel says, not what was asked for: a thread can be started and still
    // end up time-shared (a container that ignores the request, for one).
    // Asked of the kernel directly: glibc's pthread_getschedparam takes the thread's
    // own lock, and this also runs after the thread has settled.
    const int policy = sched_getscheduler (0);
    if (policy >= 0)
        got = (policy == SCHED_RR || policy == SCHED_FIFO) ? ClockPriority::realtime : ClockPriority::normal;
#endif

    link.clockScheduling = got;
}

void MidiLink::Clock::run()
{
#if JUCE_LINUX
    // A time-shared thread's timed sleeps may overrun by the kernel's default 50 us of
    // slack; a real-time one has none anyway.
    prctl (PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif

    noteScheduling();
    placement.prepare();

    // Starting a thread allocates (JUCE's thread-local bookkeeping, the thread's name);
    // everything from here on must not.
    link.clockSettled = true;

    auto& fifo = link.clockEvents;
    auto& mailbox = link.paced;
    auto& wakeup = fifo.consumerWakeup();

    // The configuration message taken from the mailbox and not yet written, and the
    // earliest moment it may be.
    unsigned char message[PacedMailbox::maxBytes];
    int messageSize = 0;
    double messageAllowedAt = 0.0;

    while (! threadShouldExit())
    {
        if (placement.follow (link.audioThreadPriority.load (std::memory_order_relaxed)))
            noteScheduling();

        if (messageSize == 0 && mailbox.full.load (std::memory_order_acquire))
        {
            messageSize = mailbox.size;
            std::copy (mailbox.bytes, mailbox.bytes + messageSize, message);
            mailbox.full.store (false, std::memory_order_release); // the sender may hand the next
            link.senderWakeup.wake (Wakeup::Urgency::urgent);
        }

        // A copy: the producer may reuse the slot as soon as it has been released below.
        ClockEvent event;
        const bool haveEvent = fifo.front (event);
        const double now = nowMs();

        if (haveEvent && now >= event.dueMs)
        {
            // Booked at the moment it leaves (its due moment unless the record came
            // late). The byte is booked before it leaves: the
            // device's answer to it may arrive while this thread is still inside the
            // send or is preempted just after it, and the input analysis must then
            // already find the tick it answers, or it places the answer on the tick
            // before.
            book (event, now);

            if (event.send)
                link.sendNow (&event.status, 1);

            fifo.pop();
            continue;
        }

        const bool byteClear = ! haveEvent || event.dueMs - now > pacedClearanceMs;
        if (messageSize > 0 && now >= messageAllowedAt && byteClear)
        {
            link.sendNow (message, messageSize);
            // Counted from the end of the write: the gap is what the device sees.
            messageAllowedAt = nowMs() + pacedGapMs;
            messageSize = 0;
            ++link.pacedDone;
            continue;
        }

        // Nothing to do now: sleep until the byte in front is due, or the message held
        // may go, whichever is first. A message that would fall within the clearance
        // of the byte waits for the byte.
        // (A message allowed already is held only by the byte's clearance.)
        double deadline = haveEvent ? event.dueMs : 0.0;
        if (messageSize > 0 && messageAllowedAt > now
            && (! haveEvent || messageAllowedAt < event.dueMs - pacedClearanceMs))
            deadline = messageAllowedAt;

        // With a byte in front, what the audio thread pushes goes behind it; only the
        // sender's hand-over or a stop needs this thread earlier.
        const auto ticket = wakeup.arm (haveEvent ? Wakeup::Listen::urgentOnly : Wakeup::Listen::everything);
        const bool workArrived =
            (! haveEvent && fifo.numReady() > 0) || (messageSize == 0 && mailbox.full.load (std::memory_order_acquire));
        if (workArrived || threadShouldExit())
        {
            wakeup.disarm();
            continue;
        }
        wakeup.sleep (ticket, deadline);
    }
}
} // namespace kiv
