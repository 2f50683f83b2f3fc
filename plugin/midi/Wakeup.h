#pragma once

#include <atomic>
#include <cstdint>

namespace kiv
{
/** Lets one thread sleep until a deadline or until another thread has work for it,
    without polling.

    The sleeping side is one thread: it arms, looks for work once more, then sleeps.
    The waking side is any thread, real-time ones included: wake() takes no lock,
    allocates nothing, and enters the kernel only while the sleeper is armed (and
    then with a futex wake on Linux, a semaphore signal on macOS), so a producer that
    pushes while its consumer is busy pays one atomic load.

    A sleeper says what may wake it: everything, or only urgent wakes. The clock
    thread, asleep until a byte's due time, need not hear that the audio thread queued
    another byte behind it; it must hear that the sender handed it a message.

    Deadlines are absolute, on juce's high-resolution millisecond counter (the
    system's monotonic clock), so a sleep is never lengthened by the time it took to
    compute it.

    Work that is due at a known moment (a clock byte) need not wake the sleeper now
    only for it to sleep again until then: wakeAt() moves the sleep's end to that
    moment instead, so the clock thread wakes once per byte, at its due time. On Linux
    the sleeper waits in ppoll on an eventfd (wakes now) and a timerfd (wakes at a
    moment a waker set); its own deadline is ppoll's timeout, so a waker can only ever
    end a sleep sooner. Elsewhere wakeAt() is a routine wake.
*/
class Wakeup
{
public:
    enum class Listen
    {
        urgentOnly = 1,
        everything = 2
    };

    enum class Urgency
    {
        routine = 1, ///< only a sleeper that listens to everything
        urgent = 2   ///< any sleeper
    };

    Wakeup();
    ~Wakeup();

    /** Sleeper: announces the sleep. Look for work after this, then call sleep() with
        the ticket; a wake() in between makes that sleep return at once. */
    uint32_t arm (Listen what) noexcept;

    /** Sleeper: changed its mind after arm() (it found work). */
    void disarm() noexcept { listening.store (0, std::memory_order_relaxed); }

    /** Sleeper: sleeps until woken after arm(), until `deadlineMs` (0: none), or a
        spurious return; the caller looks for work again either way. Disarms. */
    void sleep (uint32_t ticket, double deadlineMs) noexcept;

    /** Any thread: wakes the sleeper if it is armed for this urgency. Call it after
        publishing the work. */
    void wake (Urgency urgency) noexcept;

    /** One producing thread only (the audio thread): routine work published that is
        due at `dueMs`. A sleeper listening to everything sleeps on until then (or its
        own deadline, if sooner) instead of waking now. */
    void wakeAt (double dueMs) noexcept;

    /** Times wake() found a sleeper to wake; for tests and the benchmark. */
    uint32_t wakesDelivered() const noexcept { return delivered.load (std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> word { 0 };
    std::atomic<int> listening { 0 }; // 0, or the Listen the sleeper armed with
    std::atomic<uint32_t> delivered { 0 };
    std::atomic<uint32_t> armings { 0 }; // counts arm(), so wakeAt() can tell one sleep from the next
#if defined(__linux__)
    int eventFd = -1, timerFd = -1; // both -1: the futex on `word` alone
    std::atomic<bool> timerSet { false };
    // wakeAt()'s own: the arming it last set the timer for, and the moment it set.
    uint32_t timedArming = 0;
    double timedDue = 0.0;
    bool usesFds() const noexcept { return eventFd >= 0 && timerFd >= 0; }
#endif
#if defined(__APPLE__)
    void* semaphore = nullptr; // the dispatch semaphore the sleeper waits on
#endif

    Wakeup (const Wakeup&) = delete;
    Wakeup& operator= (const Wakeup&) = delete;
};
} // namespace kiv
