#include "midi/IncomingAnalysis.h"

#include "device/NameTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <vector>

using namespace kiv;

namespace
{
using Bytes = std::vector<uint8_t>;

constexpr double pulseMs = 60000.0 / (120.0 * 24.0); // 120 BPM

/** Books clock bytes into the tracker's ring the way the clock thread does. */
struct ClockBook
{
    kiv::Tracker& tr;

    void start (double t) { tr.ring.bookStart (t); }
    void pulse (double t) { tr.ring.bookTick (t); }
};

/** A tracker with one clock run booked ahead: Start at 1000 ms, tick i at tickMs (i). */
class IncomingTest : public ::testing::Test
{
protected:
    static constexpr double runStartMs = 1000.0;
    static constexpr int bookedTicks = 2000;

    kiv::Tracker tr;
    kiv::IncomingAnalysis analysis { tr };
    ClockBook clock { tr };

    static double tickMs (int64_t i) { return runStartMs + 1.0 + (double) i * pulseMs; }

    void bookRun()
    {
        clock.start (runStartMs);
        for (int i = 0; i < bookedTicks; ++i)
            clock.pulse (tickMs (i));
    }

    void configure (const std::function<void (kiv::TrackerConfig&)>& edit)
    {
        auto c = tr.rows.current();
        edit (c);
        tr.rows.push (c); // the next message carries out the forgetting it asks for
    }

    void send (const Bytes& b, double t) { analysis.analyse (b.data(), (int) b.size(), t); }

    /** The message one millisecond after tick i: clearly played on that tick. */
    void sendOnTick (const Bytes& b, int64_t i) { send (b, tickMs (i) + 1.0); }

    int generationSum() const { return tr.heard.generation (0) + tr.heard.generation (1) + tr.heard.generation (2); }
};

const Bytes note60 { 0x90, 60, 100 };

//==============================================================================
TEST (IncomingSignOfLife, EverythingButActiveSensingCounts)
{
    const struct
    {
        Bytes bytes;
        bool counts;
    } cases[] = {
        { {}, false },
        { { 0xFE }, false },
        { { 0xF8 }, true }, // the device's own clock
        { { 0xFA }, true },
        { { 0x90, 60, 0 }, true }, // note-on with velocity 0
        { { 0xF0, 0x7E, 0xF7 }, true },
        { { 0x40 }, true }, // a stray data byte
    };

    for (const auto& c : cases)
        EXPECT_EQ (kiv::isSignOfLife (c.bytes.data(), (int) c.bytes.size()), c.counts) << (int) c.bytes.size();

    EXPECT_FALSE (kiv::isSignOfLife (nullptr, 3));
}

//==============================================================================
// Messages without a kind leave every learned thing alone, even on a row that would
// take anything and with a clock running.
TEST_F (IncomingTest, MessagesWithoutKindChangeNothing)
{
    bookRun();
    configure ([] (kiv::TrackerConfig& c) { c.event[0] = 0; });

    const Bytes ignored[] = {
        {},
        { 0x90 }, // too short
        { 0xB0 },
        { 0x90, 60, 0 },  // note-on velocity 0
        { 0x80, 60, 64 }, // note-off
        { 0xA0, 60, 10 }, // aftertouch
        { 0xD0, 10 },     // channel pressure
        { 0xF8 },
        { 0xFA },
        { 0xFC },
        { 0xFE },
        { 0xFF },
        { 0xF0, 0x90, 60, 100, 0xF7 }, // SysEx that happens to contain a note
        { 0xF2, 0x10, 0x20 },          // song position
        { 0x40, 0x40, 0x40 },          // data bytes without a status
        { 0x90, 0xC0, 100 },           // a status byte where a data byte belongs
        { 0x90, 60, 0xE4 },
        { 0xB0, 0xFF, 0x7F },
        { 0xC0, 0x80 },
    };

    for (int i = 0; i < 3; ++i)
        for (const auto& b : ignored)
            sendOnTick (b, 6 * i);

    analysis.analyse (nullptr, 3, tickMs (20));

    for (int c = 0; c < 16; ++c)
        EXPECT_EQ (tr.heard.channelKind (c), 0);
    EXPECT_EQ (generationSum(), 0);
    EXPECT_EQ (analysis.follow().run(), -1);
    EXPECT_EQ (analysis.listening().slot (0).answersHeard(), 0);
    EXPECT_EQ (tr.heard.period (0), 0);
    EXPECT_FALSE (tr.heard.row (0).valueSeen);
}

TEST_F (IncomingTest, ChannelKindKeepsTheLastSignaturePerChannel)
{
    const struct
    {
        Bytes bytes;
        int channel;
        int signature;
        bool changed;
    } sequence[] = {
        { { 0x91, 60, 100 }, 1, 0x100, true },
        { { 0x91, 62, 90 }, 1, 0x100, false }, // another note: same signature
        { { 0xB1, 74, 3 }, 1, 0x24A, true },
        { { 0xB1, 7, 3 }, 1, 0x207, true }, // another controller is another signature
        { { 0xE1, 0, 64 }, 1, 0x300, true },
        { { 0xC1, 5 }, 1, 0x400, true },
        { { 0xCF, 5 }, 15, 0x400, true }, // a channel no row listens to
        { { 0xB1, 7 }, 1, 0x207, true },  // short controller: data2 taken as 0
    };

    for (const auto& s : sequence)
    {
        const int before = generationSum();
        send (s.bytes, 2000.0);
        EXPECT_EQ (tr.heard.channelKind (s.channel), s.signature);
        EXPECT_EQ (generationSum() - before, s.changed ? 3 : 0);
    }

    EXPECT_EQ (tr.heard.channelKind (0), 0);
}

//==============================================================================
// The follow verdict: one message every six ticks, at a phase after the tick that is
// either steady (the device plays on our clock) or drifting (it runs on its own).
struct FollowCase
{
    const char* name;
    std::function<double (int)> phaseMs; // message n's delay after its tick
    int verdict;
};

void PrintTo (const FollowCase& c, std::ostream* os) { *os << c.name; }

class FollowVerdict : public IncomingTest, public ::testing::WithParamInterface<FollowCase>
{};

TEST_P (FollowVerdict, DecidedAtTheFourthBatchMedian)
{
    bookRun();
    const auto& c = GetParam();
    const Bytes cc { 0xBF, 7, 64 }; // channel 16: no row needed for this

    for (int n = 0; n < 32; ++n)
    {
        EXPECT_EQ ((int) tr.heard.verdict(), 0) << "message " << n;
        send (cc, tickMs (6 * (n + 1)) + c.phaseMs (n));
    }

    EXPECT_EQ ((int) tr.heard.verdict(), c.verdict);
}

INSTANTIATE_TEST_SUITE_P (
    Incoming, FollowVerdict,
    ::testing::Values (FollowCase { "Steady", [] (int) { return 3.0; }, 1 },
                       FollowCase { "SteadyWithJitter", [] (int n) { return 3.0 + ((n * 7) % 5 - 2) * 0.4; }, 1 },
                       FollowCase { "SteadyAcrossTheTickEdge", [] (int n) { return n % 2 ? 0.5 : pulseMs - 0.5; }, 1 },
                       // A busy machine: in every other batch five answers of eight reach us
                       // 6 ms late. The device never left our clock.
                       FollowCase { "SteadyWithManyAnswersHeldUp",
                                    [] (int n) {
    const bool late = (n / 8) % 2 == 1 && (0xB5 >> (n % 8) & 1) != 0;
    return late ? 9.0 : 3.0;
                                   },
                                    1 },
                       FollowCase { "DriftingLater", [] (int n) { return 2.0 + n * 1.0; }, 2 },
                       FollowCase { "DriftingEarlier", [] (int n) { return 20.0 - n * 1.5; }, 2 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

TEST_F (IncomingTest, FollowTakesOneSamplePerTick)
{
    bookRun();

    // Two messages on each tick sample the tick once: the verdict still needs 32 ticks.
    for (int n = 0; n < 32; ++n)
    {
        EXPECT_EQ ((int) tr.heard.verdict(), 0) << "tick " << n;
        send ({ 0xBF, 7, 64 }, tickMs (6 * (n + 1)) + 3.0);
        send ({ 0x9F, 60, 64 }, tickMs (6 * (n + 1)) + 3.2);
    }

    EXPECT_EQ ((int) tr.heard.verdict(), 1);
}

TEST_F (IncomingTest, FollowVerdictTurnsOnlyAfterThreeAgreeingBatches)
{
    bookRun();
    int n = 0;
    auto play = [&] (int count, double phase0, double driftPerMessage) {
        for (int i = 0; i < count; ++i, ++n)
            send ({ 0xBF, 7, 64 }, tickMs (6 * (n + 1)) + phase0 + i * driftPerMessage);
    };

    play (32, 3.0, 0.0);
    ASSERT_EQ ((int) tr.heard.verdict(), 1);

    // Three drifting batches less one message: the phase jumps, then drifts on (each
    // batch's earliest answers move by more than the steady limit).
    play (23, 6.0, 1.0);
    EXPECT_EQ ((int) tr.heard.verdict(), 1);
    play (1, 29.0, 0.0);
    EXPECT_EQ ((int) tr.heard.verdict(), 2);

    // A new run forgets the verdict with its first message.
    clock.start (tickMs (bookedTicks));
    for (int i = 0; i < 20; ++i)
        clock.pulse (tickMs (bookedTicks) + 1.0 + i * pulseMs);
    EXPECT_EQ ((int) tr.heard.verdict(), 2);
    send ({ 0xBF, 7, 64 }, tickMs (bookedTicks) + 10.0 * pulseMs);
    EXPECT_EQ ((int) tr.heard.verdict(), 0);
    EXPECT_EQ (analysis.follow().run(), tr.ring.run());
}

TEST_F (IncomingTest, FollowNeedsTwoTicksOfTheRun)
{
    // No clock at all, then a run with only its Start and first tick: no tick length yet.
    for (int n = 0; n < 40; ++n)
        send ({ 0xBF, 7, 64 }, 500.0 + n * 10.0);

    clock.start (runStartMs);
    clock.pulse (tickMs (0));
    for (int n = 0; n < 40; ++n)
        send ({ 0xBF, 7, 64 }, tickMs (0) + 1.0 + n);

    EXPECT_EQ (analysis.follow().samplesTaken(), 0);
    EXPECT_EQ (analysis.follow().lastTick(), -1);
}

//==============================================================================
// Step length and step, for row 1 on channel 1 with notes.
struct LearnCase
{
    const char* name;
    int first, last, mode;
    std::vector<double> arrivals; // in ticks after the run's tick 0 (fractions of a tick allowed)
    int64_t period, anchor;
    int step; // step of the last message, 0 = none recorded
};

void PrintTo (const LearnCase& c, std::ostream* os) { *os << c.name; }

class StepLearning : public IncomingTest, public ::testing::WithParamInterface<LearnCase>
{};

TEST_P (StepLearning, LearnsPeriodAnchorAndStep)
{
    bookRun();
    const auto& c = GetParam();
    configure ([&] (kiv::TrackerConfig& cfg) {
        cfg.first[0] = c.first;
        cfg.last[0] = c.last;
        cfg.mode[0] = c.mode;
    });

    for (double a : c.arrivals)
        send (note60, tickMs (0) + a * pulseMs);

    EXPECT_EQ (tr.heard.period (0), c.period);
    EXPECT_EQ (tr.heard.anchor (0), c.anchor);
    EXPECT_EQ (tr.heard.lastStep (0), c.step);
    EXPECT_EQ (tr.heard.row (0).valueSeen, c.step != 0);
    EXPECT_EQ (tr.heard.period (3), 0);

    if (c.step != 0)
    {
        EXPECT_GE (tr.heard.row (0).value[c.step - 1], 0.0f);
    }
    else
    {
        for (float v : tr.heard.row (0).value)
            EXPECT_EQ (v, -1.0f);
    }
}

// 0.05 ticks (about 1 ms) after a tick is played on it; 0.01 ticks (0.2 ms) still counts
// as the tick before (a device that answers that late is known to once its delay is).
INSTANTIATE_TEST_SUITE_P (
    Incoming, StepLearning,
    ::testing::Values (
        LearnCase { "EverySixTicks", 1, 16, 1, { 0.05, 6.05, 12.05, 18.05, 24.05 }, 6, 0, 5 },
        LearnCase { "OneAnswerIsNotEnough", 1, 16, 1, { 0.05 }, 0, 0, 0 },
        LearnCase { "TwoAreWhenTheStepBetweenWouldHaveSounded", 1, 16, 1, { 0.05, 6.05 }, 6, 0, 2 },
        LearnCase { "AStepMissing", 1, 16, 1, { 0.05, 12.05, 18.05, 24.05, 30.05 }, 6, 0, 6 },
        LearnCase { "Offset", 1, 16, 1, { 3.05, 9.05, 15.05, 21.05, 27.05 }, 6, 3, 5 },
        LearnCase { "JustAfterTickIsTheTickBefore", 1, 16, 1, { 7.01, 13.01, 19.01, 25.01, 31.01, 37.01, 43.01 }, 6, 0, 8 },
        LearnCase { "BeforeFirstTickCountsAsTickZero", 1, 16, 1, { -0.03, 6.05, 12.05, 18.05, 24.05 }, 6, 0, 5 },
        LearnCase { "SameTickTwiceIsNoDistance", 1, 16, 1, { 0.05, 6.05, 6.5, 12.05, 18.05, 24.05 }, 6, 0, 5 },
        LearnCase { "WindowLowEnd", 5, 2, 1, { 0.05, 6.05, 12.05, 18.05, 24.05, 30.05 }, 6, 0, 3 },
        LearnCase { "Backward", 1, 16, 2, { 0.05, 6.05, 12.05, 18.05, 24.05 }, 6, 0, 12 },
        LearnCase { "Bounce", 1, 4, 3, { 0.05, 6.05, 12.05, 18.05, 24.05, 30.05 }, 6, 0, 3 },
        LearnCase { "PlayOnceHoldsTheEnd", 3, 5, 6, { 0.05, 6.05, 12.05, 18.05, 24.05 }, 6, 0, 5 },
        LearnCase { "HoldOneStep", 9, 12, 8, { 0.05, 6.05, 12.05, 18.05, 24.05 }, 6, 0, 9 },
        LearnCase { "AStrayAmongTheFirstAnswers", 1, 16, 1, { 0.05, 6.05, 10.05, 12.05, 18.05, 24.05 }, 6, 0, 5 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

TEST_F (IncomingTest, RecurringAnswersOffTheGridRefineItAndForgetTheOldSteps)
{
    bookRun();
    configure ([] (kiv::TrackerConfig& c) { c.event[0] = 17; });
    const auto cc = (uint8_t) kiv::ccList()[0];
    // Each answer's value is its pulse / 6, so a value on a wrong step shows.
    auto answer = [&] (int tick) { sendOnTick ({ 0xB0, cc, (uint8_t) (tick / 6) }, tick); };
    auto shown = [&] (int step) {
        const float v = tr.heard.row (0).value[step - 1];
        return v < 0.0f ? -1 : (int) std::lround (v * 127.0f);
    };

    for (int t : { 0, 12, 24, 36, 48 })
        answer (t);
    ASSERT_EQ (tr.heard.period (0), 12);
    ASSERT_EQ (shown (5), 8); // pulse 48 is step 5 of a 12-pulse grid

    // One answer between two steps could be one held up: nothing changes, nothing lands.
    int before = tr.heard.generation (0);
    answer (54);
    EXPECT_EQ (tr.heard.period (0), 12);
    EXPECT_EQ (tr.heard.generation (0), before);
    answer (60);
    ASSERT_EQ (shown (6), 10);

    // Answers between the steps that keep coming are the row's pattern: the finer grid
    // explains them better than the coarse one, its steps unanswered at first included.
    std::array<int, 16> latest;
    latest.fill (-1);
    for (int t : { 0, 12, 24, 36, 48, 54, 60 })
        latest[(size_t) (t / 6 % 16)] = t / 6;
    for (int t = 66; t <= 108; t += 6)
    {
        answer (t);
        latest[(size_t) (t / 6 % 16)] = t / 6;
    }

    EXPECT_EQ (tr.heard.period (0), 6);
    EXPECT_EQ (tr.heard.lastStep (0), 3); // pulse 108 is the 19th step
    // What the coarse grid put on steps 5 to 8 was played on steps 9 to 16: gone from
    // there, and every answer sits on its own step of the finer grid.
    for (int step = 1; step <= 16; ++step)
        EXPECT_EQ (shown (step), latest[(size_t) step - 1]) << "step " << step;
    EXPECT_EQ (tr.heard.generation (1), 1); // only the first answer's new channel kind
}

// After a Start the row is learned again from its first answers. Those answers were played
// on its steps as much as the later ones: a knob turned meanwhile shows as soon as the row
// is learned, not a cycle of the row later (one missed answer then would cost another).
TEST_F (IncomingTest, AnswersThatTeachTheGridLandOnTheirSteps)
{
    bookRun();
    // Backward over steps 5..12 with step 8 muted, 12 pulses a step: 12, 11, 10, 9, -, 7.
    configure ([] (kiv::TrackerConfig& c) {
        c.first[0] = 5;
        c.last[0] = 12;
        c.mode[0] = 2;
        c.event[0] = 11;
    });
    auto bendOf = [] (int step) { return Bytes { 0xE0, 0, (uint8_t) (step * 10) }; };

    for (int step : { 12, 11, 10, 9, 7 })
        sendOnTick (bendOf (step), 12 * (12 - step));
    ASSERT_EQ (tr.heard.period (0), 12);

    for (int step = 1; step <= 16; ++step)
    {
        const float v = tr.heard.row (0).value[step - 1];
        if ((step >= 9 && step <= 12) || step == 7)
            EXPECT_EQ (tr.heard.row (0).data2[step - 1], step * 10) << "step " << step;
        else
            EXPECT_EQ (v, -1.0f) << "step " << step;
    }
    EXPECT_EQ (tr.heard.lastStep (0), 7);
}

namespace
{
struct HeldCase
{
    const char* what;
    int64_t reachedOnTick; // the newest pulse when it reached us, 9 ms after it
    int lastStep;
};

void PrintTo (const HeldCase& c, std::ostream* os) { *os << c.what; }

class IncomingHeldUp : public IncomingTest, public ::testing::WithParamInterface<HeldCase>
{};
} // namespace

// A late answer, held up on its way (a thread of ours held back), may be the answer to
// any pulse since the answer before it: it lands on the step of the walk among them, the
// only one there is, whichever pulse it reached us on; and the row goes on from there.
TEST_P (IncomingHeldUp, LandsOnTheStepAmongThePulsesItMayBeFor)
{
    const auto& c = GetParam();
    bookRun();
    for (int k = 0; k <= 6; ++k)
        sendOnTick (note60, 6 * k);
    ASSERT_EQ (tr.heard.period (0), 6);
    ASSERT_EQ (tr.heard.lastStep (0), 7);

    send ({ 0x90, 50, 100 }, tickMs (c.reachedOnTick) + 9.0); // held up: the device answers within 1.5 ms
    EXPECT_EQ (tr.heard.lastStep (0), c.lastStep);
    EXPECT_EQ (tr.heard.row (0).data1[7], 50);

    sendOnTick (note60, 48);
    EXPECT_EQ (tr.heard.lastStep (0), 9);
    EXPECT_EQ (tr.heard.period (0), 6);
}

INSTANTIATE_TEST_SUITE_P (Answers, IncomingHeldUp,
                          ::testing::Values (HeldCase { "on the step's first pulse", 42, 8 },
                                             HeldCase { "on the step's second pulse", 43, 8 },
                                             HeldCase { "on the step's last pulse", 47, 8 }),
                          [] (const auto& instance) { return "Case" + std::to_string (instance.index); });

// An answer held up and dropped while the grid is still being learned leaves a gap in
// the answers. On a row with a muted step, a walk standing eight steps further would put
// that muted step in the gap and explain the answers perfectly; but a single gap is what
// a held-up answer leaves, and the walk after a Start stands at its start. Taken for the
// walk, the wrong place would be confirmed by every answer after it: each step's value
// shown eight steps off, and the playhead with it, for as long as the run lasts.
TEST_F (IncomingTest, AnAnswerDroppedWhileLearningDoesNotMoveTheWalk)
{
    bookRun();
    configure ([] (kiv::TrackerConfig& c) {
        c.event[0] = 5; // notes over five octaves: every step's knob its own note
        c.steps[0] = (uint16_t) ~(1u << 11); // step 12 muted
        c.event[1] = 11; // row 2 bends every third pulse: the device's answers are known to be prompt
    });
    auto noteOf = [] (int step) { return (uint8_t) (40 + 2 * step); };

    for (int64_t tick = 0; tick < 6 * 40; ++tick)
    {
        if (tick % 3 == 0)
            send ({ 0xE1, 0, (uint8_t) (tick % 128) }, tickMs (tick) + 0.5);
        const int step = (int) (tick / 6 % 16) + 1;
        if (tick % 6 != 0 || step == 12)
            continue;
        // Step 4's first answer held up on its way by 13 ms: the device answers within 1.5.
        send ({ 0x90, noteOf (step), 100 }, tickMs (tick) + (tick == 18 ? 13.0 : 1.0));
    }

    ASSERT_EQ (tr.learnedPeriod (0), 6);
    const auto heard = tr.heardRow (0);
    for (int s = 1; s <= 16; ++s)
    {
        if (s == 12)
            continue;
        EXPECT_EQ ((int) heard.data1[(size_t) s - 1], (int) noteOf (s)) << "step " << s;
    }
    EXPECT_EQ (tr.heard.lastStep (0), 8); // the 40th step
}

// The clock thread stalled and sent pulses 40 to 42 together; the device heard pulse 39
// late too and answers it only now. By its delay its answer could be to any of them, or
// held up since pulse 39: it lands on step 14 (pulse 39), not on step 15 (pulse 42), as
// then step 14's answer would never have come. The row goes on from there.
TEST_F (IncomingTest, AnswerAfterPulsesSentTogetherLandsWhereNoAnswerIsMissing)
{
    configure ([] (kiv::TrackerConfig& c) { c.event[0] = 17; });
    const auto cc = (uint8_t) kiv::ccList()[0];
    clock.start (runStartMs);
    for (int i = 0; i < 40; ++i)
        clock.pulse (tickMs (i));
    for (int k = 0; k < 13; ++k)
        sendOnTick ({ 0xB0, cc, (uint8_t) k }, 3 * k);
    ASSERT_EQ (tr.heard.period (0), 3);

    for (int i = 40; i <= 42; ++i)
        clock.pulse (tickMs (42) + 0.02 * (i - 40));
    send ({ 0xB0, cc, 13 }, tickMs (42) + 1.3);
    EXPECT_NEAR (tr.heard.row (0).value[13], 13.0f / 127.0f, 1e-6);
    EXPECT_EQ (tr.heard.row (0).value[14], -1.0f);

    for (int i = 43; i < 60; ++i)
        clock.pulse (tickMs (i));
    sendOnTick ({ 0xB0, cc, 15 }, 45);
    EXPECT_EQ (tr.heard.lastStep (0), 16);
    EXPECT_NEAR (tr.heard.row (0).value[15], 15.0f / 127.0f, 1e-6);
}

// Stray answers, each a pulse or two late, now and then among the steps of a learned row:
// the length stays, and no value lands on a step the device did not play it on.
TEST_F (IncomingTest, StraysNeverChangeALearnedLength)
{
    bookRun();
    configure ([] (kiv::TrackerConfig& c) { c.event[0] = 17; });
    const int cc = kiv::ccList()[0];

    std::mt19937 rng (7);
    for (int k = 0; k < 300; ++k)
    {
        const int tick = 6 * k;
        const bool stray = k > 8 && rng() % 10 == 0;
        const int late = stray ? 1 + (int) (rng() % 3) : 0;
        // The knob value names the step the device played, so a misplaced one shows.
        sendOnTick ({ 0xB0, (uint8_t) cc, (uint8_t) (k % 16) }, tick + late);

        if (k >= 5)
        {
            ASSERT_EQ (tr.heard.period (0), 6) << "answer " << k;
            for (int s = 0; s < 16; ++s)
            {
                const float v = tr.heard.row (0).value[s];
                ASSERT_TRUE (v < 0.0f || (int) std::lround (v * 127.0f) == s) << "answer " << k << " step " << s + 1;
            }
        }
    }
}

TEST_F (IncomingTest, NewRunStartsLearningOver)
{
    bookRun();
    for (int t : { 0, 6, 12 })
        sendOnTick (note60, t);
    sendOnTick (note60, 18);
    sendOnTick (note60, 24);
    ASSERT_TRUE (analysis.listening().slot (0).learned());

    const double t0 = tickMs (bookedTicks);
    clock.start (t0);
    for (int i = 0; i < 30; ++i)
        clock.pulse (t0 + 1.0 + i * pulseMs);

    send (note60, t0 + 1.0 + 4 * pulseMs + 1.0);
    EXPECT_EQ (analysis.listening().clockRun(), tr.ring.run());
    EXPECT_EQ (analysis.listening().slot (0).answersHeard(), 1);
    EXPECT_FALSE (analysis.listening().slot (0).learned());
    EXPECT_EQ (tr.heard.lastStep (0), 5); // what was heard stays until relearned
}

// A length learned in an earlier run stays shown until the new run learns; a KIV found on
// a clock of its own in the new run plays on no pulse of ours, so it goes.
TEST_F (IncomingTest, OwnClockDropsWhatAnEarlierRunTaught)
{
    bookRun();
    for (int k = 0; k < 5; ++k)
        sendOnTick (note60, 6 * k);
    ASSERT_EQ (tr.heard.period (0), 6);

    const double t0 = tickMs (bookedTicks);
    clock.start (t0);
    for (int i = 0; i < 300; ++i)
        clock.pulse (t0 + 1.0 + i * pulseMs);
    ASSERT_EQ (tr.heard.period (0), 6);

    // Channel 16, which no row plays on, drifting against our pulses.
    for (int n = 0; n < 33; ++n)
        send ({ 0xBF, 7, 64 }, t0 + 1.0 + 6 * (n + 1) * pulseMs + 2.0 + n * 1.0);
    EXPECT_EQ ((int) tr.heard.verdict(), 2);
    EXPECT_EQ (tr.heard.period (0), 0);
}

TEST_F (IncomingTest, LongRunReadsTheWrappedRing)
{
    clock.start (runStartMs);
    for (int i = 0; i < 3 * kiv::ClockRing::size; ++i)
        clock.pulse (tickMs (i));

    // Ticks 10000 to 10024: k = 1670, step 1670 mod 16 + 1 = 7.
    for (int t : { 10000, 10006, 10012, 10018, 10024 })
        sendOnTick (note60, t);

    EXPECT_EQ (tr.heard.period (0), 6);
    EXPECT_EQ (tr.heard.anchor (0), 10000 % 6);
    EXPECT_EQ (tr.heard.lastStep (0), 7);
}

TEST_F (IncomingTest, NoClockMeansNothingIsPlaced)
{
    for (int n = 0; n < 5; ++n)
        send (note60, 500.0 + n * 125.0);

    EXPECT_FALSE (analysis.listening().slot (0).learned());
    EXPECT_EQ (tr.heard.period (0), 0);
    EXPECT_FALSE (tr.heard.row (0).valueSeen);
    EXPECT_EQ (tr.heard.channelKind (0), 0x100);
}

//==============================================================================
// Which row a message is for. Row 1 listens on channel 1 with notes unless edited;
// rows 2 and 3 listen on channels 2 and 3.
struct CandidateCase
{
    const char* name;
    std::function<void (kiv::TrackerConfig&)> edit;
    Bytes message;
    int slot; // slot that learned from it, -1 none
};

void PrintTo (const CandidateCase& c, std::ostream* os) { *os << c.name; }

class RowCandidates : public IncomingTest, public ::testing::WithParamInterface<CandidateCase>
{};

TEST_P (RowCandidates, MessageTrainsTheRightSlotOrNone)
{
    bookRun();
    const auto& c = GetParam();
    configure (c.edit);
    sendOnTick (c.message, 6);

    for (int s = 0; s < 4; ++s)
        EXPECT_EQ (analysis.listening().slot (s).answersHeard(), s == c.slot ? 1 : 0) << "slot " << s;
}

const auto noEdit = [] (kiv::TrackerConfig&) {};

INSTANTIATE_TEST_SUITE_P (Incoming, RowCandidates, ::testing::Values (
    CandidateCase { "NoteForRow1", noEdit, note60, 0 },
    CandidateCase { "NoteForRow3", noEdit, { 0x92, 60, 1 }, 2 },
    CandidateCase { "NobodyOnChannel5", noEdit, { 0x94, 60, 1 }, -1 },
    CandidateCase { "NoteForControllerRow", [] (auto& c) { c.event[0] = 17; }, note60, -1 },
    CandidateCase { "PitchBendRow", [] (auto& c) { c.event[0] = 11; }, { 0xE0, 0, 64 }, 0 },
    CandidateCase { "NoteForPitchBendRow", [] (auto& c) { c.event[0] = 13; }, note60, -1 },
    CandidateCase { "ProgramRow", [] (auto& c) { c.event[0] = 14; }, { 0xC0, 9 }, 0 },
    CandidateCase { "KeepTakesAnything", [] (auto& c) { c.event[0] = 0; }, { 0xE0, 1, 2 }, 0 },
    CandidateCase { "ChannelZeroIsDeaf", [] (auto& c) { c.chan[0] = 0; }, note60, -1 },
    CandidateCase { "PicksChannelRow", [] (auto& c) { c.event[0] = 15; }, note60, -1 },
    CandidateCase { "TransposeRow", [] (auto& c) { c.event[0] = 16; }, note60, -1 },
    CandidateCase { "EventOutOfRange", [] (auto& c) { c.event[0] = 49; }, note60, -1 },
    CandidateCase { "RandomRow", [] (auto& c) { c.mode[0] = 4; }, note60, -1 },
    CandidateCase { "NoteStepRow", [] (auto& c) { c.mode[0] = 9; }, note60, -1 },
    CandidateCase { "TwoSeparateRowsAmbiguous", [] (auto& c) { c.chan[1] = 1; }, note60, -1 },
    CandidateCase { "SecondRowOtherSound", [] (auto& c) { c.chan[1] = 1; c.event[1] = 11; }, note60, 0 },
    CandidateCase { "ChainedRowsShareSlot", [] (auto& c) { c.chain = 1; c.chan[1] = 1; }, note60, 3 },
    CandidateCase { "ChainedRandomRowCounts", [] (auto& c) { c.chain = 1; c.mode[0] = 4; }, note60, 3 },
    CandidateCase { "ChainAndSeparateRowAmbiguous",
                    [] (auto& c) { c.chain = 1; c.chan[1] = 1; c.chan[2] = 1; }, note60, -1 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

TEST_F (IncomingTest, ControllerRowTakesOnlyItsController)
{
    bookRun();
    const int cc = kiv::ccList()[5];
    configure ([] (kiv::TrackerConfig& c) { c.event[0] = 17 + 5; });

    sendOnTick ({ 0xB0, (uint8_t) ((cc + 1) & 0x7F), 10 }, 6);
    EXPECT_EQ (analysis.listening().slot (0).answersHeard(), 0);
    sendOnTick ({ 0xB0, (uint8_t) cc, 10 }, 6);
    EXPECT_EQ (analysis.listening().slot (0).answersHeard(), 1);
}

//==============================================================================
// The knob values: five messages on ticks 0 to 24 put the last one on step 5.
struct ValueCase
{
    const char* name;
    int event;
    Bytes message;
    float value;
    int kind;
};

void PrintTo (const ValueCase& c, std::ostream* os) { *os << c.name; }

class KnobValues : public IncomingTest, public ::testing::WithParamInterface<ValueCase>
{};

TEST_P (KnobValues, RecordedOnTheStepWithItsBytes)
{
    bookRun();
    const auto& c = GetParam();
    configure ([&] (kiv::TrackerConfig& cfg) { cfg.event[1] = c.event; });

    Bytes m = c.message;
    m[0] |= 0x01; // row 2 listens on channel 2
    Bytes train = m;
    if (c.kind == 1)
        train[2] = 127; // a note needs a velocity to count at all

    for (int t : { 0, 6, 12, 18 })
        sendOnTick (train, t);
    const int before = tr.heard.generation (1);
    sendOnTick (m, 24);

    EXPECT_NEAR (tr.heard.row (1).value[4], c.value, 1e-6);
    EXPECT_EQ (tr.heard.row (1).data1[4], m[1]);
    EXPECT_EQ (tr.heard.row (1).data2[4], m.size() > 2 ? m[2] : 0);
    EXPECT_EQ (tr.heard.row (1).lastKind, c.kind);
    EXPECT_EQ (tr.heard.lastStep (1), 5);
    EXPECT_TRUE (tr.heard.row (1).valueSeen);
    EXPECT_GT (tr.heard.generation (1), before);
    for (int step = 1; step <= 4; ++step) // the answers that taught the grid are on their steps too
        EXPECT_EQ (tr.heard.row (1).data1[(size_t) step - 1], train[1]) << "step " << step;
    EXPECT_FALSE (tr.heard.row (0).valueSeen);
}

INSTANTIATE_TEST_SUITE_P (Incoming, KnobValues,
                          ::testing::Values (ValueCase { "TwoOctavesTop", 2, { 0x90, 60, 99 }, 1.0f, 1 },
                                             ValueCase { "TwoOctavesMiddle", 2, { 0x90, 48, 99 }, 0.5f, 1 },
                                             ValueCase { "BelowRangeClamps", 2, { 0x90, 30, 99 }, 0.0f, 1 },
                                             ValueCase { "AboveRangeClamps", 1, { 0x90, 100, 99 }, 1.0f, 1 },
                                             ValueCase { "TransposableThreeOctaves", 8, { 0x90, 54, 99 }, 0.5f, 1 },
                                             ValueCase { "KeepCountsFiveOctaves", 0, { 0x90, 66, 99 }, 0.5f, 1 },
                                             ValueCase {
                                                 "PitchBendCentre", 11, { 0xE0, 0, 64 }, 8192.0f / 16383.0f, 3 },
                                             ValueCase { "PitchBendTop", 12, { 0xE0, 127, 127 }, 1.0f, 3 },
                                             ValueCase { "Program", 14, { 0xC0, 127 }, 1.0f, 4 }),
                          [] (const auto& instance) { return std::string (instance.param.name); });

TEST_F (IncomingTest, ControllerValueWithItsNumber)
{
    bookRun();
    const int cc = kiv::ccList()[0];
    configure ([] (kiv::TrackerConfig& c) { c.event[0] = 17; });

    for (int t : { 0, 6, 12, 18, 24 })
        sendOnTick ({ 0xB0, (uint8_t) cc, (uint8_t) (t * 5) }, t);

    EXPECT_NEAR (tr.heard.row (0).value[4], 120.0f / 127.0f, 1e-6);
    EXPECT_EQ (tr.heard.row (0).data1[4], cc);
    EXPECT_EQ (tr.heard.row (0).data2[4], 120);
}

// A row left on the device's own sound takes any kind of message until its step length is
// learned; the first one placed then says what it plays, and other kinds no longer fit.
TEST_F (IncomingTest, KeepRowLearnsWhatTheDeviceSends)
{
    bookRun();
    configure ([] (kiv::TrackerConfig& c) { c.event[0] = 0; });

    sendOnTick ({ 0xB0, 7, 127 }, 0);
    EXPECT_EQ (analysis.listening().keptSound (0), 0);
    sendOnTick ({ 0xB0, 7, 127 }, 6);
    sendOnTick ({ 0xB0, 7, 127 }, 12);
    EXPECT_EQ (analysis.listening().keptSound (0), 0x207);
    EXPECT_EQ (tr.heard.lastStep (0), 3);

    const int heard = analysis.listening().slot (0).answersHeard();
    sendOnTick (note60, 18);
    sendOnTick ({ 0xB0, 8, 127 }, 18);
    EXPECT_EQ (analysis.listening().slot (0).answersHeard(), heard);

    sendOnTick ({ 0xB0, 7, 0 }, 24);
    EXPECT_EQ (tr.heard.lastStep (0), 5);
    EXPECT_EQ (tr.heard.row (0).value[4], 0.0f);
}

//==============================================================================
// Chain 1>2: row 1 over steps 1..4, row 2 over 1..2, both on channel 1.
class ChainTest : public IncomingTest
{
protected:
    void SetUp() override
    {
        bookRun();
        configure ([] (kiv::TrackerConfig& c) {
            c.chain = 1;
            c.last[0] = 4;
            c.last[1] = 2;
            c.chan[1] = 1;
        });
    }
};

TEST_F (ChainTest, ChainSlotLearnsAndWalksTheRows)
{
    const struct
    {
        int k;
        int row;
        int step;
    } expected[] = {
        { 4, 1, 1 }, { 5, 1, 2 }, { 6, 0, 1 }, { 8, 0, 3 }, { 11, 1, 2 }, { 13, 0, 2 },
    };

    for (int k = 0; k < 4; ++k)
        sendOnTick (note60, 6 * k);

    for (const auto& e : expected)
    {
        sendOnTick (note60, 6 * e.k);
        EXPECT_EQ (tr.heard.lastStep (e.row), e.step) << "k " << e.k;
        EXPECT_GE (tr.heard.row (e.row).value[e.step - 1], 0.0f) << "k " << e.k;
    }

    EXPECT_EQ (tr.heard.period (3), 6);
    EXPECT_EQ (tr.heard.anchor (3), 0);
    EXPECT_EQ (tr.heard.period (0), 0);
    EXPECT_EQ (tr.heard.period (1), 0);
}

TEST_F (ChainTest, StepOnARowWithAnotherSoundIsDropped)
{
    configure ([] (kiv::TrackerConfig& c) { c.event[1] = 11; }); // row 2 bends

    for (int k = 0; k <= 9; ++k)
        sendOnTick (note60, 6 * k); // k = 4 and 5 land on row 2, which plays no notes

    EXPECT_EQ (tr.heard.lastStep (0), 4);
    EXPECT_FALSE (tr.heard.row (1).valueSeen);
    EXPECT_EQ (analysis.listening().slot (3).answersHeard(), 10);
}

TEST_F (ChainTest, ShrinkingGridForgetsEveryChainedRow)
{
    // The note number names the answer: 40 + k for the one on pulse 6k.
    auto answer = [this] (int k) { sendOnTick ({ 0x90, (uint8_t) (40 + k), 100 }, 6 * k); };
    auto noteOn = [this] (int row, int step) {
        return tr.heard.row (row - 1).value[step - 1] < 0.0f ? 0 : tr.heard.row (row - 1).data1[step - 1];
    };

    for (int k : { 0, 2, 4, 6, 8 })
        answer (k);
    // With period 12, k = 8 was k' = 4: row 2, step 1.
    ASSERT_EQ (tr.heard.period (3), 12);
    ASSERT_EQ (noteOn (2, 1), 48);
    const int row3Before = tr.heard.generation (2);
    std::array<int, 6> latest { 40, 0, 42, 0, 44, 0 }; // the chain's six steps, under the finer grid
    latest[0] = 46;
    latest[2] = 48;
    for (int k = 9; k <= 24; ++k) // the odd ones recur: the grid is 6
    {
        answer (k);
        latest[(size_t) (k % 6)] = 40 + k;
    }

    // After: what the old grid put on the steps is gone, and each step shows its latest
    // answer where the chain of six steps played it.
    EXPECT_EQ (tr.heard.period (3), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ (noteOn (i < 4 ? 1 : 2, i < 4 ? i + 1 : i - 3), latest[(size_t) i]) << "chain step " << i + 1;
    EXPECT_EQ (tr.heard.lastStep (0), 1); // k = 24 is row 1 step 1
    EXPECT_EQ (tr.heard.lastStep (2), 0);
    EXPECT_EQ (tr.heard.generation (2), row3Before);
}

//==============================================================================
// Whatever arrives, in whatever order, the shared state stays within its meaning.
TEST_F (IncomingTest, RandomBurstKeepsStateSane)
{
    std::mt19937 rng (1234);
    auto pick = [&] (int lo, int hi) { return std::uniform_int_distribution<int> (lo, hi) (rng); };

    configure ([] (kiv::TrackerConfig& c) {
        c.chain = 3;
        c.first[0] = 12;
        c.last[0] = 3;
        c.event[1] = 0;
        c.chan[2] = 1;
    });

    double t = 1000.0;
    double nextTick = t;
    const Bytes statuses { 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xF8, 0xFA, 0xFE, 0x40 };

    for (int n = 0; n < 10000; ++n)
    {
        // The clock runs on (wrapping the ring several times) and is restarted now and then.
        t += pick (0, 240) * 0.25;
        while (nextTick <= t)
        {
            if (pick (0, 500) == 0)
                clock.start (nextTick);
            else
                clock.pulse (nextTick);
            nextTick += pulseMs;
        }

        if (n % 1000 == 0)
            configure ([&] (kiv::TrackerConfig& c) {
                c.chain = pick (0, 4);
                c.mode[1] = pick (0, 14);
            });

        Bytes m ((size_t) pick (0, 4));
        for (auto& b : m)
            b = (uint8_t) pick (0, 127);
        if (! m.empty())
        {
            m[0] = statuses[(size_t) pick (0, (int) statuses.size() - 1)];
            if (m[0] >= 0x80 && m[0] < 0xF0)
                m[0] = (uint8_t) (m[0] | pick (0, 3)); // channels 1..4, where the rows listen
        }

        send (m, t);
    }

    EXPECT_GT (tr.ring.count(), 3 * kiv::ClockRing::size);
    EXPECT_GE ((int) tr.heard.verdict(), 0);
    EXPECT_LE ((int) tr.heard.verdict(), 2);

    for (int s = 0; s < 4; ++s)
    {
        EXPECT_GE (tr.heard.period (s), 0);
        EXPECT_GE (tr.heard.anchor (s), 0);
        EXPECT_TRUE (tr.heard.period (s) == 0 || tr.heard.anchor (s) < tr.heard.period (s));
    }

    for (int r = 0; r < 3; ++r)
    {
        EXPECT_GE (tr.heard.lastStep (r), 0);
        EXPECT_LE (tr.heard.lastStep (r), 16);
        EXPECT_GE (tr.heard.row (r).lastKind, 0);
        EXPECT_LE (tr.heard.row (r).lastKind, 4);
        for (float v : tr.heard.row (r).value)
            EXPECT_TRUE (v == -1.0f || (v >= 0.0f && v <= 1.0f));
    }

    for (int c = 0; c < 16; ++c)
    {
        const int k = tr.heard.channelKind (c);
        EXPECT_TRUE (k == 0 || k == 0x100 || (k >> 8) == 2 || k == 0x300 || k == 0x400) << k;
    }

    EXPECT_TRUE (tr.heard.row (0).valueSeen || tr.heard.row (1).valueSeen || tr.heard.row (2).valueSeen);
}
} // namespace

//==============================================================================
// A direction changed while the device plays: what the row heard stays (the step length
// and the knobs did not change), and the answers after the change tell whether the device
// went on from its step or works every step out from the Start.
TEST_F (IncomingTest, DirectionChangedWhilePlayingFollowsTheDeviceEitherWay)
{
    for (const bool walksOn : { false, true })
    {
        SCOPED_TRACE (walksOn ? "walks on" : "counts from the Start");
        kiv::Tracker t;
        kiv::IncomingAnalysis a { t };
        t.ring.bookStart (runStartMs);
        for (int i = 0; i < bookedTicks; ++i)
            t.ring.bookTick (tickMs (i));
        auto c = t.rows.current();
        c.event[0] = 5; // notes over five octaves: every step's knob its own note
        t.rows.push (c);

        auto noteOf = [] (int step) { return 40 + 2 * step; };
        auto play = [&] (int64_t k, int step) {
            const Bytes b { 0x90, (uint8_t) noteOf (step), 100 };
            a.analyse (b.data(), (int) b.size(), tickMs (6 * k) + 1.0);
        };

        for (int64_t k = 0; k < 20; ++k) // Forward over 1..16: step 4 last
            play (k, (int) (k % 16) + 1);
        ASSERT_EQ (t.learnedPeriod (0), 6);

        c.mode[0] = kiv::Backward;
        t.rows.push (c, t.ring.run(), 6 * 19 + 2);
        for (int64_t k = 20; k < 34; ++k)
        {
            const int step = walksOn ? (int) (((4 - (k - 19) - 1) % 16 + 16) % 16) + 1 : 16 - (int) (k % 16);
            play (k, step);
            EXPECT_EQ (t.learnedPeriod (0), 6) << "after " << k - 19 << " answers";
        }

        EXPECT_EQ (t.heard.walkModel(), walksOn ? kiv::WalkModel::WalksOn : kiv::WalkModel::CountsFromStart);
        const auto heard = t.heardRow (0);
        for (int s = 1; s <= 16; ++s)
        {
            EXPECT_GE (heard.value[(size_t) s - 1], 0.0f) << "step " << s;
            EXPECT_EQ (heard.data1[(size_t) s - 1], noteOf (s)) << "step " << s;
        }
    }
}

// Rows 1 and 2 chained while the device plays, after three of row 1's knobs were turned,
// against a device that starts the chain afresh on row 1's first step. Row 2 now plays
// row 1's sound, so nothing is known of what its steps play: answers put there contradict
// nothing. On row 1, where they were played, the turned knobs contradict the notes heard
// before, but most steps agree, and row 1's muted step 12 went unanswered. The walk must
// stand on row 1, not on row 2 where counting from the Start would put it.
TEST_F (IncomingTest, AChainFormedAfterKnobsWereTurnedStandsWhereTheAnswersAgree)
{
    bookRun();
    auto c = tr.rows.current();
    c.event[0] = c.event[1] = 5; // notes over five octaves: every step's knob its own note
    c.steps[0] = (uint16_t) ~(1u << 11); // row 1's step 12 muted
    tr.rows.push (c);

    std::array<std::array<int, 16>, 2> notes {};
    for (int s = 0; s < 16; ++s)
    {
        notes[0][(size_t) s] = 42 + 2 * s;
        notes[1][(size_t) s] = 76 + s;
    }
    auto play = [&] (int64_t k, int row, int step) {
        if (row == 0 && step == 12)
            return;
        sendOnTick ({ 0x90, (uint8_t) notes[(size_t) row][(size_t) step - 1], 100 }, 6 * k);
    };

    for (int64_t k = 0; k < 20; ++k)
        play (k, 0, (int) (k % 16) + 1);
    ASSERT_EQ (tr.learnedPeriod (0), 6);

    notes[0][0] = 37;
    notes[0][1] = 39;
    notes[0][4] = 95;
    c.chain = 1;
    c.chan[1] = c.chan[0];
    tr.rows.push (c, tr.ring.run(), 6 * 19 + 2);

    for (int64_t k = 20; k < 20 + 40; ++k)
    {
        const int at = (int) ((k - 20) % 32);
        play (k, at / 16, at % 16 + 1);
    }

    ASSERT_EQ (tr.learnedPeriod (3), 6);
    for (int row = 0; row < 2; ++row)
    {
        const auto heard = tr.heardRow (row);
        for (int s = 1; s <= 16; ++s)
        {
            if (row == 0 && s == 12)
                continue;
            EXPECT_EQ (heard.data1[(size_t) s - 1], notes[(size_t) row][(size_t) s - 1]) << "row " << row + 1 << " step " << s;
        }
    }
    EXPECT_EQ (tr.heard.lastStep (0), 8); // the 40th step of the chain
}

// A window widened soon after the Start, before anything was known of what the steps
// play, against a device that walks on from its step. Counting from the Start puts the
// answers two steps off, on steps that contradict nothing either; until the muted step
// tells the two places apart, what the answers play is no evidence. Taken as evidence on
// the wrong place, it would contradict the right one from then on, and the walk would
// stay wrong.
TEST_F (IncomingTest, AWindowWidenedSoonAfterTheStartFindsTheDeviceThatWalksOn)
{
    bookRun();
    auto c = tr.rows.current();
    c.event[0] = 5; // notes over five octaves: every step's knob its own note
    c.mode[0] = kiv::Backward;
    c.first[0] = 5;
    c.last[0] = 12;
    c.steps[0] = (uint16_t) ~(1u << 7); // step 8 muted
    tr.rows.push (c);
    auto play = [&] (int64_t k, int step) {
        if (step != 8)
            sendOnTick ({ 0x90, (uint8_t) (40 + 2 * step), 100 }, 6 * k);
    };

    for (int64_t k = 0; k < 8; ++k) // 12 down to 5
        play (k, 12 - (int) k);
    ASSERT_EQ (tr.learnedPeriod (0), 6);

    c.first[0] = 3;
    c.last[0] = 14;
    tr.rows.push (c, tr.ring.run(), 6 * 7 + 2);
    int step = 5;
    for (int64_t k = 8; k < 8 + 40; ++k)
    {
        step = step == 3 ? 14 : step - 1; // on from step 5, down over 14..3
        play (k, step);
    }

    const auto heard = tr.heardRow (0);
    for (int s = 3; s <= 14; ++s)
        if (s != 8)
        {
            EXPECT_EQ (heard.data1[(size_t) s - 1], 40 + 2 * s) << "step " << s;
        }
    EXPECT_EQ (tr.heard.lastStep (0), step);
    EXPECT_EQ (tr.heard.walkModel(), kiv::WalkModel::WalksOn);
}
