#pragma once

#include "midi/DeviceLink.h"

#include <juce_core/juce_core.h>

namespace kiv
{
/** The ports the user chose, by name, and whether their devices are there. A scan
    closes a port whose device has vanished and reopens it when a device of the same
    name is back, so pulling and replugging a MIDI interface needs no user action. A
    device pulled and plugged back between two scans is found by its new identifier, or
    by its port's lost connection: the port on the old plug is dead, so it is opened
    again.

    When it scans: soon after the system says a device came or went, or another instance
    gave a send port up (DeviceLink::deviceChanges), once that news has been quiet for
    `settleMs`: a replug arrives as a burst (the device's client, then each of its
    ports), and one scan that sees the device whole serves the burst. And every two
    seconds in any case, for a system that says nothing (macOS here) and news missed.
    Message thread only; owned by the sync engine.
*/
class PortWatch
{
public:
    /** The names the user chose (empty: none). The next run opens them. */
    void choose (const juce::String& outName, const juce::String& inName);
    void chooseOutput (const juce::String& name);
    void chooseInput (const juce::String& name);

    /** Scans at the next run instead of waiting for the interval. */
    void scanSoon() noexcept { nextScanAt = 0.0; }

    /** Scans when due. True when the send port was opened anew on a device plugged back
        between two scans: to the sync engine that is a port just opened. */
    bool run (DeviceLink& link, double now);

    double nextScanAtMs() const noexcept { return nextScanAt; }
    const juce::String& outName() const noexcept { return out; }
    const juce::String& inName() const noexcept { return in; }
    bool outMissing() const noexcept { return outGone; }
    bool inMissing() const noexcept { return inGone; }

    static constexpr double scanIntervalMs = 2000.0;
    /** How long the news of a device must have been quiet before the scan it asks for. */
    static constexpr double settleMs = 100.0;

private:
    friend struct EngineProbe;

    /** True when a scan is due at `now`: its interval is up, or news of a device has
        settled. */
    bool due (const DeviceLink& link, double now);

    juce::String out, in;
    bool outGone = false, inGone = false;
    double nextScanAt = 0.0;
    uint32_t changesSeen = 0;  ///< the link's count of device news at the last look
    bool newsWaiting = false;  ///< news came that no scan has seen yet
    double newsSettledAt = 0.0; ///< ... and it has settled from this moment on
};
} // namespace kiv
