#pragma once

#include "core/ClockSettings.h"
#include "core/FooterFacts.h"
#include "core/HostClock.h"
#include "core/Parameters.h"
#include "core/UserSettingsFile.h"
#include "core/SyncEngine.h"
#include "core/WindowSize.h"
#include "device/HostTexts.h"
#include "device/SetupCheck.h"
#include "device/Tracker.h"
#include "midi/MidiLink.h"

#include <array>

namespace kiv
{
/** What a row panel shows of the device, read at one moment. */
struct RowReadout
{
    int playhead = 0;               ///< step 1..16 the row plays now, 0 when unknown or
                                    ///< the KIV is not known to follow our clock
    int generation = 0;             ///< changes whenever what the row shows starts over
    std::array<float, 16> value {}; ///< knob 0..1, or < 0 when not heard yet
    std::array<int, 16> data1 {}, data2 {};
    int lastKind = 0; ///< the kind of the row's last message (1 note .. 4 program)
    bool valueSeen = false;
    bool running = false; ///< our clock is running
    int channelKind = 0;  ///< the signature last heard on the row's channel
    TrackerConfig pushed; ///< the row settings the tracker works with
    bool outputChosen = false;    ///< a port to the KIV's MIDI IN is chosen
    bool outputOpen = false;
    bool inputOpen = false;
    bool portMissing = false;     ///< a chosen port's device is not connected
    bool silent = false;          ///< the cable check finds the KIV silent (the footer's alarm)
    bool ownClock = false;        ///< the KIV runs on its own clock (the footer's alarm, or
                                  ///< the follow verdict while our clock runs)
    bool settingsIgnored = false; ///< the KIV plays other settings than it was sent
    int kivChannel = 0;          ///< ... and takes them on this channel, not ours (0: not known)
    int remoteChannel = defaultRemoteChannel; ///< the channel the plug-in sends the settings on
};

/** The plug-in as the editor and the demo see it: the user's commands (ports, clock,
    cable check, full send, window size) and snapshots of what to show (footer, setup
    check, banner, each row's readout).

    Message thread only. It owns nothing of its own: it is a narrow door onto the parts
    the processor owns, so that no component reaches into them.
*/
class Controller
{
public:
    Controller (Parameters& parameters, SyncEngine& engine, MidiLink& link, Tracker& tracker, ClockSettings& clock,
                WindowSize& window, UserSettingsFile& defaults, const HostClock::Published& host);

    // Commands ------------------------------------------------------------------------
    /** The user picked the port wired to the KIV's MIDI IN / OUT: opened now, remembered
        for new instances. */
    void chooseOutput (const juce::String& name);
    void chooseInput (const juce::String& name);
    void setClockSource (ClockSource source);
    void setClockOffset (int ms);
    void setCableCheck (bool on);
    void sendAll();
    /** Stores the ports, clock and remote channel as the defaults of new instances. */
    void saveAsDefaults();
    /** Writes the cable-check switch as it is to the per-user file. */
    void storeCableCheck();

    // The editor window's size --------------------------------------------------------
    WindowSize& window() noexcept { return windowSize; }
    double storedScale (double missing) const { return defaults.scale (missing); }
    void storeScale (double scale) { defaults.setScale (scale); }
    void forgetStoredScale() { defaults.forgetScale(); }
    void flushDefaults() { defaults.flush(); }
    /** True when the per-user file was there but refused, so this instance ignores it. */
    bool storedDefaultsRefused() const noexcept { return ! defaults.fileWasReadable(); }

    // Snapshots -----------------------------------------------------------------------
    FooterFacts footerFacts() const;
    SetupInput setupInput (double nowMs) const;
    juce::String banner (double nowMs) const { return engine.banner (nowMs); }
    RowReadout rowReadout (int row) const;

    juce::String chosenOutput() const { return engine.portWatch().outName(); }
    juce::String chosenInput() const { return engine.portWatch().inName(); }
    ClockSource clockSource() const noexcept { return clock.source.load(); }
    int clockOffset() const noexcept;
    bool cableCheckOn() const noexcept { return engine.cableCheckOn(); }
    /** How the system schedules the clock thread (real-time or not). */
    ClockPriority clockPriority() const noexcept;

    Parameters& parameters() noexcept { return params; }

    // The host --------------------------------------------------------------------------
    /** The texts that name the host this instance runs in (JUCE tells which at creation). */
    const HostTexts& hostTexts() const noexcept { return host.texts; }
    /** Names the host as JUCE would describe it: for a host of our own (the demo) and
        tests. Components built afterwards use it. */
    void setHost (const juce::String& description);

    /** How recent the device's last message must be to count as still arriving. */
    static constexpr double arrivingWithinMs = 3000.0;

private:
    Parameters& params;
    SyncEngine& engine;
    MidiLink& link;
    Tracker& tracker;
    ClockSettings& clock;
    WindowSize& windowSize;
    UserSettingsFile& defaults;
    const HostClock::Published& hostClock;

    struct Host
    {
        juce::String description;
        HostTexts texts;
    } host;

    JUCE_DECLARE_NON_COPYABLE (Controller)
};
} // namespace kiv
