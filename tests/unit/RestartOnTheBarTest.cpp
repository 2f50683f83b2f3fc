// A KIV that missed the song's Start is given one on the next bar line: the request of
// the message thread, the audio thread's placing of it on the host's bars, and when the
// sync engine's rule asks for one.

#include "support/LinkPeek.h"

#include "device/CableCheck.h"
#include "device/Rejoin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using kiv::ClockEvent;
using kiv::KIVRemoteProcessor;
using kiv::test::takeClockEvents;

namespace
{
constexpr double sr = 48000.0;
constexpr int block = 375; // 1/64 beat at 120 BPM, exact in binary: no drift over many blocks
constexpr double blockMs = block / sr * 1000.0;
constexpr double bpm = 120.0;
constexpr double beatsPerBlock = block / (60.0 * sr / bpm);

struct Meter
{
    int numerator = 0, denominator = 0; ///< 0: the host says nothing of it
    double lastBarStart = -1.0;         ///< < 0: the host says nothing of it
};

juce::AudioPlayHead::PositionInfo position (double ppq, bool playing, const Meter& meter)
{
    juce::AudioPlayHead::PositionInfo info;
    info.setPpqPosition (ppq);
    info.setBpm (bpm);
    info.setIsPlaying (playing);
    if (meter.numerator > 0 || meter.denominator > 0)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { meter.numerator, meter.denominator });
    if (meter.lastBarStart >= 0.0)
    {
        // The bar the block begins in, as a host counts them from its first bar line.
        const double quarters = meter.numerator > 0 && meter.denominator > 0
                                  ? 4.0 * meter.numerator / meter.denominator
                                  : 4.0;
        info.setPpqPositionOfLastBarStart (
            meter.lastBarStart + std::floor ((ppq - meter.lastBarStart) / quarters) * quarters);
    }
    return info;
}

/** One clock record and the beat of the tick it goes with. */
struct Heard
{
    ClockEvent event;
    double tickPpq;
};

struct RestartOnTheBar : ::testing::Test
{
    RestartOnTheBar()
    {
        kiv::test::holdClockThread (p);
        p.hostClock().prepare (sr);
    }

    /** Plays contiguous blocks from `from` to `to`, keeping every record with the beat
        it is due on (a Start with the tick it goes with). */
    std::vector<Heard> play (double from, double to, const Meter& meter = {}, bool playing = true)
    {
        std::vector<Heard> heard;
        const int blocks = (int) std::lround ((to - from) / beatsPerBlock);
        for (int b = 0; b < blocks; ++b, now += blockMs)
        {
            const double ppq = from + b * beatsPerBlock;
            p.hostClock().scheduleClock (position (ppq, playing, meter), block, now);
            // Every record is due a block after its place in the block: its beat follows.
            for (const auto& e : takeClockEvents (p))
                heard.push_back ({ e, ppq + (e.dueMs - now - blockMs) * bpm / 60000.0 });
        }
        return heard;
    }

    static std::vector<Heard> only (const std::vector<Heard>& heard, uint8_t status)
    {
        std::vector<Heard> out;
        for (const auto& h : heard)
            if (h.event.status == status)
                out.push_back (h);
        return out;
    }

    kiv::RestartRequest& restart() { return p.restartRequest(); }

    KIVRemoteProcessor p;
    double now = 1000.0;
};
} // namespace

TEST_F (RestartOnTheBar, AStartAskedForGoesOnTheFirstTickOfTheNextBar)
{
    struct Case
    {
        const char* what;
        Meter meter;
        double askedAt; ///< beat at which the message thread asks
        double startAt; ///< beat of the tick the Start must go with
    };
    const Case cases[] = {
        { "no meter from the host: 4/4 from beat 0", {}, 1.25, 4.0 },
        { "3/4", { 3, 4, 0.0 }, 1.25, 3.0 },
        { "7/8, a bar line between two beats", { 7, 8, 0.0 }, 1.0, 3.5 },
        { "bars counted from a pickup beat", { 4, 4, 1.0 }, 1.5, 5.0 },
        { "asked just as the bar begins", { 4, 4, 0.0 }, 4.0, 4.0 },
        { "a damaged meter reads as 4/4", { 5, 3, 0.0 }, 2.0, 4.0 },
        { "a meter with no bar start from the host", { 3, 4, -1.0 }, 3.25, 6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.hostClock().bypassed (now); // each case from a stopped clock
        takeClockEvents (p);

        const auto before = play (0.0, c.askedAt, c.meter);
        ASSERT_EQ (only (before, 0xFA).size(), 1u) << "the run's own Start";
        restart().ask (false); // offered to a silent KIV: it plays on until the bar
        EXPECT_TRUE (restart().pending());

        const auto after = play (c.askedAt, c.askedAt + 8.0, c.meter);
        const auto starts = only (after, 0xFA);
        ASSERT_EQ (starts.size(), 1u) << "one Start, and none at the bars after";
        EXPECT_NEAR (starts[0].tickPpq, c.startAt, 1e-9);
        EXPECT_FALSE (restart().pending());

        // The Start and the bar's tick due together: the first pulse after the Start
        // plays every row's first step, on the bar line.
        size_t i = 0;
        while (after[i].event.status != 0xFA)
            ++i;
        ASSERT_LT (i + 1, after.size());
        EXPECT_EQ (after[i + 1].event.status, 0xF8);
        EXPECT_DOUBLE_EQ (after[i + 1].event.dueMs, after[i].event.dueMs);
        EXPECT_DOUBLE_EQ (restart().lastStartMs.load(), after[i].event.dueMs);

        // The clock itself never missed a beat, nor stopped: a tick on every 1/24 beat.
        EXPECT_EQ (only (after, 0xF8).size(), 8u * 24u);
        EXPECT_TRUE (only (after, 0xFC).empty());
    }
}

TEST_F (RestartOnTheBar, ALoopWhileAStartWaitsTakesTheLoopsFirstBar)
{
    // Asked for late in bar 1, the host loops back from beat 3.5 to beat 0 before the
    // bar ends: the loop's own start is the next bar line. The loop sends nothing itself.
    play (0.0, 3.0);
    restart().ask (false);
    const auto toLoopEnd = play (3.0, 3.5);
    EXPECT_TRUE (only (toLoopEnd, 0xFA).empty());

    const auto looped = play (0.0, 2.0);
    const auto starts = only (looped, 0xFA);
    ASSERT_EQ (starts.size(), 1u);
    EXPECT_NEAR (starts[0].tickPpq, 0.0, 1e-9);
    EXPECT_FALSE (restart().pending());
}

TEST_F (RestartOnTheBar, AStopOrABypassDropsTheRequestAndTheNextRunStartsOnce)
{
    struct Case
    {
        const char* what;
        std::function<void (RestartOnTheBar&)> stop;
    };
    const Case cases[] = {
        { "the host stops", [] (RestartOnTheBar& t) { t.play (2.0, 2.5, {}, false); } },
        { "the plug-in is bypassed", [] (RestartOnTheBar& t) { t.p.hostClock().bypassed (t.now); } },
        { "a bounce", [] (RestartOnTheBar& t) { t.p.hostClock().offlineBlock (t.now); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        p.hostClock().bypassed (now);
        takeClockEvents (p);
        play (0.0, 2.0);

        restart().ask (true);
        c.stop (*this);
        EXPECT_FALSE (restart().pending()) << "a stopped clock has nothing to restart";
        takeClockEvents (p);

        // Played again from beat 2.5: the run's own Start, and no second one at beat 4;
        // its ticks all go out, held back by nothing.
        const auto again = play (2.5, 9.0);
        const auto starts = only (again, 0xFA);
        ASSERT_EQ (starts.size(), 1u);
        EXPECT_EQ (again.front().event.status, 0xFA);
        EXPECT_EQ (only (again, 0xF8).size(), (size_t) std::lround ((9.0 - 2.5) * 24.0));
    }
}

TEST_F (RestartOnTheBar, AKivThatCanBeReachedAgainIsStoppedUntilTheBar)
{
    // The port to it opened again: it may run on from where the pulses it missed left
    // it, out of step. It gets a Stop at once and no pulse until the bar, then the Start.
    play (0.0, 1.25);
    restart().ask (true);
    const auto after = play (1.25, 8.0);

    ASSERT_FALSE (after.empty());
    EXPECT_EQ (after.front().event.status, 0xFC);
    const auto starts = only (after, 0xFA);
    ASSERT_EQ (starts.size(), 1u);
    EXPECT_NEAR (starts[0].tickPpq, 4.0, 1e-9);
    const auto ticks = only (after, 0xF8);
    ASSERT_FALSE (ticks.empty());
    EXPECT_NEAR (ticks.front().tickPpq, 4.0, 1e-9) << "no pulse between the Stop and the bar";
    EXPECT_EQ (ticks.size(), 4u * 24u);
    EXPECT_FALSE (restart().pending());
}

TEST (Rejoin, AsksForAStartWhenTheKivCanBeReachedAgainOrMayBeBack)
{
    // At 120 BPM with 16 sixteenths the rows may be quiet 2 s: the KIV is called silent
    // after 3.5 s, and a Start it leaves unanswered that long is offered again.
    constexpr double now = 100000.0, gap = 2000.0;
    const double unanswered = kiv::CableCheck::silenceLimitMs (gap);

    kiv::RejoinFacts base;
    base.pluginClock = true;
    base.playing = true;
    base.outputOpen = true;
    base.expectedGapMs = gap;
    base.lastStartMs = now - 60000.0; // the song's own Start, a minute ago

    struct Case
    {
        const char* what;
        std::function<void (kiv::RejoinFacts&)> facts;
        bool asks;
    };
    const Case cases[] = {
        { "the KIV plays along: nothing to do", [] (kiv::RejoinFacts&) {}, false },
        { "the port to the KIV opened while the song plays", [] (kiv::RejoinFacts& f) { f.outputOpened = true; },
          true },
        { "... while the host is stopped: its next play starts the KIV",
          [] (kiv::RejoinFacts& f) { f.outputOpened = true, f.playing = false; }, false },
        { "... while a DAW sends the clock: it starts the KIV itself",
          [] (kiv::RejoinFacts& f) { f.outputOpened = true, f.pluginClock = false; }, false },
        { "... while a Start already waits for its bar",
          [] (kiv::RejoinFacts& f) { f.outputOpened = true, f.pending = true; }, false },
        { "the plug-in took the clock over from the DAW", [] (kiv::RejoinFacts& f) { f.clockTakenOver = true; },
          true },
        { "silent since long before the last Start", [] (kiv::RejoinFacts& f) { f.silent = true; }, true },
        { "silent, the last Start not given up on yet",
          [&] (kiv::RejoinFacts& f) { f.silent = true, f.lastStartMs = now - unanswered + 1.0; }, false },
        { "silent, the last Start unanswered as long as silence takes",
          [&] (kiv::RejoinFacts& f) { f.silent = true, f.lastStartMs = now - unanswered - 1.0; }, true },
        { "silent with the port closed: nothing reaches the KIV",
          [] (kiv::RejoinFacts& f) { f.silent = true, f.outputOpen = false; }, false },
    };
    for (const auto& c : cases)
    {
        auto facts = base;
        c.facts (facts);
        EXPECT_EQ (kiv::rejoinWanted (facts, now), c.asks) << c.what;
    }
}
