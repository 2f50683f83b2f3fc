#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace kiv
{
/** Which plug-in instance of this process drives which output port, by device name.

    A user who duplicates a track gets a second instance that picks the same send port,
    and a KIV fed by two clocks at once runs at double speed. So one instance at a time
    may have a port open for sending: a link claims the name before it opens the port
    and gives the claim back once the port is closed. The input is not claimed: two
    instances listening to one KIV both hear it, and listening changes nothing for it.

    Instances in other processes (another host, or the same host running plug-ins out
    of process) are not seen here; the system lets them open the port as before.

    Message thread (any thread that opens or closes ports); never the audio or clock
    threads. The lock is held only for a lookup.
*/
class OutputClaims
{
public:
    /** The claims of this process. */
    static OutputClaims& get();

    /** True when `name` is free or already `owner`'s, and then `owner`'s. */
    bool claim (const juce::String& name, const void* owner);

    /** Gives back every claim of `owner` except the one on `name` (empty: all of them). */
    void keepOnly (const void* owner, const juce::String& name);

    /** How many claims have been given back so far: an instance waiting for a port
        another holds looks again when this moves, rather than at its next scan. Any
        thread, without the lock. */
    uint32_t released() const noexcept { return releases.load (std::memory_order_acquire); }

private:
    std::mutex lock;
    std::map<juce::String, const void*> owners;
    std::atomic<uint32_t> releases { 0 };
};
} // namespace kiv
