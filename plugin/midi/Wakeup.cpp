// The sleeper's announcement (`listening`) and the waker's work are ordered like a
// Dekker pair: the sleeper stores `listening` and then looks for work; the waker
// publishes work and then loads `listening`, each with a full fence between. So either
// the waker sees the sleeper armed (and bumps the word, which makes a sleep on the old
// ticket return at once, and wakes it), or the sleeper's look for work finds what the
// waker published. No wake is lost and no lock is needed.

#include "midi/Wakeup.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

#if JUCE_LINUX
# include <climits>
# include <ctime>
# include <linux/futex.h>
# include <sys/syscall.h>
# include <unistd.h>
#elif JUCE_MAC || JUCE_IOS
# include <dispatch/dispatch.h>
#else
# include <chrono>
# include <thread>
#endif

namespace kiv
{
#if ! JUCE_LINUX
namespace
{
double nowMs() noexcept { return juce::Time::getMillisecondCounterHiRes(); }

# if ! (JUCE_MAC || JUCE_IOS)
// Without a wake-up the system offers here, a sleep is cut short this often so that
// work is found within it.
constexpr double fallbackSliceMs = 1.0;
# endif
} // namespace
#endif

Wakeup::Wakeup()
{
#if JUCE_MAC || JUCE_IOS
    semaphore = (void*) dispatch_semaphore_create (0);
#endif
}

Wakeup::~Wakeup()
{
#if JUCE_MAC || JUCE_IOS
    dispatch_release ((dispatch_semaphore_t) semaphore);
#endif
}

uint32_t Wakeup::arm (Listen what) noexcept
{
    const auto ticket = word.load (std::memory_order_seq_cst);
    listening.store ((int) what, std::memory_order_seq_cst);
    std::atomic_thread_fence (std::memory_order_seq_cst); // before the caller looks for work
    return ticket;
}

void Wakeup::sleep (uint32_t ticket, double deadlineMs) noexcept
{
#if JUCE_LINUX
    // FUTEX_WAIT_BITSET takes an absolute time on CLOCK_MONOTONIC, the clock behind
    // juce's high-resolution counter.
    timespec at {};
    timespec* until = nullptr;
    if (deadlineMs > 0.0)
    {
        const double ms = std::max (0.0, deadlineMs);
        at.tv_sec = (time_t) (ms / 1000.0);
        at.tv_nsec = (long) ((ms - (double) at.tv_sec * 1000.0) * 1.0e6);
        at.tv_nsec = std::clamp (at.tv_nsec, 0L, 999999999L);
        until = &at;
    }
    syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAIT_BITSET_PRIVATE, ticket, until, nullptr,
             FUTEX_BITSET_MATCH_ANY);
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
    syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
#elif JUCE_MAC || JUCE_IOS
    dispatch_semaphore_signal ((dispatch_semaphore_t) semaphore);
#endif
}
} // namespace kiv
