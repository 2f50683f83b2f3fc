#pragma once

#include "core/ClockSettings.h"
#include "core/RestartRequest.h"
#include "midi/ClockFifo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

namespace kiv
{
/** Turns the host's transport into MIDI Start, Timing Clock and Stop records, each
    stamped with the moment it must leave the port, for the clock thread.

    Audio thread only (prepare is called by the host while no block runs). Takes no lock,
    allocates nothing and never touches the MIDI system. What the rest of the plug-in
    needs to know of the host comes out through published(), a few atomics.
*/
class HostClock
{
public:
    /** The host as the message thread sees it; each value may be a block out of date. */
    struct Published
    {
        std::atomic<double> bpm { 120.0 };
        std::atomic<bool> playing { false };
        std::atomic<double> lastBlockMs { 0.0 }; ///< when the last block ran, 0 before any
        std::atomic<bool> offline { false };     ///< the last block was a bounce or export
    };

    HostClock (ClockFifo& fifo, const ClockSettings& settings, RestartRequest& restart);

    void prepare (double sampleRate) noexcept;

    /** One block: `position` from the play head, `now` the high-resolution ms counter. */
    void scheduleClock (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples,
                        double now) noexcept;

    /** A bypassed block: a running clock gets its Stop. */
    void bypassed (double now) noexcept;

    /** A block the host renders faster than real time (a bounce or an export, which
        JUCE reports as isNonRealtime()). Such a block counts as not playing: a running
        clock gets its Stop, and the next real-time block that plays starts a fresh run. */
    void offlineBlock (double now) noexcept;

    const Published& published() const noexcept { return out; }

    /** A Start asked for by the message thread waits for the first tick of a bar. */
    bool restartWaiting() const noexcept { return restartArmed; }

    /** The state of the clock run, for tests and the benchmark. */
    bool running() const noexcept { return clockRunning; }
    double nextTickPpq() const noexcept { return nextTick; }
    double lastEndPpq() const noexcept { return lastEnd; }
    double sampleRate() const noexcept { return rate; }

private:
    void push (uint8_t status, double dueMs, bool send) noexcept;
    void pushStart (double dueMs, bool send) noexcept;
    /** Takes a new request of the message thread, if any, and arms it; a request that
        stops the KIV first gets its Stop now (due `stopDueMs`) when the clock runs. */
    void takeRestartRequest (double stopDueMs, bool send) noexcept;
    /** The armed request needs no Start of its own: the clock stops, or starts afresh. */
    void settleRestart() noexcept;
    /** False, and the request settled, when the message thread has withdrawn it. */
    bool restartStillWanted() noexcept;

    ClockFifo& fifo;
    const ClockSettings& settings;
    RestartRequest& restart;
    Published out;

    double rate = 44100.0;
    bool clockRunning = false;
    double nextTick = 0.0;
    double lastEnd = 0.0;
    uint32_t restartTaken = 0; ///< the request count last taken from `restart`
    bool restartArmed = false; ///< a Start goes out on the next bar's first tick
    bool restartHolds = false; ///< ... and until then the KIV is stopped and hears no tick
};
} // namespace kiv
