// The sync engine's tick driven with explicit times. The sender thread is held so the
// queue shows exactly what each tick handed to the link.

#include "core/PluginProcessor.h"
#include "support/LinkPeek.h"

#include <gtest/gtest.h>

using kiv::test::takeQueued;

namespace
{
struct SyncEngine : ::testing::Test
{
    SyncEngine()
    {
        kiv::test::holdSenderThread (p);
        p.tick (now);       // first tick: port watch, config push
        takeQueued (p);
    }

    void tick (double ms = 10.0) { p.tick (now += ms); }

    KIVRemoteProcessor p;
    double now = 1000.0;
};

kiv::MessageList bytes (std::initializer_list<kiv::Message> list) { return list; }
} // namespace

TEST_F (SyncEngine, StepChangeSendsOnePairAndAnUndoneChangeSendsNothing)
{
    KIVRemoteProcessor::setPlain (p.rows[1].steps[4], 0);
    tick();
    EXPECT_EQ (takeQueued (p), bytes ({ { 0xCF, 0x01 }, { 0xCF, 36 } }));

    KIVRemoteProcessor::setPlain (p.rows[1].steps[4], 1);
    KIVRemoteProcessor::setPlain (p.rows[1].steps[4], 0);
    tick();
    EXPECT_TRUE (takeQueued (p).empty());
}

TEST_F (SyncEngine, RemoteChannelChangeSendsNothingButIsUsedNext)
{
    KIVRemoteProcessor::setPlain (p.remoteCh, 1);
    tick();
    EXPECT_TRUE (takeQueued (p).empty());

    KIVRemoteProcessor::setPlain (p.rows[0].on, 0);
    tick();
    EXPECT_EQ (takeQueued (p), bytes ({ { 0xC0, 0x00 }, { 0xC0, 0x04 } }));
}

TEST_F (SyncEngine, SettingsSendTheirMessages)
{
    struct Case { int row; KIVRemoteProcessor::Key key; int value; kiv::MessageList want; };
    const Case cases[] = {
        { 1, KIVRemoteProcessor::Mode, 5, { { 0xBF, 19, 36 } } },
        { 2, KIVRemoteProcessor::Event, 17, { { 0xCF, 1 }, { 0xCF, 80 } } },
        { 3, KIVRemoteProcessor::First, 4, { { 0xCF, 2 }, { 0xCF, 51 } } },
        { 3, KIVRemoteProcessor::Last, 9, { { 0xCF, 2 }, { 0xCF, 72 } } },
        { 2, KIVRemoteProcessor::Chan, 16, { { 0xBF, 23, 124 } } },
        { 1, KIVRemoteProcessor::Prog, 1, { { 0xBF, 28, 0 } } },
        { 1, KIVRemoteProcessor::Prog, 0, {} },
        { 3, KIVRemoteProcessor::Mode, 0, {} },
    };
    for (auto& c : cases)
    {
        for (auto& ref : p.refs)
            if (ref.row == c.row && ref.key == c.key)
                KIVRemoteProcessor::setPlain (ref.param, c.value);
        tick();
        EXPECT_EQ (takeQueued (p), c.want) << "row " << c.row << " key " << c.key << " value " << c.value;
    }
}

TEST_F (SyncEngine, FullSendHasEveryRowSettingInOrder)
{
    p.sendAll();
    const auto all = takeQueued (p);
    // Per row: event, first, last, mode (Forward), on: five pairs; channel: one CC; 16 step pairs.
    ASSERT_EQ (all.size(), 3u * (5 * 2 + 1 + 16 * 2));
    EXPECT_EQ (all[0], (kiv::Message { 0xCF, 0x00 }));
    EXPECT_EQ (all[1], (kiv::Message { 0xCF, 112 }));     // event 1
    EXPECT_EQ (all[8], (kiv::Message { 0xBF, 22, 4 }));  // channel 1
    EXPECT_EQ (all[9], (kiv::Message { 0xCF, 0x00 }));
    EXPECT_EQ (all[10], (kiv::Message { 0xCF, 0x03 }));  // row on
    EXPECT_EQ (all[43], (kiv::Message { 0xCF, 0x01 }));  // row 2 starts
}

TEST_F (SyncEngine, AudioStopClearsTheRunningClockOnce)
{
    p.lastBlockMs = now;
    tick();
    EXPECT_TRUE (p.audioAlive);
    p.tracker.running = true;
    const int generation = p.tracker.generation[0].load();

    tick (600.0);
    EXPECT_FALSE (p.audioAlive);
    EXPECT_FALSE (p.tracker.running.load());
    EXPECT_EQ (p.tracker.generation[0].load(), generation + 1);
    tick();
    EXPECT_EQ (p.tracker.generation[0].load(), generation + 1);
}

namespace
{
// The cable check reads the ports' open flags and the time of the last answer; this
// fixture sets them directly to walk the check through time.
struct CableCheck : SyncEngine
{
    CableCheck()
    {
        p.link.outputOpen = true;
        p.link.inputOpen = true;
        p.outputWasOpen = true;  // no full send scheduling in the way
        p.sendAllDueMs = 0.0;
        p.hostPlaying = true;
        // One row with a single sounding step: at 120 BPM a quarter-note step length
        // makes the longest expected gap 16 steps of 24 clocks, 8 s.
        for (int r = 1; r < 3; ++r)
            KIVRemoteProcessor::setPlain (p.rows[r].on, 0);
        for (int s = 2; s <= 16; ++s)
            KIVRemoteProcessor::setPlain (p.rows[0].steps[s - 1], 0);
        keepAudio();
        tick();
        takeQueued (p);
    }

    void keepAudio() { p.lastBlockMs = now; }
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
    EXPECT_NEAR (p.expectedGapMs(), 8000.0, 1.0);
    // Counted from one second of grace after arming: 1.5 x 8 s + 0.5 s = 12.5 s.
    const double armed = now;
    run (13400.0);
    EXPECT_TRUE (p.armed);
    EXPECT_FALSE (p.silent);
    run (200.0);
    EXPECT_TRUE (p.silent);
    EXPECT_NEAR (now - armed, 1000.0 + 1.5 * 8000.0 + 500.0, 30.0);
}

TEST_F (CableCheck, AnswerAfterSilenceAnnouncesAndSchedulesAFullSend)
{
    run (14000.0);
    ASSERT_TRUE (p.silent);
    p.link.lastIncomingMs = now;
    tick();
    EXPECT_FALSE (p.silent);
    EXPECT_TRUE (p.heard);
    EXPECT_EQ (p.bannerText, "THE KIV IS ANSWERING AGAIN");
    EXPECT_DOUBLE_EQ (p.bannerUntil, now + 4000.0);
    EXPECT_DOUBLE_EQ (p.sendAllDueMs, now + 500.0);
}

TEST_F (CableCheck, OwnClockRaisedWhileExpectingAndClearedWithAnnouncement)
{
    p.tracker.followVerdict = 2;
    tick();
    EXPECT_TRUE (p.ownClock);

    p.tracker.followVerdict = 1;
    tick();
    EXPECT_FALSE (p.ownClock);
    EXPECT_EQ (p.bannerText, "THE KIV IS ANSWERING AGAIN");
}

TEST_F (CableCheck, HostSendingClockHidesTheFollowVerdict)
{
    p.clockSource = 1;
    p.tracker.followVerdict = 2;
    tick();
    EXPECT_FALSE (p.ownClock);
}

TEST_F (CableCheck, SwitchedOffOrPortClosedClearsEverything)
{
    run (14000.0);
    ASSERT_TRUE (p.silent);
    p.cableCheck = false;
    tick();
    EXPECT_FALSE (p.silent || p.heard || p.armed || p.ownClock);
    EXPECT_EQ (p.lastSeenIn, 0.0);
}

TEST_F (CableCheck, NothingExpectedWhenTheHostIsStopped)
{
    p.hostPlaying = false;
    run (20000.0);
    EXPECT_FALSE (p.silent);
    EXPECT_FALSE (p.armed);
}
