#pragma once

#include <atomic>
#include <cstdint>

namespace kiv
{
/** The message thread's request that the KIV be started again on the next bar line,
    and the audio thread's answer.

    A KIV that missed the Start of the song (the port to it was closed, it was unplugged,
    switched off or on a clock of its own) waits for the next one while the clock runs
    on; only the audio thread, which places every clock byte on the host's timeline,
    knows where the next bar line falls. So the message thread asks, and the audio
    thread queues a Start on the first tick of the next bar and says it did (stopping
    the KIV until then where the request says so).

    Owned by the processor. `asked` and `withdrawn` are written by the message thread
    only, `served` and `lastStartMs` by the audio thread only; each is an atomic of its
    own, so neither side waits for the other.
*/
struct RestartRequest
{
    /** Message thread: one more request (a request not served yet is not repeated).
        With `stopFirst` the KIV is stopped at once and hears no clock until the bar: one
        that ran on through the pulses it missed would otherwise play out of step until
        then, and what it played would mislead the listening. */
    void ask (bool stopFirst) noexcept
    {
        stopsFirst.store (stopFirst, std::memory_order_relaxed);
        asked.fetch_add (1, std::memory_order_release);
    }

    /** Message thread: the newest request is no longer wanted; a bar line that has not
        come yet passes without a Start. */
    void withdraw() noexcept { withdrawn.store (asked.load (std::memory_order_relaxed), std::memory_order_release); }

    /** Any thread: a request is waiting for its bar line. */
    bool pending() const noexcept
    {
        const uint32_t a = asked.load (std::memory_order_acquire);
        return a != served.load (std::memory_order_acquire) && a != withdrawn.load (std::memory_order_acquire);
    }

    std::atomic<uint32_t> asked { 0 };     ///< requests made, counted
    std::atomic<uint32_t> withdrawn { 0 }; ///< the count of the request last withdrawn
    std::atomic<bool> stopsFirst { false }; ///< the newest request stops the KIV until its bar
    std::atomic<uint32_t> served { 0 }; ///< the count the audio thread has carried out (or
                                        ///< dropped: a clock that stops starts afresh anyway)
    std::atomic<double> lastStartMs { 0.0 }; ///< when the newest Start is due to leave, 0 before any
};

static_assert (std::atomic<uint32_t>::is_always_lock_free && std::atomic<double>::is_always_lock_free,
               "the audio thread reads and writes the request every block");
} // namespace kiv
