// The heartbeat itself: parameter watch, full sends, the audio-stop check, the port
// watch and the cable check. The chain rules and the tracker hand-over are in
// SyncEngineChain.cpp and SyncEngineTracker.cpp.

#include "core/SyncEngine.h"

#include <utility>

namespace kiv
{
namespace
{
constexpr double audioStoppedAfterMs = 500.0;
constexpr double fullSendAfterOpenMs = 500.0;
constexpr double fullSendAfterLoadMs = 1500.0;
constexpr double bannerMs = 4000.0;
} // namespace

SyncEngine::SyncEngine (Parameters& parametersToUse, DeviceLink& linkToUse, Tracker& trackerToUse,
                        ClockSettings& clockToUse, WindowSize& windowToUse, const HostClock::Published& hostToUse,
                        RestartRequest& restartToUse, ProjectMailbox& mailboxToUse)
    : params (parametersToUse),
      link (linkToUse),
      tracker (trackerToUse),
      clock (clockToUse),
      window (windowToUse),
      host (hostToUse),
      restart (restartToUse),
      mailbox (mailboxToUse)
{
    snapshotLastSeen();
    pushTrackerConfig();
}

void SyncEngine::enqueue (const MessageList& list)
{
    if (! list.empty())
        link.queue (list);
}

void SyncEngine::snapshotLastSeen() { lastSeen = plainValues (params); }

bool SyncEngine::watchParameters()
{
    bool changed = false;
    for (size_t i = 0; i < params.refs.size(); ++i)
    {
        const auto& ref = params.refs[i];
        const int value = plainValue (ref);
        if (value == lastSeen[i])
            continue;

        lastSeen[i] = value;
        trackerDirty = true;
        changed = true;
        if (! link.outputOpen())
            allSent = false;

        const auto enc = encoder();
        const int row = ref.row;
        const auto& list = chainRows (params.chain->getIndex());
        const bool leads = ! list.empty() && list.front() == row;

        switch (ref.key)
        {
            case Parameters::Chain: chainChanged(); break;
            case Parameters::RemoteCh:
                // What was sent before went to the old channel: only a full send on this
                // one says what the KIV should play.
                allSent = false;
                remoteChannelMoved = true;
                break;
            case Parameters::AutoSend: break;
            case Parameters::On: enqueue (enc.rowOn (row, value != 0)); break;
            case Parameters::Step: enqueue (enc.step (row, ref.step, value != 0)); break;
            case Parameters::Mode: enqueue (enc.mode (row, value)); break;
            case Parameters::Event:
                enqueue (enc.event (row, value));
                if (leads)
                    copyFromLeader (Parameters::Event);
                break;
            case Parameters::First:
            case Parameters::Last:
                enqueue (ref.key == Parameters::First ? enc.first (row, value) : enc.last (row, value));
                if (params.rows[row - 1].hits->get() > 0)
                    applyEuclid (row);
                break;
            case Parameters::Chan:
                enqueue (enc.channel (row, value));
                if (leads)
                    copyFromLeader (Parameters::Chan);
                break;
            case Parameters::Prog: enqueue (enc.synthSound (row, value)); break;
            case Parameters::Hits:
            case Parameters::Rot: applyEuclid (row); break;
        }
    }
    return changed;
}

void SyncEngine::tick (double now)
{
    {
        // A restore on another thread is writing the parameters right now: its values
        // are not edits to send one by one, so they wait for the tick after it.
        std::unique_lock<std::mutex> quiet (mailbox.restoreMutex(), std::try_to_lock);
        if (quiet.owns_lock())
        {
            if (auto restored = mailbox.take())
                applyProject (*restored, now);
            if (watchParameters())
                lastEdit = now;
            // With auto-send on, the KIV is told everything again on the channel it is
            // now sent on, half a second after the last change of it: stepping through
            // channels to the one wanted sends once, on that one.
            if (std::exchange (remoteChannelMoved, false) && params.autoSend->get())
                sendAllDueMs = now + fullSendAfterOpenMs;
        }
    }

    // A host that stops calling the audio callback sends no Stop: the run is over for
    // everyone who reads it until the clock thread sends the next Start.
    const bool recent = now - host.lastBlockMs.load() < audioStoppedAfterMs;
    tracker.noteHostAudio (audioRuns && ! recent);
    audioRuns = recent;

    outputOpened = link.outputOpen() && ! outputWasOpen;
    if (link.outputOpen())
    {
        if (outputOpened && params.autoSend->get())
            sendAllDueMs = now + fullSendAfterOpenMs;
        outputWasOpen = true;

        if (sendAllDueMs > 0.0 && sendAllDueMs <= now)
        {
            sendAllDueMs = 0.0;
            sendAll();
        }
    }
    else
    {
        outputWasOpen = false;
    }

    if (trackerDirty)
        pushTrackerConfig();

    runPortWatch (now);
    cableCheckTick (now);
    remoteCheckTick (now);
    watchEvidence();
    rejoinTick (now);
    publishExtras();
}

void SyncEngine::sendAll()
{
    const auto enc = encoder();
    MessageList all;
    auto append = [&all] (MessageList list) {
        for (auto& m : list)
            all.push_back (std::move (m));
    };

    for (int row = 1; row <= 3; ++row)
    {
        const auto& r = params.rows[row - 1];
        append (enc.event (row, r.event->getIndex()));
        append (enc.first (row, r.first->get()));
        append (enc.last (row, r.last->get()));
        append (enc.mode (row, r.mode->getIndex()));
        append (enc.channel (row, r.chan->get()));
        append (enc.rowOn (row, r.on->get()));
        for (int s = 1; s <= 16; ++s)
            append (enc.step (row, s, r.steps[s - 1]->get()));
    }

    link.queue (all);
    ++fullSends;
    allSent = link.outputOpen();
}

void SyncEngine::applyProject (const ProjectBlock& block, double now)
{
    before = block.beforeChain;
    clock.source.store (block.clockSource);
    clock.offsetMs.store (block.clockOffset);
    if (block.editorWidth)
        window.width.store (*block.editorWidth);
    window.widthBeforeFit.store (block.widthBeforeFit);

    // A port already open under the project's name is left alone; any other is (re)opened.
    const auto open = link.status();
    if (! (open.outputName == block.outPort && open.outputOpen))
        link.openOutput (block.outPort);
    if (! (open.inputName == block.inPort && open.inputOpen))
        link.openInput (block.inPort);
    ports.choose (block.outPort, block.inPort);

    check.clear();
    // The project's settings are taken as they are, not sent: the KIV has not been told.
    allSent = false;

    snapshotLastSeen();
    pushTrackerConfig();
    tracker.rows.forgetAll();

    outputWasOpen = link.outputOpen();
    // A project saved with Auto-send off also cancels the full send this instance
    // scheduled for itself when it was created: the user wants no automatic sends.
    sendAllDueMs = params.autoSend->get() ? now + fullSendAfterLoadMs : 0.0;
    publishExtras();
}

void SyncEngine::publishExtras()
{
    if (published.outPort == ports.outName() && published.inPort == ports.inName() && published.beforeChain == before)
        return;

    published = { ports.outName(), ports.inName(), before };
    mailbox.publish (published);
}

void SyncEngine::setCableCheck (bool on)
{
    cableCheck = on;
    if (! on)
        check.clear();
}

void SyncEngine::announce (double now)
{
    bannerText = "THE KIV IS ANSWERING AGAIN";
    bannerUntil = now + bannerMs;
    if (params.autoSend->get())
        sendAllDueMs = now + fullSendAfterOpenMs;
}

juce::String SyncEngine::banner (double now) const
{
    if (restartWaiting())
        return "THE KIV STARTS AGAIN AT THE NEXT BAR";
    return now < bannerUntil ? bannerText : juce::String();
}

void SyncEngine::rejoinTick (double now)
{
    RejoinFacts in;
    in.pluginClock = clock.pluginSendsClock();
    in.playing = host.playing.load() && audioRuns;
    in.outputOpen = link.outputOpen();
    in.outputOpened = outputOpened;
    in.clockTakenOver = in.pluginClock && ! pluginClockBefore;
    pluginClockBefore = in.pluginClock;
    in.silent = check.isSilent();
    in.pending = restart.pending();
    in.lastStartMs = restart.lastStartMs.load();
    // Asked of the tracker (under its lock) only when the answer matters.
    in.expectedGapMs = in.silent ? expectedGapMs() : -1.0;

    // A Start offered to a silent KIV is not needed once it answers on its own: it was
    // playing all along, only not heard. One asked for because the port opened, or our
    // clock took over, stays: a KIV that ran on through what it missed, or on the DAW's
    // clock, answers at once, out of step.
    if (startOfferedToSilence && ! in.silent && in.pending)
        restart.withdraw();

    if (rejoinWanted (in, now))
    {
        // A KIV that can be reached again may have run on out of step: it is stopped
        // until the bar. A silent one may be playing unheard: it plays on until then.
        startOfferedToSilence = ! in.outputOpened && ! in.clockTakenOver;
        restart.ask (! startOfferedToSilence);
    }
}

void SyncEngine::cableCheckTick (double now)
{
    CableCheck::Input in;
    in.checking = cableCheck && link.outputOpen() && link.inputOpen();
    if (in.checking)
    {
        in.expectedGapMs = expectedGapMs();
        in.expecting = in.expectedGapMs >= 0.0 && host.playing.load() && audioRuns;
        in.verdict = clock.pluginSendsClock() ? tracker.heard.verdict() : FollowVerdict::Unknown;
        in.lastIncomingMs = link.lastIncomingMs();
    }

    if (check.update (in, now) == CableCheck::Outcome::AnsweringAgain)
        announce (now);
}
} // namespace kiv
