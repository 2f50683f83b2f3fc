// The app's own transport, planned block by block and scheduled by the same clock
// scheduling a host's blocks go through: what reaches the clock thread must put every
// clock pulse on the session's beat, the Start on a bar line, and never lose a pulse or
// send one twice, whatever the session's timeline does meanwhile.

#include "FakeSession.h"

#include "core/HostClock.h"
#include "standalone/TransportPlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using kiv::ClockEvent;
using kiv::standalone::TransportPlanner;
using kiv::test::FakeSession;

namespace
{
using Command = TransportPlanner::Command;

/** The planner feeding a HostClock as the app's transport thread does, with the clock
    thread's end of the FIFO read by the test. */
struct Transport
{
    Transport()
    {
        settings.offsetMs.store (0.0f);
        clock.prepare (TransportPlanner::samplesPerSecond);
    }

    /** Runs blocks from the transport's next planned moment until `untilMs`. */
    void runUntil (double untilMs, Command command = Command::None, double tempo = 0.0)
    {
        while (nowMs < untilMs)
        {
            const auto block = planner.plan (session, nowMs, command, tempo);
            command = Command::None;
            tempo = 0.0;
            juce::AudioPlayHead::PositionInfo position;
            position.setIsPlaying (block.playing);
            position.setBpm (block.bpm);
            position.setPpqPosition (block.ppq);
            clock.scheduleClock (position, block.lengthUs, nowMs);
            blocks.push_back (block);
            nowMs += block.lengthUs / 1000.0;
        }
        ClockEvent e;
        while (fifo.front (e))
        {
            events.push_back (e);
            fifo.pop();
        }
    }

    std::vector<ClockEvent> ofStatus (uint8_t status) const
    {
        std::vector<ClockEvent> out;
        for (const auto& e : events)
            if (e.status == status)
                out.push_back (e);
        return out;
    }

    /** How far the n-th pulse after `fromMs` lies from its beat on the session, in ms:
        pulse k of a run that started on beat `startBeat` belongs on beat startBeat + k/24. */
    double worstPulseErrorMs (double startBeat, double fromMs = 0.0) const
    {
        double worst = 0.0;
        const auto pulses = ofStatus (0xF8);
        for (size_t k = 0; k < pulses.size(); ++k)
            if (pulses[k].dueMs >= fromMs)
                worst = std::max (worst, std::abs (pulses[k].dueMs - session.timeAt (startBeat + (double) k / 24.0)));
        return worst;
    }

    FakeSession session;
    TransportPlanner planner;
    kiv::ClockFifo fifo;
    kiv::ClockSettings settings;
    kiv::RestartRequest restart; // never asked here: the app's own Start is the planner's
    kiv::HostClock clock { fifo, settings, restart };
    double nowMs = 1000.0;
    std::vector<TransportPlanner::Block> blocks;
    std::vector<ClockEvent> events;
};

TEST (OwnTransport, AloneItStartsAtOnceOnBeatZeroAndPutsEveryPulseOnItsBeat)
{
    Transport t;
    t.runUntil (5000.0, Command::Play);

    // The first block plays from exactly beat 0, its output moment one block after the press.
    ASSERT_TRUE (t.blocks.front().playing);
    EXPECT_EQ (t.blocks.front().ppq, 0.0);
    const auto starts = t.ofStatus (0xFA);
    ASSERT_EQ (starts.size(), 1u);
    EXPECT_NEAR (starts[0].dueMs, 1000.0 + TransportPlanner::blockUs / 1000.0, 1e-6);

    // Four seconds at 120 BPM: 8 beats, 192 pulses, each within a microsecond of its beat.
    EXPECT_NEAR ((double) t.ofStatus (0xF8).size(), 192.0, 2.0);
    EXPECT_LT (t.worstPulseErrorMs (0.0), 0.001);
}

TEST (OwnTransport, InAnotherAppsSessionItStartsOnTheSessionsNextBarLine)
{
    for (double phase : { 0.3, 1.0, 2.9999, 3.97 })
    {
        SCOPED_TRACE (phase);
        Transport t;
        t.session.shared = true;
        t.session.bpm = 133.0;
        t.session.originMs = 1000.0 + TransportPlanner::blockUs / 1000.0;
        t.session.originBeat = 40.0 + phase; // the other app is this far into its bar
        const FakeSession before = t.session;

        t.runUntil (6000.0, Command::Play);

        const double barMs = t.session.timeAt (0.0);
        const auto starts = t.ofStatus (0xFA);
        const auto pulses = t.ofStatus (0xF8);
        ASSERT_EQ (starts.size(), 1u);
        ASSERT_FALSE (pulses.empty());
        // Start and the first pulse on the bar line to the microsecond, nothing before it.
        EXPECT_NEAR (starts[0].dueMs, barMs, 0.001);
        EXPECT_NEAR (pulses[0].dueMs, barMs, 0.001);
        const double barBefore = before.beatAt (barMs);
        EXPECT_NEAR (barBefore, 4.0 * std::round (barBefore / 4.0), 1e-6) << "one of the other app's bar lines";
        EXPECT_LT (t.worstPulseErrorMs (0.0), 0.001);
    }
}

TEST (OwnTransport, ThePositionRunsOnWithoutAGapOrAStepBackWhateverTheSessionDoes)
{
    struct Move
    {
        const char* what;
        double tempo;   // a tempo asked for at 3 s, 0 none
        double nudge;   // beats the session moves at 3 s (a peer's change arriving late, drift)
        double lateMs;  // the transport thread wakes this late once at 3 s
    };
    for (const auto m : { Move { "a new tempo", 97.5, 0.0, 0.0 }, Move { "a timeline a little behind", 0.0, -0.0003, 0.0 },
                          Move { "a timeline a little ahead", 0.0, 0.0004, 0.0 },
                          Move { "a peer's faster tempo, a little late", 0.0, 0.002, 0.0 },
                          Move { "a thread held up for 60 ms", 0.0, 0.0, 60.0 } })
    {
        SCOPED_TRACE (m.what);
        Transport t;
        t.runUntil (3000.0, Command::Play);
        t.session.nudge (m.nudge);
        t.nowMs += m.lateMs;
        t.runUntil (3000.0 + TransportPlanner::blockUs / 1000.0, Command::None, m.tempo);
        t.runUntil (8000.0);

        // Every block continues where the last one ended, as the clock scheduling sees it.
        for (size_t i = 1; i < t.blocks.size(); ++i)
        {
            const auto& a = t.blocks[i - 1];
            const double end = a.ppq + a.lengthUs / (60.0 * 1.0e6 / a.bpm);
            ASSERT_NEAR (t.blocks[i].ppq, end, 1e-9) << "block " << i;
        }
        // One run with every pulse of it, none twice: as many as there are 24ths of a beat
        // up to where the last block ends, in order.
        EXPECT_EQ (t.ofStatus (0xFA).size(), 1u);
        EXPECT_TRUE (t.ofStatus (0xFC).empty());
        const auto pulses = t.ofStatus (0xF8);
        const auto& last = t.blocks.back();
        const double end = last.ppq + last.lengthUs / (60.0 * 1.0e6 / last.bpm);
        EXPECT_EQ ((double) pulses.size(), std::ceil (end * 24.0));
        for (size_t k = 1; k < pulses.size(); ++k)
            ASSERT_GE (pulses[k].dueMs, pulses[k - 1].dueMs) << "pulse " << k;
        // Once settled, every pulse is on the session's beat as the session stands now.
        EXPECT_LT (t.worstPulseErrorMs (0.0, 3200.0), 0.001);
    }
}

TEST (OwnTransport, ASessionThatMovesInItsBarStopsTheKivAndStartsItOnTheNextBarLine)
{
    Transport t;
    t.session.shared = true;
    t.runUntil (3000.0, Command::Play);
    const double restartFrom = t.nowMs;
    t.session.nudge (1.5); // joined a session that plays a beat and a half further on
    t.runUntil (8000.0);

    const auto starts = t.ofStatus (0xFA), stops = t.ofStatus (0xFC);
    ASSERT_EQ (starts.size(), 2u);
    ASSERT_EQ (stops.size(), 1u);
    EXPECT_LT (stops[0].dueMs, starts[1].dueMs);
    const double beatThen = t.session.beatAt (starts[1].dueMs);
    EXPECT_NEAR (beatThen - 4.0 * std::round (beatThen / 4.0), 0.0, 1e-6) << "the second Start is on a bar line";
    EXPECT_GT (starts[1].dueMs, restartFrom);
    // The pulses of the second run lie on the session's beats again.
    const auto pulses = t.ofStatus (0xF8);
    double worst = 0.0;
    int k = 0;
    for (const auto& p : pulses)
        if (p.dueMs >= starts[1].dueMs)
            worst = std::max (worst, std::abs (p.dueMs - t.session.timeAt (std::round (beatThen) + k++ / 24.0)));
    EXPECT_GT (k, 0);
    EXPECT_LT (worst, 0.001);
}

TEST (OwnTransport, StopSendsOneStopAndThenNothingIsDue)
{
    Transport t;
    t.runUntil (3000.0, Command::Play);
    t.runUntil (3000.0 + TransportPlanner::blockUs / 1000.0, Command::Stop);

    const auto stops = t.ofStatus (0xFC);
    ASSERT_EQ (stops.size(), 1u);
    EXPECT_FALSE (t.blocks.back().playing);
    EXPECT_TRUE (t.blocks.back().idleAfter);
    for (const auto& p : t.ofStatus (0xF8))
        EXPECT_LT (p.dueMs, stops[0].dueMs + 1e-9);
}

TEST (OwnTransport, APeersStartWithStartStopSyncStartsOnTheNextBarAfterIt)
{
    Transport t;
    t.session.shared = true;
    t.session.originBeat = 13.0;
    // Another app started the session half a second before the transport looks.
    t.session.playing = true;
    t.session.changedMs = 500.0;
    t.runUntil (6000.0);

    const auto starts = t.ofStatus (0xFA);
    ASSERT_EQ (starts.size(), 1u);
    const double beat = t.session.beatAt (starts[0].dueMs);
    EXPECT_NEAR (beat - 4.0 * std::round (beat / 4.0), 0.0, 1e-6);
    EXPECT_GE (starts[0].dueMs, 1000.0);
}
} // namespace
