#pragma once

#include "standalone/TapTempo.h"
#include "standalone/TransportPlanner.h"

#include "core/PluginProcessor.h"
#include "midi/Wakeup.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace ableton
{
class Link;
}

namespace kiv::standalone
{
/** The Standalone app's own transport: a tempo, play and stop, tap tempo and Ableton
    Link, clocking the KIV through the same clock scheduling and clock thread as a host's
    transport does.

    Its thread ("KIV transport") is the app's audio thread: while the transport runs it
    wakes every 32 ms, plans a block (TransportPlanner) on the Link timeline
    (LinkSession) and hands it to the processor's transportBlock. It wakes at the
    planned moments on the monotonic clock, not at a sound card's pace: the app makes no
    sound, and a machine without a sound card (or with a dummy one) must clock the KIV
    all the same. Stopped, it sleeps until a command or a Link peer's start wakes it. It
    asks for real-time scheduling, and like a host's audio thread it takes no lock,
    allocates nothing and never touches the MIDI system.

    Link is always there as the timeline; off (the default), it is the app's own and no
    packet leaves the machine. On, the app joins the Link session on the network: the
    tempo is the session's (a change here changes it for every peer), the KIV's Start
    falls on the session's bar lines (4 beats), and with start/stop sync a peer's play
    and stop start and stop the KIV too.

    Message thread: the commands and what the window shows. Destroy it before the
    processor it drives.
*/
class LinkSession;

class OwnTransport : private juce::Thread
{
public:
    explicit OwnTransport (KIVRemoteProcessor& processor, double tempo = 120.0);
    ~OwnTransport() override;

    // Commands (message thread) ---------------------------------------------------------
    void play();
    void stop();
    void togglePlaying();
    void setTempo (double bpm);
    /** A tap of TAP at `nowMs`; from the second tap on, the tempo follows the taps. */
    void tap (double nowMs);
    void setLinkEnabled (bool on);
    void setStartStopSync (bool on);

    // What the window shows (message thread) --------------------------------------------
    bool linkEnabled() const;
    bool startStopSync() const;
    int linkPeers() const;
    /** The session's tempo now: a tempo set here shows once the transport has applied it. */
    double tempo() const;
    TransportPlanner::Mode mode() const noexcept { return shownMode.load(); }
    /** True while the user asked to play (or a Link peer started the session) and the
        transport has not stopped since. */
    bool playingOrArmed() const noexcept { return mode() != TransportPlanner::Mode::Stopped; }

    /** Blocks handed to the processor; for tests. */
    juce::int64 blocksRun() const noexcept { return blocks.load(); }
    /** The transport thread, for the tests that watch what it does, once it has begun
        its work (JUCE's own start of a thread allocates and locks before that). */
    void* threadId() const noexcept { return begun.load() ? (void*) getThreadId() : nullptr; }

private:
    void run() override;
    /** One block at its planned moment, handed to the processor. */
    TransportPlanner::Block runBlock (double plannedMs) noexcept;
    void command (TransportPlanner::Command c);
    /** Something for the transport to look at: an idle one runs a block now. Any thread. */
    void poke() noexcept;

    KIVRemoteProcessor& processor;
    Wakeup wakeup;
    std::atomic<bool> poked { false };
    std::atomic<int> pendingCommand { 0 };
    std::atomic<double> pendingTempo { 0.0 };
    std::atomic<TransportPlanner::Mode> shownMode { TransportPlanner::Mode::Stopped };
    std::atomic<juce::int64> blocks { 0 };
    std::atomic<bool> begun { false };
    TapTempo taps;

    // Transport thread only.
    TransportPlanner planner;
    bool fedLastBlock = false;

    // Declared last: destroyed first, so no Link callback can find the members above gone.
    // Held by pointer so that only this part's own files compile Link and its asio.
    std::unique_ptr<ableton::Link> link;
    std::unique_ptr<LinkSession> session;
};
} // namespace kiv::standalone
