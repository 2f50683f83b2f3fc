#pragma once

#include "midi/DeviceLink.h"

#include <juce_core/juce_core.h>

namespace kiv
{
/** The ports the user chose, by name, and whether their devices are there. Every two
    seconds it closes a port whose device has vanished and reopens it when a device of
    the same name is back, so pulling and replugging a MIDI interface needs no user
    action. A device pulled and plugged back between two scans is found by its new
    identifier: the port on the old plug is dead, so it is opened again. Message thread
    only; owned by the sync engine.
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

private:
    friend struct EngineProbe;

    juce::String out, in;
    bool outGone = false, inGone = false;
    double nextScanAt = 0.0;
};
} // namespace kiv
