#pragma once

#include "core/ClockSettings.h"
#include "core/HostClock.h"
#include "core/Parameters.h"
#include "core/PortWatch.h"
#include "core/ProjectMailbox.h"
#include "core/RestartRequest.h"
#include "core/WindowSize.h"
#include "device/CableCheck.h"
#include "device/Chain.h"
#include "device/Encoder.h"
#include "device/GapRule.h"
#include "device/Rejoin.h"
#include "device/RemoteChannelCheck.h"
#include "device/Tracker.h"
#include "midi/DeviceLink.h"

#include <array>
#include <vector>

namespace kiv
{
/** The heartbeat of the plug-in (every 10 ms, or 250 ms while idle: HeartbeatPace),
    on the message thread: sends what changed, applies the chaining and Euclidean
    follow-ups, performs the scheduled full send, keeps the tracker's view of the rows
    current, watches the ports, checks that the KIV still answers and that it takes the
    settings sent.

    Message thread only. It owns the last-seen parameter values, the full-send
    schedule, the chain records, what the tracker was last given, the port watch, the
    cable check and the remote-channel check. It reaches the device through a DeviceLink and reads the host through
    HostClock's published atomics, so a test can drive it with a plain recorder and
    explicit times.
*/
class SyncEngine
{
public:
    SyncEngine (Parameters& parameters, DeviceLink& link, Tracker& tracker, ClockSettings& clock, WindowSize& window,
                const HostClock::Published& host, RestartRequest& restart, ProjectMailbox& mailbox);

    /** One heartbeat at `now` (ms of the high-resolution counter). */
    void tick (double now);

    /** When a tick last found a parameter changed (0 before any). */
    double lastEditMs() const noexcept { return lastEdit; }

    /** Queues every setting of every row, in the device's order. */
    void sendAll();

    /** Schedules a full send at `atMs` (0 cancels it). */
    void scheduleFullSend (double atMs) noexcept { sendAllDueMs = atMs; }
    double fullSendDueMs() const noexcept { return sendAllDueMs; }

    /** Applies a restored project's ports, clock, window and chain records and starts
        the engine's view afresh. Parameters are already set by then. */
    void applyProject (const ProjectBlock& block, double now);

    /** Hands the chosen ports and the chain records to the mailbox, where a project
        save on any thread finds them. Every tick does it; a command that changes them
        does it at once. */
    void publishExtras();

    /** Takes every parameter's current value as already sent. */
    void snapshotLastSeen();
    /** The value the engine last took as sent for parameter `index` (host order). */
    int lastSeenValue (size_t index) const { return lastSeen.at (index); }

    // The parts of the heartbeat, each callable on its own.
    /** Sends what changed since the last look; true when anything had. */
    bool watchParameters();
    void chainChanged();
    void copyFromLeader (Parameters::Key what);
    void applyEuclid (int row);
    void pushTrackerConfig();
    TrackerConfig currentTrackerConfig() const;
    double expectedGapMs() const;
    void runPortWatch (double now)
    {
        if (ports.run (link, now))
            outputWasOpen = false; // the next tick sends everything, as after any opening
    }
    void cableCheckTick (double now);
    void remoteCheckTick (double now);
    /** Tells the listening when what the KIV did so far can no longer vouch for where
        it stands: another clock source, a port closed or opened, the KIV found ignoring
        the settings or taking them again. */
    void watchEvidence();
    /** Asks for a Start on the next bar line when the KIV can be reached again while the
        host plays, or may be back from silence (Rejoin). */
    void rejoinTick (double now);

    // The cable check switch (kept only in the per-user file).
    void setCableCheck (bool on);
    bool cableCheckOn() const noexcept { return cableCheck; }

    const CableCheck& cable() const noexcept { return check; }
    /** Whether the KIV plays what it was sent, or ignores it (another remote channel). */
    const RemoteChannelCheck& remoteCheck() const noexcept { return remote; }
    PortWatch& portWatch() noexcept { return ports; }
    const PortWatch& portWatch() const noexcept { return ports; }
    const TrackerConfig& lastPushedConfig() const noexcept { return lastPushed; }
    std::array<BeforeChain, 3>& beforeChain() noexcept { return before; }

    /** "THE KIV STARTS AGAIN AT THE NEXT BAR" while a Start waits for its bar line,
        "THE KIV IS ANSWERING AGAIN" for a while after the device came back, else "". */
    juce::String banner (double now) const;

    /** A Start for the KIV waits for the next bar line while the host plays. */
    bool restartWaiting() const noexcept { return audioRuns && host.playing.load() && restart.pending(); }

    /** The host's audio callback ran within the last half second at the last tick. */
    bool audioAlive() const noexcept { return audioRuns; }

    Encoder encoder() const { return Encoder { params.remoteCh->get() }; }

private:
    friend struct EngineProbe; // tests: put the engine into states a display must show

    void enqueue (const MessageList& list);
    void announce (double now);

    struct LearnedPeriods
    {
        std::array<int64_t, 4> periods {}; ///< pulses per step of rows 1..3 and the chain
        int chain = 0;                     ///< the chain they were learned under
    };
    /** The rows as far as their silences go, and the step lengths learned for them. */
    std::array<GapRow, 3> gapRows() const;
    LearnedPeriods learnedPeriods() const;

    Parameters& params;
    DeviceLink& link;
    Tracker& tracker;
    ClockSettings& clock;
    WindowSize& window;
    const HostClock::Published& host;
    RestartRequest& restart;
    ProjectMailbox& mailbox;

    std::vector<int> lastSeen;
    double sendAllDueMs = 0.0;
    double lastEdit = 0.0;
    bool outputWasOpen = false;
    bool outputOpened = false; ///< the port to the KIV opened at this tick
    bool remoteChannelMoved = false; ///< the last parameter watch found a new remote channel
    bool startOfferedToSilence = false; ///< the newest Start asked for was for a silent KIV
    bool pluginClockBefore = true; ///< the plug-in sent the clock at the tick before
    std::array<BeforeChain, 3> before {};

    TrackerConfig lastPushed;
    bool havePushed = false;
    bool trackerDirty = true;

    /** What the evidence of the listening last rested on (watchEvidence). */
    struct EvidenceBasis
    {
        ClockSource source = ClockSource::Plugin;
        bool outputOpen = false, inputOpen = false, ignored = false;
        bool operator!= (const EvidenceBasis& o) const
        {
            return source != o.source || outputOpen != o.outputOpen || inputOpen != o.inputOpen || ignored != o.ignored;
        }
    } evidence;

    bool cableCheck = CableCheck::onByDefault;
    CableCheck check;

    RemoteChannelCheck remote;
    int fullSends = 0;
    /** A full send went out on the current remote channel, and every change since was
        sent on an open port: the KIV has been told everything the parameters say. */
    bool allSent = false;
    PortWatch ports;

    double bannerUntil = 0.0;
    juce::String bannerText;

    bool audioRuns = false;
    ProjectMailbox::Extras published;

    JUCE_DECLARE_NON_COPYABLE (SyncEngine)
};
} // namespace kiv
