#pragma once

#include "core/ProjectBlock.h"

#include <mutex>
#include <optional>

namespace kiv
{
/** Where the host's state calls meet the message thread. A host may save or restore a
    project on any thread; the ports, the chain records and the engine's resets belong
    to the message thread. A restore posts what it read here and the message thread
    applies it on its next tick; a save reads what the message thread last published,
    or the restore still waiting, which is newer.

    The lock is only ever taken by the message thread and the host's state calls, never
    by the audio or clock thread, and never held across anything but a copy.
*/
class ProjectMailbox
{
public:
    /** What a save writes besides the parameters and the clock and window settings. */
    struct Extras
    {
        juce::String outPort, inPort;
        std::array<BeforeChain, 3> beforeChain {};
    };

    /** Any thread: a restored project for the message thread to apply. */
    void post (ProjectBlock block)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        pending = std::move (block);
    }

    /** Message thread: the restore waiting to be applied, if any. */
    std::optional<ProjectBlock> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        auto out = std::move (pending);
        pending.reset();
        return out;
    }

    /** Message thread: the extras as they are now. */
    void publish (const Extras& now)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        current = now;
    }

    /** Any thread: the extras a save must write, and the restore still waiting (whose
        clock and window settings are then the ones to save too). */
    Extras extras (std::optional<ProjectBlock>& waiting) const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        waiting = pending;
        if (pending)
            return { pending->outPort, pending->inPort, pending->beforeChain };
        return current;
    }

    /** Held by a restore while it writes the parameters, so that the message thread
        never mistakes half a project for the user's edits. The message thread only ever
        tries it and never waits. */
    std::mutex& restoreMutex() noexcept { return restoring; }

private:
    mutable std::mutex mutex;
    std::mutex restoring;
    std::optional<ProjectBlock> pending;
    Extras current;
};
} // namespace kiv
