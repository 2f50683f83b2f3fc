// The audio thread's clock scheduling, driven with explicit times: statuses and due
// times relative to the "now" each block used.

#include "support/FakePlayHead.h"
#include "support/LinkPeek.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using kiv::ClockEvent;
using kiv::KIVRemoteProcessor;

using kiv::test::takeClockEvents;

namespace
{
constexpr double sr = 44100.0;
constexpr int block = 512;
constexpr double blockMs = block / sr * 1000.0; // 11.61 ms
constexpr double bpm = 120.0;
// One beat is 60 * 44100 / 120 = 22050 samples, so a block covers about 0.0232 beats. A tick comes
// every 22050 / 24 = 918.75 samples, so many blocks hold no tick at all.
constexpr double beatsPerBlock = block / (60.0 * sr / bpm);

juce::AudioPlayHead::PositionInfo position (double ppq, double tempo, bool playing)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setPpqPosition (ppq);
    info.setBpm (tempo);
    info.setIsPlaying (playing);
    return info;
}

struct HostClock : ::testing::Test
{
    HostClock()
    {
        // The tests read and count the queued events themselves, so the clock thread must not take
        // them first. This comes before anything is scheduled.
        kiv::test::holdClockThread (p);
        p.hostClock().prepare (sr);
    }

    // Schedules one block and takes out what it queued, so each call returns the events of that
    // block only. Time is an argument: a test decides how far apart two blocks seem to be.
    std::vector<ClockEvent> play (double ppq, double now, int samples = block, double tempo = bpm, bool playing = true)
    {
        p.hostClock().scheduleClock (position (ppq, tempo, playing), samples, now);
        return takeClockEvents (p);
    }

    // The due time of the tick at beat `tickPpq` in a block starting at `ppq` at time `now`.
    static double tickDue (double tickPpq, double ppq, double now, double offset = 0.0)
    {
        const double samplesPerBeat = 60.0 * sr / bpm;
        // A tick is due one block after `now`, plus the offset, plus its distance into the block,
        // but never before `now`. For the tick at beat 1/24 in a block from beat 0 that is now +
        // 11.61 + 20.83 ms.
        return std::max (now + blockMs + offset + (tickPpq - ppq) * samplesPerBeat * 1000.0 / sr, now);
    }

    KIVRemoteProcessor p;
};
} // namespace

TEST_F (HostClock, StartOnBeatZeroQueuesStartAndFirstTickTogether)
{
    const auto first = play (0.0, 1000.0);
    // Only Start and the tick on beat 0: the next tick, at sample 918.75, lies past the 512
    // samples of this block.
    ASSERT_EQ (first.size(), 2u);
    EXPECT_EQ (first[0].status, 0xFA);
    EXPECT_EQ (first[1].status, 0xF8);
    EXPECT_NEAR (first[0].dueMs, 1000.0 + 11.61, 0.01);
    // The same due time, so only the order in the queue puts Start ahead of the first tick.
    EXPECT_DOUBLE_EQ (first[1].dueMs, first[0].dueMs);
    EXPECT_TRUE (first[0].send);

    // Beat 1/24 lies at sample 918.75: inside the second block.
    const double now2 = 1000.0 + blockMs;
    const auto second = play (beatsPerBlock, now2);
    ASSERT_EQ (second.size(), 1u);
    EXPECT_EQ (second[0].status, 0xF8);
    // 918.75 - 512 = 406.75 samples into the second block, about 9.22 ms after its start.
    EXPECT_NEAR (second[0].dueMs, now2 + blockMs + (918.75 - 512.0) / sr * 1000.0, 1e-6);
}

TEST_F (HostClock, StartAlignsToTheAbsoluteTickGrid)
{
    // Beat 4 is 0.00000001 beats back, or 0.000005 ms at this tempo. That counts as rounding, so
    // its tick is still sent, dated a hair before Start.
    const auto justAfter = play (4.00000001, 50.0);
    ASSERT_GE (justAfter.size(), 2u);
    EXPECT_EQ (justAfter[1].status, 0xF8);
    EXPECT_LT (justAfter[1].dueMs, justAfter[0].dueMs);
    EXPECT_GT (justAfter[1].dueMs, justAfter[0].dueMs - 0.001);
    // The grid counts from beat 0 of the song, not from where playback began, so the next tick is
    // a whole multiple of 1/24.
    EXPECT_DOUBLE_EQ (p.hostClock().nextTickPpq(), 4.0 + 1.0 / 24.0);

    // A second processor, because the first is already running and would not send another Start
    // here.
    KIVRemoteProcessor q;
    kiv::test::holdClockThread (q);
    q.hostClock().prepare (sr);
    // Now beat 4 is 0.05 ms back, too far to pass as rounding. The next tick is about 916 samples
    // ahead, outside this block, so Start goes out alone.
    q.hostClock().scheduleClock (position (4.0001, bpm, true), block, 50.0);
    const auto started = takeClockEvents (q);
    ASSERT_EQ (started.size(), 1u); // the tick on beat 4 is already behind
    EXPECT_EQ (started[0].status, 0xFA);

    // This block runs from about 4.0233 to 4.0465 and so holds the tick at 4.0417.
    const double ppq2 = 4.0001 + beatsPerBlock;
    q.hostClock().scheduleClock (position (ppq2, bpm, true), block, 50.0 + blockMs);
    const auto next = takeClockEvents (q);
    ASSERT_EQ (next.size(), 1u);
    EXPECT_NEAR (next[0].dueMs, tickDue (4.0 + 1.0 / 24.0, ppq2, 50.0 + blockMs), 1e-9);
}

TEST_F (HostClock, LoopBackContinuesTicksWithoutStopOrStart)
{
    double now = 0.0;
    // Three blocks before beat 8, so the third one ends on the loop point and the jump falls
    // between two blocks.
    double ppq = 8.0 - 3 * beatsPerBlock;
    for (int i = 0; i < 3; ++i, ppq += beatsPerBlock, now += blockMs)
        play (ppq, now);

    // The position goes back by eight beats while the time runs on without a gap. That must read
    // as a loop, not as a new start.
    const auto looped = play (0.0, now);
    ASSERT_FALSE (looped.empty());
    for (auto& e : looped)
        EXPECT_EQ (e.status, 0xF8);
    EXPECT_NEAR (looped[0].dueMs, now + blockMs, 1e-9); // the tick on beat 0
}

TEST_F (HostClock, SmallForwardJumpSendsSkippedTicksAtOnceLargerJumpRealigns)
{
    struct Case
    {
        double jump;
        int minTicks, maxTicks;
        bool skippedSent;
    };
    for (auto c : { Case { 0.2, 4, 6, true }, Case { 0.3, 0, 2, false } })
    {
        KIVRemoteProcessor q;
        kiv::test::holdClockThread (q);
        q.hostClock().prepare (sr);
        q.hostClock().scheduleClock (position (0.0, bpm, true), block, 0.0);
        takeClockEvents (q);

        // Where the song would be without a jump, plus the jump. For 0.2 that is 0.2232, with the
        // five ticks 1/24 to 5/24 behind it; for 0.3 it is 0.3232.
        const double ppq = beatsPerBlock + c.jump;
        const double now = blockMs;
        q.hostClock().scheduleClock (position (ppq, bpm, true), block, now);
        const auto events = takeClockEvents (q);

        int atNow = 0;
        for (auto& e : events)
        {
            EXPECT_EQ (e.status, 0xF8) << c.jump;
            // An exact comparison on purpose: skipped ticks carry `now` itself, while a tick
            // inside the block is due a block later.
            if (e.dueMs == now)
                ++atNow;
        }
        if (c.skippedSent)
        {
            // Ticks 1/24 .. up to the new position were skipped: they go out at once.
            EXPECT_GE (atNow, 4) << c.jump;
            EXPECT_LE (atNow, 5) << c.jump;
        }
        else
        {
            EXPECT_EQ (atNow, 0) << c.jump;
            ASSERT_FALSE (events.empty());
            // After the larger jump the first tick is the next one on the grid: 0.3232 * 24 =
            // 7.76, rounded up to 8, gives beat 1/3.
            EXPECT_NEAR (events[0].dueMs, tickDue (std::ceil (ppq * 24.0) / 24.0, ppq, now), 1e-9);
        }
        EXPECT_GE ((int) events.size(), c.minTicks) << c.jump;
        EXPECT_LE ((int) events.size(), c.maxTicks + 1) << c.jump;
    }
}

TEST_F (HostClock, NegativeOffsetNeverSchedulesInThePast)
{
    p.hostClock().prepare (48000.0);
    p.clockSettings().offsetMs = -30.0f;
    // 256 samples at 48 kHz last 5.33 ms, so the due time would be 500 + 5.33 - 30 = 475.33. It is
    // held at 500, for Start and tick alike.
    const auto events = play (0.0, 500.0, 256);
    ASSERT_EQ (events.size(), 2u);
    EXPECT_DOUBLE_EQ (events[0].dueMs, 500.0);
    EXPECT_DOUBLE_EQ (events[1].dueMs, 500.0);
}

TEST_F (HostClock, HostSendsClockStillQueuesRecordsMarkedNotToSend)
{
    p.clockSettings().source = kiv::ClockSource::Host;
    auto events = play (0.0, 0.0);
    auto stop = play (beatsPerBlock, blockMs, block, bpm, false);
    events.insert (events.end(), stop.begin(), stop.end());
    // Start and one tick from the first block, Stop from the second. They are queued as usual, and
    // only the send flag tells them from events meant for the port.
    ASSERT_EQ (events.size(), 3u);
    for (auto& e : events)
        EXPECT_FALSE (e.send);
}

TEST_F (HostClock, StopQueuesOneStopDueOneBlockPlusOffsetLater)
{
    p.clockSettings().offsetMs = 7.0f;
    play (0.0, 0.0);
    const auto stopped = play (beatsPerBlock, 20.0, block, bpm, false);
    ASSERT_EQ (stopped.size(), 1u);
    EXPECT_EQ (stopped[0].status, 0xFC);
    // Stop gets the same delay as a tick at the start of the block: 20 + 11.61 + 7 = 38.61 ms.
    EXPECT_NEAR (stopped[0].dueMs, 20.0 + blockMs + 7.0, 1e-9);
    // Stop belongs to the change from playing to stopped, so a second stopped block queues
    // nothing.
    EXPECT_TRUE (play (beatsPerBlock, 30.0, block, bpm, false).empty());
    EXPECT_FALSE (p.hostClock().published().playing.load());
}

TEST_F (HostClock, BypassStopsAtOnceAndUnbypassStartsAgain)
{
    // The bypass callback takes no time argument, so this test uses the real counter from the
    // start to keep its times comparable.
    play (0.0, juce::Time::getMillisecondCounterHiRes());
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    const double before = juce::Time::getMillisecondCounterHiRes();
    p.processBlockBypassed (buffer, midi);
    const auto bypassed = takeClockEvents (p);
    ASSERT_EQ (bypassed.size(), 1u);
    EXPECT_EQ (bypassed[0].status, 0xFC);
    // Bypass adds neither the block nor the offset: the due time lies between the readings taken
    // before and after the call.
    EXPECT_GE (bypassed[0].dueMs, before);
    EXPECT_LE (bypassed[0].dueMs, juce::Time::getMillisecondCounterHiRes());

    p.processBlockBypassed (buffer, midi);
    EXPECT_TRUE (takeClockEvents (p).empty());

    const auto resumed = play (1.0, juce::Time::getMillisecondCounterHiRes());
    ASSERT_FALSE (resumed.empty());
    EXPECT_EQ (resumed[0].status, 0xFA);
}

TEST_F (HostClock, PauseOfMoreThanHalfASecondRestartsWithoutStop)
{
    play (0.0, 0.0);
    // The position follows on exactly, so only the gap of 600 ms, where 11.61 was expected, can
    // cause the new Start.
    const auto resumed = play (beatsPerBlock, 600.0);
    ASSERT_FALSE (resumed.empty());
    EXPECT_EQ (resumed[0].status, 0xFA);
    // Past the Start only ticks may follow; a Stop anywhere in the list would fail here.
    for (size_t i = 1; i < resumed.size(); ++i)
        EXPECT_EQ (resumed[i].status, 0xF8);
}

TEST_F (HostClock, FullFifoDropsRecordsButTheGridAdvances)
{
    // 4095 records fill the queue, as the check for free space below confirms. The block after
    // that has a Start and a tick to queue and room for neither.
    for (int i = 0; i < 4095; ++i)
        p.link().clockFifo().push (ClockEvent { 0xF8, 0.0, true });
    EXPECT_EQ (p.link().clockFifo().freeSpace(), 0);

    p.hostClock().scheduleClock (position (0.0, bpm, true), block, 0.0);
    EXPECT_EQ (p.link().clockFifo().numReady(), 4095);
    EXPECT_TRUE (p.hostClock().running());
    // The tick on beat 0 was lost but counts as done. Otherwise the grid would lag behind the song
    // once there is room again.
    EXPECT_NEAR (p.hostClock().nextTickPpq(), 1.0 / 24.0, 1e-12);
}

TEST_F (HostClock, NoPlayHeadPositionLeavesEverythingAlone)
{
    // An empty position stands for a host that gives none. The time 10.0 differs from the initial
    // 0, so a block that was recorded by mistake would show in lastBlockMs.
    p.hostClock().scheduleClock ({}, block, 10.0);
    EXPECT_EQ (p.hostClock().published().lastBlockMs.load(), 0.0);
    EXPECT_TRUE (takeClockEvents (p).empty());

    // processBlock without a play head, as some hosts do before playback.
    juce::AudioBuffer<float> buffer (2, block);
    // A sample and a note go in, so the silence and the empty MIDI buffer checked below are the
    // work of processBlock and not just what was passed.
    buffer.setSample (0, 0, 1.0f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0);
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
    EXPECT_TRUE (midi.isEmpty());
    EXPECT_EQ (p.hostClock().published().lastBlockMs.load(), 0.0);
}

TEST_F (HostClock, NonsenseFromTheHostCountsAsNotPlaying)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        double rate, ppq, tempo;
        int samples;
    };
    // Each row spoils one value and keeps the others good. The absurd ones are finite, so a test
    // for NaN and infinity alone would let them through.
    const Case cases[] = {
        { "sample rate 0", 0.0, 0.0, bpm, block },      { "sample rate NaN", nan, 0.0, bpm, block },
        { "sample rate inf", inf, 0.0, bpm, block },    { "tempo NaN", sr, 0.0, nan, block },
        { "tempo inf", sr, 0.0, inf, block },           { "tempo absurd", sr, 0.0, 1.0e12, block },
        { "position NaN", sr, nan, bpm, block },        { "position inf", sr, -inf, bpm, block },
        { "position absurd", sr, 1.0e300, bpm, block },
    };
    for (auto& c : cases)
    {
        KIVRemoteProcessor q;
        kiv::test::holdClockThread (q);
        q.hostClock().prepare (sr);
        // A good block first, so the clock runs and has a tempo published. The bad block then has
        // something to stop.
        q.hostClock().scheduleClock (position (0.0, bpm, true), block, 0.0); // running
        takeClockEvents (q);

        q.hostClock().prepare (c.rate);
        q.hostClock().scheduleClock (position (c.ppq, c.tempo, true), c.samples, 100.0);
        const auto events = takeClockEvents (q);
        ASSERT_EQ (events.size(), 1u) << c.what;
        EXPECT_EQ (events[0].status, 0xFC) << c.what;
        // The due time is worked out from the block length, which a bad sample rate would turn
        // into NaN or infinity.
        EXPECT_TRUE (std::isfinite (events[0].dueMs)) << c.what;
        EXPECT_FALSE (q.hostClock().running()) << c.what;
        // The tempo of the last good block stays published, also when the bad block brought a bad
        // tempo.
        EXPECT_EQ (q.hostClock().published().bpm.load(), bpm) << c.what;
    }
}

TEST_F (HostClock, EnormousBlockIsBoundedByTheFifo)
{
    // Two billion samples at 120 BPM would be millions of ticks; one block can only
    // ever hand over what the FIFO holds, and the grid skips past the rest.
    p.hostClock().scheduleClock (position (0.0, bpm, true), std::numeric_limits<int>::max(), 0.0);
    EXPECT_EQ (p.link().clockFifo().numReady(), 4095);
    // Together with the next check this pins the grid to the first tick after the end of the
    // block, although most of the ticks before it were never queued.
    EXPECT_GT (p.hostClock().nextTickPpq(), p.hostClock().lastEndPpq());
    EXPECT_LT (p.hostClock().nextTickPpq() - p.hostClock().lastEndPpq(), 1.0 / 24.0 + 1e-9);
}

TEST_F (HostClock, OfflineRenderSendsNoClockAndRealTimeStartsAFreshRun)
{
    // Through the processor, as a host bounces: it says so with setNonRealtime and then
    // calls the callback as fast as it can, with the transport playing.
    kiv::test::FakePlayHead head;
    p.setPlayHead (&head);
    p.prepareToPlay (sr, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    struct Case
    {
        const char* what;
        // Whether the transport plays in the real-time block before the render. During the render
        // it plays in both cases.
        bool runningBefore;
        std::vector<uint8_t> whileOffline;
    };
    const Case cases[] = {
        { "a running clock gets one Stop", true, { 0xFC } },
        { "a stopped clock stays silent", false, {} },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        double ppq = 0.0;
        p.setNonRealtime (false);
        p.processBlockBypassed (buffer, midi); // each case from a stopped clock
        head.set (ppq, bpm, c.runningBefore);
        p.processBlock (buffer, midi);
        ASSERT_EQ (p.hostClock().running(), c.runningBefore);
        // Throws away what the setup queued, such as the Start of the running case, so the list
        // below holds only events from the render.
        takeClockEvents (p);

        // Two seconds of song at 120 BPM, handed over in a moment.
        p.setNonRealtime (true);
        const double before = juce::Time::getMillisecondCounterHiRes();
        // 170 blocks of 11.61 ms make about 1.97 seconds of song.
        for (int i = 0; i < 170; ++i)
        {
            // The position moves on by one block per call, as in normal playback, so no jump can
            // explain the result.
            head.set (ppq += beatsPerBlock, bpm, true);
            p.processBlock (buffer, midi);
        }
        const auto offline = takeClockEvents (p);
        std::vector<uint8_t> statuses;
        for (auto& e : offline)
        {
            statuses.push_back (e.status);
            EXPECT_GE (e.dueMs, before);
            EXPECT_LE (e.dueMs, juce::Time::getMillisecondCounterHiRes()) << "a Stop while rendering is due at once";
        }
        EXPECT_EQ (statuses, c.whileOffline);
        EXPECT_FALSE (p.hostClock().running());
        EXPECT_TRUE (p.hostClock().published().offline.load());
        EXPECT_FALSE (p.hostClock().published().playing.load()) << "a render counts as not playing";

        // Back in real time, the transport still playing: a new run from where it is.
        p.setNonRealtime (false);
        // The position again follows on from the last block, so the Start expected below comes
        // from leaving the render and not from a jump.
        head.set (ppq += beatsPerBlock, bpm, true);
        p.processBlock (buffer, midi);
        const auto resumed = takeClockEvents (p);
        ASSERT_FALSE (resumed.empty());
        EXPECT_EQ (resumed[0].status, 0xFA);
        EXPECT_FALSE (p.hostClock().published().offline.load());
        EXPECT_TRUE (p.hostClock().published().playing.load());
    }
    // The play head is a local and the processor belongs to the fixture, so it is detached before
    // it goes out of scope and leaves a dangling pointer.
    p.setPlayHead (nullptr);
}
