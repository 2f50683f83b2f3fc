// The sync engine's tick driven with explicit times. The sender thread is held so the
// queue shows exactly what each tick handed to the link.

#include "core/PluginProcessor.h"
#include "midi/IncomingAnalysis.h"
#include "support/TrackerFeed.h"
#include "support/EngineProbe.h"
#include "support/FakeDeviceLink.h"
#include "support/LinkPeek.h"

#include <gtest/gtest.h>

using kiv::KIVRemoteProcessor;

using kiv::test::takeQueued;

namespace
{
struct SyncEngine : ::testing::Test
{
    SyncEngine()
    {
        kiv::test::holdSenderThread (p);
        p.engine().tick (now); // first tick: port watch, config push
        takeQueued (p);
    }

    void tick (double ms = 10.0) { p.engine().tick (now += ms); }

    KIVRemoteProcessor p;
    double now = 1000.0;
};

kiv::MessageList bytes (std::initializer_list<kiv::Message> list) { return list; }
} // namespace

TEST_F (SyncEngine, StepChangeSendsOnePairAndAnUndoneChangeSendsNothing)
{
    kiv::setPlain (p.parameters().rows[1].steps[4], 0);
    tick();
    EXPECT_EQ (takeQueued (p), bytes ({ { 0xCF, 0x01 }, { 0xCF, 36 } }));

    kiv::setPlain (p.parameters().rows[1].steps[4], 1);
    kiv::setPlain (p.parameters().rows[1].steps[4], 0);
    tick();
    EXPECT_TRUE (takeQueued (p).empty());
}

// What the KIV did so far no longer vouches for where it stands once our clock stops being
// the one it plays by: the listening is told at the next tick, once.
TEST_F (SyncEngine, AnotherClockSourceEndsTheListeningsEvidence)
{
    auto ended = [this] {
        return p.tracker().rows.readWithServed (
            [] (const kiv::TrackerConfig&, const kiv::TrackerConfig&, const kiv::RowSettings::Pushed& pushed) {
                return pushed.evidenceEnded;
            });
    };
    tick();
    const int before = ended();
    tick();
    EXPECT_EQ (ended(), before);

    p.controller().setClockSource (kiv::ClockSource::Host);
    tick();
    EXPECT_EQ (ended(), before + 1);
    tick();
    EXPECT_EQ (ended(), before + 1);
    p.controller().setClockSource (kiv::ClockSource::Plugin);
    tick();
    EXPECT_EQ (ended(), before + 2);
}

TEST_F (SyncEngine, SettingsSendTheirMessages)
{
    struct Case
    {
        int row;
        kiv::Parameters::Key key;
        int value;
        kiv::MessageList want;
    };
    const Case cases[] = {
        { 1, kiv::Parameters::Mode, 5, { { 0xBF, 19, 36 } } },
        { 2, kiv::Parameters::Event, 17, { { 0xCF, 1 }, { 0xCF, 80 } } },
        { 3, kiv::Parameters::First, 4, { { 0xCF, 2 }, { 0xCF, 51 } } },
        { 3, kiv::Parameters::Last, 9, { { 0xCF, 2 }, { 0xCF, 72 } } },
        { 2, kiv::Parameters::Chan, 16, { { 0xBF, 23, 124 } } },
        { 1, kiv::Parameters::Prog, 1, { { 0xBF, 28, 0 } } },
        { 1, kiv::Parameters::Prog, 0, {} },
        { 3, kiv::Parameters::Mode, 0, {} },
    };
    for (auto& c : cases)
    {
        for (auto& ref : p.parameters().refs)
            if (ref.row == c.row && ref.key == c.key)
                kiv::setPlain (ref.param, c.value);
        tick();
        EXPECT_EQ (takeQueued (p), c.want) << "row " << c.row << " key " << c.key << " value " << c.value;
    }
}

TEST_F (SyncEngine, FullSendHasEveryRowSettingInOrder)
{
    p.engine().sendAll();
    const auto all = takeQueued (p);
    // Per row: event, first, last, mode (Forward), on: five pairs; channel: one CC; 16 step pairs.
    ASSERT_EQ (all.size(), 3u * (5 * 2 + 1 + 16 * 2));
    EXPECT_EQ (all[0], (kiv::Message { 0xCF, 0x00 }));
    EXPECT_EQ (all[1], (kiv::Message { 0xCF, 112 }));   // event 1
    EXPECT_EQ (all[8], (kiv::Message { 0xBF, 22, 4 })); // channel 1
    EXPECT_EQ (all[9], (kiv::Message { 0xCF, 0x00 }));
    EXPECT_EQ (all[10], (kiv::Message { 0xCF, 0x03 })); // row on
    EXPECT_EQ (all[43], (kiv::Message { 0xCF, 0x01 })); // row 2 starts
}

namespace
{
// The cable check reads the ports' open flags and the time of the last answer. This
// fixture runs an engine of its own on a link without ports or threads, and sets them
// directly to walk the check through time.
struct BareEngine : ::testing::Test
{
    void tick (double ms = 10.0) { engine.tick (now += ms); }

    KIVRemoteProcessor p; // only for its parameters
    kiv::test::FakeDeviceLink link;
    kiv::Tracker tracker;
    kiv::ClockSettings clock;
    kiv::WindowSize window;
    kiv::HostClock::Published host;
    kiv::RestartRequest restart;
    kiv::ProjectMailbox mailbox;
    kiv::SyncEngine engine { p.parameters(), link, tracker, clock, window, host, restart, mailbox };
    double now = 1000.0;
};

TEST_F (BareEngine, ANewRemoteChannelIsToldEverythingWithAutoSend)
{
    // Whatever was sent before went to the old channel. With auto-send on, the KIV hears
    // everything again on the new one, once, half a second after the channel settles
    // (stepping 16 to 14 passes 15 on the way); with it off, only the next edit goes there.
    link.outOpen = true;
    tick();
    tick (600.0); // the full send after the port opened
    link.queued.clear();

    for (bool autoSend : { true, false })
    {
        SCOPED_TRACE (autoSend ? "auto-send on" : "auto-send off");
        kiv::setPlain (p.parameters().autoSend, autoSend ? 1 : 0);
        const int from = p.parameters().remoteCh->get();
        kiv::setPlain (p.parameters().remoteCh, from - 1);
        tick();
        kiv::setPlain (p.parameters().remoteCh, from - 2);
        tick();
        tick (400.0);
        EXPECT_TRUE (link.queued.empty()) << "nothing while the channel may still move";

        tick (100.0);
        const auto sent = link.queued;
        link.queued.clear();
        if (autoSend)
        {
            engine.sendAll();
            EXPECT_EQ (sent, link.queued) << "the full send, on the new channel";
            link.queued.clear();
            for (const auto& m : sent)
                EXPECT_EQ ((m[0] & 0x0F) + 1, from - 2);
        }
        else
        {
            EXPECT_TRUE (sent.empty());
        }

        kiv::setPlain (p.parameters().rows[0].on, 0);
        tick();
        const auto channel = (unsigned char) (from - 3);
        EXPECT_EQ (link.queued, bytes ({ { (unsigned char) (0xC0 | channel), 0x00 }, { (unsigned char) (0xC0 | channel), 0x04 } }));
        link.queued.clear();
        kiv::setPlain (p.parameters().rows[0].on, 1);
        tick();
        link.queued.clear();
    }
}

struct CableCheck : BareEngine
{
    CableCheck()
    {
        link.outOpen = true;
        link.inOpen = true;
        host.playing = true;
        // One row with a single sounding step: at 120 BPM a quarter-note step length
        // makes the longest expected gap 16 steps of 24 clocks, 8 s.
        for (int r = 1; r < 3; ++r)
            kiv::setPlain (p.parameters().rows[r].on, 0);
        for (int s = 2; s <= 16; ++s)
            kiv::setPlain (p.parameters().rows[0].steps[s - 1], 0);
        keepAudio();
        tick();
        engine.scheduleFullSend (0.0); // no full send in the way
        link.queued.clear();
        // The port opened while the host plays, so the KIV is to start on the next bar;
        // no audio thread runs here to place it, so that bar is taken as passed.
        serveRestart();
    }

    void serveRestart() { restart.served = restart.asked.load(); }

    /** The port to the KIV closed for a tick and open again, the host playing on. */
    void reopenPort()
    {
        link.outOpen = false;
        tick();
        link.outOpen = true;
        keepAudio();
        tick();
    }

    void keepAudio() { host.lastBlockMs = now; }
    void run (double ms)
    {
        for (double t = 0; t < ms; t += 10.0)
        {
            keepAudio();
            tick();
        }
    }
};
} // namespace

TEST_F (CableCheck, SilenceIsDeclaredAfterTheExpectedGapWithMargin)
{
    EXPECT_NEAR (engine.expectedGapMs(), 8000.0, 1.0);
    // Counted from one second of grace after arming: 1.5 x 8 s + 0.5 s = 12.5 s.
    const double armed = now;
    run (13400.0);
    EXPECT_TRUE (engine.cable().isArmed());
    EXPECT_FALSE (engine.cable().isSilent());
    while (! engine.cable().isSilent() && now - armed < 20000.0)
        run (10.0);
    EXPECT_NEAR (now - armed, 1000.0 + 1.5 * 8000.0 + 500.0, 20.0);
}

TEST_F (CableCheck, AnswerAfterSilenceAnnouncesAndSchedulesAFullSend)
{
    run (14000.0);
    ASSERT_TRUE (engine.cable().isSilent());
    link.lastIncoming = now;
    tick();
    EXPECT_FALSE (engine.cable().isSilent());
    EXPECT_TRUE (engine.cable().hasHeard());
    EXPECT_EQ (engine.banner (now), "THE KIV IS ANSWERING AGAIN");
    EXPECT_DOUBLE_EQ (kiv::EngineProbe::bannerUntil (engine), now + 4000.0);
    EXPECT_DOUBLE_EQ (engine.fullSendDueMs(), now + 500.0);
}

TEST_F (CableCheck, AKivThatCanBeReachedAgainIsStartedOnTheNextBar)
{
    // Silent: it may be back and waiting for a Start, which nothing it sends can tell.
    run (14000.0);
    ASSERT_TRUE (engine.cable().isSilent());
    EXPECT_TRUE (restart.pending());
    serveRestart();
    restart.lastStartMs = now;

    // Unanswered for as long as silence takes to be called, the next one is offered.
    const double limit = kiv::CableCheck::silenceLimitMs (engine.expectedGapMs());
    run (limit - 20.0);
    EXPECT_FALSE (restart.pending());
    run (40.0);
    EXPECT_TRUE (restart.pending());
    EXPECT_EQ (engine.banner (now), "THE KIV STARTS AGAIN AT THE NEXT BAR");

    // It answers on its own before the bar: it played all along, only unheard.
    link.lastIncoming = now;
    tick();
    EXPECT_FALSE (restart.pending());
    EXPECT_EQ (engine.banner (now), "THE KIV IS ANSWERING AGAIN");

    // The port to it opening again while the song plays: everything before went
    // nowhere. Its answers do not cancel that Start: a KIV that ran on is out of step.
    reopenPort();
    EXPECT_TRUE (restart.pending());
    link.lastIncoming = now;
    keepAudio();
    tick();
    EXPECT_TRUE (restart.pending());

    // Not while the DAW sends the clock: it starts the KIV itself.
    serveRestart();
    clock.source = kiv::ClockSource::Host;
    reopenPort();
    EXPECT_FALSE (restart.pending());
}

TEST_F (CableCheck, OwnClockRaisedWhileExpectingAndClearedWithAnnouncement)
{
    kiv::HeardProbe::verdict (tracker.heard).store ((int) kiv::FollowVerdict::OwnClock);
    tick();
    EXPECT_TRUE (engine.cable().onOwnClock());

    kiv::HeardProbe::verdict (tracker.heard).store ((int) kiv::FollowVerdict::Follows);
    tick();
    EXPECT_FALSE (engine.cable().onOwnClock());
    EXPECT_EQ (engine.banner (now), "THE KIV IS ANSWERING AGAIN");
}

TEST_F (CableCheck, HostSendingClockHidesTheFollowVerdict)
{
    clock.source = kiv::ClockSource::Host;
    kiv::HeardProbe::verdict (tracker.heard).store ((int) kiv::FollowVerdict::OwnClock);
    tick();
    EXPECT_FALSE (engine.cable().onOwnClock());
}

TEST_F (CableCheck, SwitchedOffOrPortClosedClearsEverything)
{
    run (14000.0);
    ASSERT_TRUE (engine.cable().isSilent());
    engine.setCableCheck (false);
    tick();
    EXPECT_FALSE (engine.cable().isSilent() || engine.cable().hasHeard() || engine.cable().isArmed()
                  || engine.cable().onOwnClock());
    EXPECT_EQ (engine.cable().lastHeardMs(), 0.0);
}

TEST_F (CableCheck, NothingExpectedWhenTheHostIsStopped)
{
    host.playing = false;
    run (20000.0);
    EXPECT_FALSE (engine.cable().isSilent());
    EXPECT_FALSE (engine.cable().isArmed());
}

TEST_F (BareEngine, AudioStopClearsTheRunningClockOnce)
{
    host.lastBlockMs = now;
    tick();
    EXPECT_TRUE (engine.audioAlive());
    tracker.ring.bookStart (now);
    const int generation = tracker.displayGeneration (0);

    tick (600.0);
    EXPECT_FALSE (engine.audioAlive());
    EXPECT_FALSE (tracker.clockRunning());
    EXPECT_EQ (tracker.displayGeneration (0), generation + 1);
    tick();
    EXPECT_EQ (tracker.displayGeneration (0), generation + 1);

    // The clock thread's next Start ends it: the new run counts again.
    tracker.ring.bookStart (now);
    tick();
    EXPECT_TRUE (tracker.clockRunning());
}

TEST (TrackerForgetting, AskedOnTheMessageThreadDoneOnTheInputThread)
{
    kiv::Tracker t;
    kiv::IncomingAnalysis input { t };
    kiv::HeardProbe::period (t.heard, 1).store (6);
    kiv::HeardProbe::period (t.heard, 3).store (12);
    kiv::HeardProbe::stepValue (t.heard, 1, 4).store (0.5f);
    kiv::HeardProbe::valueSeen (t.heard, 1).store (true);

    t.rows.forget (2);
    // Asked, not done: everything reads as forgotten, nothing learned is touched yet.
    EXPECT_TRUE (t.rows.forgetting (1));
    EXPECT_TRUE (t.rows.forgetting (3)) << "the chain learns from every row";
    EXPECT_FALSE (t.rows.forgetting (0));
    EXPECT_EQ (t.learnedPeriod (1), 0);
    EXPECT_EQ (t.learnedPeriod (3), 0);
    EXPECT_EQ (t.heard.row (1).value[4], 0.5f);
    EXPECT_EQ (t.heardRow (1).value[4], -1.0f);
    EXPECT_FALSE (t.heardRow (1).valueSeen);

    input.catchUp();
    EXPECT_FALSE (t.rows.forgetting (1));
    EXPECT_EQ (t.heard.period (1), 0);
    EXPECT_EQ (t.heard.row (1).value[4], -1.0f);
    EXPECT_FALSE (t.heard.row (1).valueSeen);
}

namespace
{
// The engine reading a real host clock, so a test sees what the audio thread's view of
// the host does to the cable check. One 10 ms block per tick, times passed in.
struct EngineOnHostClock : ::testing::Test
{
    EngineOnHostClock()
    {
        hostClock.prepare (44100.0);
        link.outOpen = link.inOpen = true;
        // As in the cable check above: the longest expected gap is 8 s at 120 BPM.
        for (int r = 1; r < 3; ++r)
            kiv::setPlain (p.parameters().rows[r].on, 0);
        for (int s = 2; s <= 16; ++s)
            kiv::setPlain (p.parameters().rows[0].steps[s - 1], 0);
    }

    /** One block with the transport playing, then one heartbeat. */
    void playFor (double ms, bool offline)
    {
        for (double t = 0; t < ms; t += 10.0)
        {
            now += 10.0;
            if (offline)
            {
                hostClock.offlineBlock (now);
            }
            else
            {
                juce::AudioPlayHead::PositionInfo position;
                position.setPpqPosition (ppq);
                position.setBpm (120.0);
                position.setIsPlaying (true);
                hostClock.scheduleClock (position, 441, now);
            }
            ppq += 0.02;
            engine.tick (now);

            kiv::ClockEvent e; // the clock thread's part: take what was queued
            while (fifo.front (e))
                fifo.pop();
        }
    }

    KIVRemoteProcessor p; // only for its parameters
    kiv::test::FakeDeviceLink link;
    kiv::Tracker tracker;
    kiv::ClockSettings clock;
    kiv::WindowSize window;
    kiv::ClockFifo fifo;
    kiv::RestartRequest restart;
    kiv::HostClock hostClock { fifo, clock, restart };
    kiv::ProjectMailbox mailbox;
    kiv::SyncEngine engine { p.parameters(), link, tracker, clock, window, hostClock.published(), restart, mailbox };
    double now = 1000.0;
    double ppq = 0.0;
};
} // namespace

TEST_F (EngineOnHostClock, AnOfflineRenderIsNoSilence)
{
    // A bounce sends the KIV no clock, so the KIV goes quiet for as long as the render
    // takes. Played in real time, the same 20 s of silence is an alarm.
    struct Case
    {
        bool offline;
        bool silent;
    };
    for (auto c : { Case { false, true }, Case { true, false } })
    {
        engine.setCableCheck (false); // forget the previous case
        engine.setCableCheck (true);
        playFor (20000.0, c.offline);
        EXPECT_EQ (engine.cable().isSilent(), c.silent) << "offline " << c.offline;
        EXPECT_EQ (engine.cable().isArmed(), ! c.offline) << "offline " << c.offline;
        EXPECT_TRUE (engine.audioAlive()) << "offline " << c.offline;
    }

    // The render over, playing on in real time arms the check afresh, with its grace.
    const double backAt = now;
    playFor (10.0, false);
    EXPECT_TRUE (engine.cable().isArmed());
    EXPECT_NEAR (engine.cable().armedAtMs(), backAt + 10.0, 1e-9);
    EXPECT_FALSE (engine.cable().isSilent());
}
