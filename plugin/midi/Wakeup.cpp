// The sleeper's announcement (`listening`) and the waker's work are ordered like a
// Dekker pair: the sleeper stores `listening` and then looks for work; the waker
// publishes work and then loads `listening`, each with a full fence between. So either
// the waker sees the sleeper armed (and bumps the word, which makes a sleep on the old
// ticket return at once, and wakes it), or the sleeper's look for work finds what the
// waker published. No wake is lost and no lock is needed.
//
// wakeAt() on Linux sets a timerfd the sleeper polls beside its eventfd. Only a sleep
// listening to everything is moved, only ever to an earlier moment (the waker keeps the
// moment it set for the current arming), and the sleeper's own deadline is ppoll's
// timeout: a timer set late, for a sleep that has already ended, can only end a later
// sleep early (one spurious return), never make one longer. arm() clears a timer left
// from the sleep before, before it announces the new one, so it never clears one set
// for the new sleep.

#include "midi/Wakeup.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

#if JUCE_LINUX
# include <climits>
# include <ctime>
# include <linux/futex.h>
# include <poll.h>
# include <sys/eventfd.h>
# include <sys/syscall.h>
# include <sys/timerfd.h>
# include <unistd.h>
#elif JUCE_MAC || JUCE_IOS
# include <dispatch/dispatch.h>
#else
# include <chrono>
# include <thread>
#endif

namespace kiv
{
namespace
{
double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

#if JUCE_LINUX
timespec timespecOf (double ms) noexcept
{
    timespec t {};
    ms = std::max (0.0, ms);
    t.tv_sec = (time_t) (ms / 1000.0);
    t.tv_nsec = std::clamp ((long) ((ms - (double) t.tv_sec * 1000.0) * 1.0e6), 0L, 999999999L);
    return t;
}
#endif

#if ! (JUCE_LINUX || JUCE_MAC || JUCE_IOS)
// Without a wake-up the system offers here, a sleep is cut short this often so that
// work is found within it.
constexpr double fallbackSliceMs = 1.0;
#endif
} // namespace

Wakeup::Wakeup()
{
#if JUCE_LINUX
    eventFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    timerFd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (! usesFds())
    {
        // Out of descriptors: the futex alone still works, wakeAt() as a routine wake.
        if (eventFd >= 0)
            close (eventFd);
        if (timerFd >= 0)
            close (timerFd);
        eventFd = timerFd = -1;
    }
#elif JUCE_MAC || JUCE_IOS
    semaphore = (void*) dispatch_semaphore_create (0);
#endif
}

Wakeup::~Wakeup()
{
#if JUCE_LINUX
    if (usesFds())
    {
        close (eventFd);
        close (timerFd);
    }
#elif JUCE_MAC || JUCE_IOS
    dispatch_release ((dispatch_semaphore_t) semaphore);
#endif
}

uint32_t Wakeup::arm (Listen what) noexcept
{
#if JUCE_LINUX
    if (usesFds() && timerSet.exchange (false, std::memory_order_acq_rel))
    {
        const itimerspec off {};
        timerfd_settime (timerFd, 0, &off, nullptr);
    }
#endif
    const auto ticket = word.load (std::memory_order_seq_cst);
    armings.fetch_add (1, std::memory_order_seq_cst);
    listening.store ((int) what, std::memory_order_seq_cst);
    std::atomic_thread_fence (std::memory_order_seq_cst); // before the caller looks for work
    return ticket;
}

void Wakeup::sleep (uint32_t ticket, double deadlineMs) noexcept
{
#if JUCE_LINUX
    if (usesFds())
    {
        pollfd fds[2] { { eventFd, POLLIN, 0 }, { timerFd, POLLIN, 0 } };
        if (word.load (std::memory_order_seq_cst) == ticket)
        {
            // ppoll's timeout is relative: counted from a moment after `now`, it ends a
            // little after the deadline, never before.
            timespec left {};
            if (deadlineMs > 0.0)
                left = timespecOf (deadlineMs - nowMs());
            ppoll (fds, 2, deadlineMs > 0.0 ? &left : nullptr, nullptr);
        }
        else
        {
            fds[0].revents = POLLIN; // woken before the sleep began: take the count
        }

        uint64_t count = 0;
        if ((fds[0].revents & POLLIN) != 0)
        {
            [[maybe_unused]] const auto got = read (eventFd, &count, sizeof count);
        }
        if ((fds[1].revents & POLLIN) != 0)
        {
            // Expired, so a one-shot timer is disarmed already: the next arm() need not.
            // (One set again meanwhile and left armed only costs a spurious return.)
            [[maybe_unused]] const auto got = read (timerFd, &count, sizeof count);
            timerSet.store (false, std::memory_order_relaxed);
        }
    }
    else
    {
        // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC, the clock behind
        // juce's high-resolution counter.
        timespec at = timespecOf (deadlineMs);
        syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAIT_BITSET_PRIVATE, ticket,
                 deadlineMs > 0.0 ? &at : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
    }
#elif JUCE_MAC || JUCE_IOS
    // A semaphore counts: a wake between arm() and here leaves a count behind and this
    // wait returns at once. A count left by a wake that came after the sleeper had
    // already found its work only costs one spurious return.
    if (word.load (std::memory_order_seq_cst) == ticket)
    {
        auto when = DISPATCH_TIME_FOREVER;
        if (deadlineMs > 0.0)
            when = dispatch_time (DISPATCH_TIME_NOW, (int64_t) (std::max (0.0, deadlineMs - nowMs()) * 1.0e6));
        dispatch_semaphore_wait ((dispatch_semaphore_t) semaphore, when);
    }
#else
    const double sliceMs = deadlineMs > 0.0 ? std::min (deadlineMs - nowMs(), fallbackSliceMs) : fallbackSliceMs;
    if (word.load (std::memory_order_seq_cst) == ticket && sliceMs > 0.0)
        std::this_thread::sleep_for (std::chrono::microseconds ((long) (sliceMs * 1000.0)));
#endif
    listening.store (0, std::memory_order_relaxed);
}

void Wakeup::wake (Urgency urgency) noexcept
{
    std::atomic_thread_fence (std::memory_order_seq_cst); // the caller's work is published first
    const int armed = listening.load (std::memory_order_seq_cst);
    if (armed == 0 || (urgency == Urgency::routine && armed != (int) Listen::everything))
        return;

    word.fetch_add (1, std::memory_order_seq_cst);
    delivered.fetch_add (1, std::memory_order_relaxed);
#if JUCE_LINUX
    if (usesFds())
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto put = write (eventFd, &one, sizeof one);
    }
    else
    {
        syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
    }
#elif JUCE_MAC || JUCE_IOS
    dispatch_semaphore_signal ((dispatch_semaphore_t) semaphore);
#endif
}

void Wakeup::wakeAt (double dueMs) noexcept
{
#if JUCE_LINUX
    if (! usesFds())
    {
        wake (Urgency::routine);
        return;
    }

    std::atomic_thread_fence (std::memory_order_seq_cst); // the caller's work is published first
    if (listening.load (std::memory_order_seq_cst) != (int) Listen::everything)
        return;

    // Set for this sleep already, as soon or sooner: the sleeper wakes in time for this too.
    const auto arming = armings.load (std::memory_order_seq_cst);
    if (arming == timedArming && dueMs >= timedDue)
        return;

    itimerspec at {};
    at.it_value = timespecOf (dueMs);
    if (at.it_value.tv_sec == 0 && at.it_value.tv_nsec == 0)
        at.it_value.tv_nsec = 1; // zero would disarm it; this is long past, so at once
    timerfd_settime (timerFd, TFD_TIMER_ABSTIME, &at, nullptr);
    timerSet.store (true, std::memory_order_release);
    timedArming = arming;
    timedDue = dueMs;
    delivered.fetch_add (1, std::memory_order_relaxed);
#else
    juce::ignoreUnused (dueMs);
    wake (Urgency::routine);
#endif
}
} // namespace kiv
