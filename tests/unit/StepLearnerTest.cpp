#include "device/AnswerDelay.h"
#include "device/StepLearner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <vector>

using namespace kiv;

namespace
{
/** The pulses a row's answers are played on: `pulses` a step from `anchor`, with the
    steps in `muted` (counted from 0, modulo `cycle` steps) silent. */
std::vector<int64_t> rowAnswers (int64_t pulses, int64_t anchor, int steps, int cycle = 16, std::vector<int> muted = {})
{
    std::vector<int64_t> out;
    for (int k = 0; k < steps; ++k)
        if (std::find (muted.begin(), muted.end(), k % cycle) == muted.end())
            out.push_back (anchor + k * pulses);
    return out;
}

struct LearnerCase
{
    const char* name;
    std::vector<int64_t> ticks;
    int64_t period, anchor; // what is learned after the last answer; 0: nothing yet
};

void PrintTo (const LearnerCase& c, std::ostream* os) { *os << c.name; }

class StepLearnerCases : public ::testing::TestWithParam<LearnerCase>
{};

TEST_P (StepLearnerCases, LearnsTheGridTheAnswersAgreeOn)
{
    const auto& c = GetParam();
    StepLearner learner;
    for (auto tick : c.ticks)
        learner.add (tick);

    EXPECT_EQ (learner.grid().period, c.period);
    EXPECT_EQ (learner.grid().anchor, c.anchor);
}

std::vector<int64_t> withStray (std::vector<int64_t> ticks, size_t at, int64_t late)
{
    ticks[at] += late;
    return ticks;
}

std::vector<int64_t> joined (std::vector<int64_t> a, const std::vector<int64_t>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P (
    Learner, StepLearnerCases,
    ::testing::Values (
        LearnerCase { "FourAnswersAreNotEnough", rowAnswers (6, 0, 4), 0, 0 },
        LearnerCase { "FifthAnswerConfirms", rowAnswers (6, 0, 5), 6, 0 },
        LearnerCase { "OnePulseAStep", rowAnswers (1, 0, 8), 1, 0 },
        LearnerCase { "AnchorOffTheStart", rowAnswers (4, 3, 8), 4, 3 },
        // A stray among the first answers delays learning but does not shrink the grid.
        LearnerCase { "StrayAmongTheFirst", withStray (rowAnswers (3, 0, 8), 2, 1), 3, 0 },
        LearnerCase { "StrayRightAfterLearning", withStray (rowAnswers (6, 0, 12), 6, 2), 6, 0 },
        LearnerCase { "StrayEveryFewBars", withStray (withStray (rowAnswers (6, 0, 60), 20, 1), 45, 1), 6, 0 },
        // Odd steps and step 16: one answer a cycle sits between the pulses of a grid of
        // two steps; it recurs, so the row is learned at one step.
        LearnerCase { "OddStepsAndTheLast", rowAnswers (6, 0, 64, 16, { 1, 3, 5, 7, 9, 11, 13 }), 6, 0 },
        // Only every fourth step sounds: the coarser grid is all there is to learn.
        LearnerCase { "EveryFourthStep", rowAnswers (3, 0, 40, 4, { 1, 2, 3 }), 12, 0 },
        // Euclid's five hits over sixteen steps, steps 2, 6, 9, 12 and 15, from the Start:
        // answers 24, 18, 18, 18 and 18 pulses apart. A grid of 18 would leave the first
        // answer off it, but nothing before it can have come late.
        LearnerCase { "EuclidFiveFromTheStart",
                      rowAnswers (6, 0, 48, 16, { 0, 2, 3, 4, 6, 7, 9, 10, 12, 13, 15 }), 6, 0 },
        // Three hits of a bounce over twelve steps answer 30, 30, 30, 36, 30 and 36 pulses
        // apart. A grid of five steps explains the first four, not the fifth: it is not
        // confirmed by the answer it leaves off, and the sixth calls for the step itself.
        LearnerCase { "SparseBounceFromItsFirstAnswers", { 0, 30, 60, 90, 126, 156, 192 }, 6, 0 },
        // The device now plays 4 pulses a step: the old grid keeps failing and goes.
        LearnerCase { "LengthChangedOnTheDevice", joined (rowAnswers (6, 0, 20), rowAnswers (4, 122, 40)), 4, 2 },
        // A grid learned too fine (two strays on one place) grows back once every kept
        // answer agrees on the coarser one.
        LearnerCase { "TooFineGrowsBack",
                      joined (withStray (withStray (rowAnswers (6, 0, 8), 6, 3), 7, 3), rowAnswers (6, 48, 40)), 6, 0 }),
    [] (const auto& instance) { return std::string (instance.param.name); });

TEST (StepLearner, SecondAnswerOnAPulseIsNotCounted)
{
    StepLearner learner;
    for (auto tick : rowAnswers (6, 0, 5))
        EXPECT_TRUE (learner.add (tick).counted);

    // The later of two answers on one pulse is the step's own: it is recorded over the first.
    const auto again = learner.add (24);
    EXPECT_FALSE (again.counted);
    EXPECT_TRUE (again.onGrid);
    EXPECT_FALSE (learner.add (18).counted); // an older pulse, out of order
    EXPECT_FALSE (learner.add (-1).counted);
    EXPECT_EQ (learner.answers(), 5);
}

TEST (StepLearner, ReportsGridChangesAndWhatToRecord)
{
    StepLearner learner;
    std::vector<StepLearner::Result> results;
    for (auto tick : rowAnswers (6, 0, 6))
        results.push_back (learner.add (tick));

    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE (results[i].onGrid || results[i].gridChanged) << i;
    EXPECT_TRUE (results[4].gridChanged && results[4].onGrid);
    EXPECT_TRUE (results[5].onGrid && ! results[5].gridChanged);

    const auto stray = learner.add (37);
    EXPECT_TRUE (stray.counted);
    EXPECT_FALSE (stray.onGrid || stray.gridChanged);
    EXPECT_TRUE (learner.add (42).onGrid);
}

// Once a grid is learned, the answers that taught it are handed back with what they
// carried, so their steps can be filled in: only those on the grid, not the newest (the
// caller records it itself), a stray never, and for a pulse answered twice the later one.
TEST (StepLearner, HandsBackTheEarlierAnswersOnTheGrid)
{
    StepLearner learner;
    auto earlier = [&learner] {
        std::vector<std::pair<int64_t, uint32_t>> out;
        learner.forEachEarlierOnGrid ([&out] (int64_t tick, uint32_t carried) { out.emplace_back (tick, carried); });
        return out;
    };
    using Heard = std::vector<std::pair<int64_t, uint32_t>>;

    for (int64_t tick : { 0, 6, 9, 12 })
        learner.add (tick, (uint32_t) tick);
    learner.add (12, 99); // the same pulse again: the later answer is the step's own
    EXPECT_EQ (earlier(), Heard {}) << "nothing is on a grid before one is learned";

    learner.add (18, 18);
    ASSERT_FALSE (learner.isLearned());
    learner.add (24, 24);
    ASSERT_EQ (learner.grid(), (StepLearner::Grid { 6, 0 }));
    EXPECT_EQ (earlier(), (Heard { { 0, 0 }, { 6, 6 }, { 12, 99 }, { 18, 18 } }));

    learner.add (37, 37); // the late answer of step 36, which went unanswered
    learner.add (42, 42);
    EXPECT_EQ (earlier().back(), (std::pair<int64_t, uint32_t> { 24, 24 }));
}

// A sparse row (a chain whose leader sounds few steps) can be learned too coarsely first.
// An answer the coarse grid had no room for, after a step that went unanswered there, is
// taken for that step's late answer; once the finer grid is learned it is a step's own
// answer, and handed back with the others (else its knob shows only a round later).
TEST (StepLearner, AFinerGridTakesBackWhatTheCoarseOneTookForLate)
{
    StepLearner learner;
    for (int64_t tick : { 0, 12, 24, 36, 48 })
        learner.add (tick, (uint32_t) tick);
    ASSERT_EQ (learner.grid(), (StepLearner::Grid { 12, 0 }));

    learner.add (66, 66); // step 60 unanswered: on the coarse grid, its late answer
    for (int64_t tick = 72; tick <= 120 && learner.grid().period != 6; tick += 6)
        learner.add (tick, (uint32_t) tick);
    ASSERT_EQ (learner.grid(), (StepLearner::Grid { 6, 0 }));

    std::vector<int64_t> handedBack;
    learner.forEachEarlierOnGrid ([&] (int64_t tick, uint32_t) { handedBack.push_back (tick); });
    EXPECT_NE (std::find (handedBack.begin(), handedBack.end(), 66), handedBack.end());
}

// Whatever the strays, once the answers have agreed for a bar the learned length is the
// device's: answers a pulse or three late, one in ten, never teach another one.
TEST (StepLearner, RandomStraysNeverChangeTheLength)
{
    for (uint32_t seed = 1; seed <= 20; ++seed)
    {
        std::mt19937 rng (seed);
        const int64_t pulses = 1 + (int64_t) (rng() % 12);
        StepLearner learner;
        bool agreed = false;
        for (int k = 0; k < 400; ++k)
        {
            const bool stray = agreed && rng() % 10 == 0;
            learner.add (k * pulses + (stray ? 1 + (int64_t) (rng() % 3) : 0));
            agreed = agreed || learner.isLearned();
            if (agreed)
            {
                ASSERT_EQ (learner.grid().period, pulses) << "seed " << seed << " answer " << k;
            }
        }
    }
}

// A bounce over sixteen steps with every other one muted: steps 1, 3, .. 15 answer 12
// pulses apart, and after each turn (the end steps play twice) one step off from before.
// The answers after a turn miss a grid of two steps again and again, also when one of
// them was held up on its way; once learned, the row is never left unlearned, and the
// finer grid, once learned, holds through every turn.
TEST (StepLearner, ABounceOverEveryOtherStepMutedKeepsItsGrid)
{
    for (const int64_t late : { 0, 1 })
    {
        SCOPED_TRACE (late != 0 ? "an answer after the first turn held up" : "every answer prompt");
        std::vector<int64_t> ticks;
        int64_t pulse = 0;
        for (int round = 0; round < 4; ++round)
            for (int i = 0; i < 32; ++i, pulse += 6)
            {
                const int step = i < 16 ? i + 1 : 32 - i; // 1..16, then 16..1
                if (step % 2 == 1)
                    ticks.push_back (pulse);
            }
        ticks[9] += late; // the second answer after the first turn

        StepLearner learner;
        bool learned = false, finer = false;
        for (size_t i = 0; i < ticks.size(); ++i)
        {
            learner.add (ticks[i]);
            ASSERT_TRUE (! learned || learner.isLearned()) << "answer " << i << " on pulse " << ticks[i];
            learned = learned || learner.isLearned();
            finer = finer || learner.grid().period == 6;
            if (finer)
            {
                ASSERT_EQ (learner.grid(), (StepLearner::Grid { 6, 0 })) << "answer " << i << " on pulse " << ticks[i];
            }
        }
        EXPECT_TRUE (finer);
    }
}

// A device whose answers keep failing the grid is learned again, without a new run.
TEST (StepLearner, FailingPredictionsRelearnWithinAFewAnswers)
{
    StepLearner learner;
    for (auto tick : rowAnswers (6, 0, 20))
        learner.add (tick);
    ASSERT_EQ (learner.grid().period, 6);

    int answers = 0;
    for (auto tick : rowAnswers (5, 121, 30))
    {
        learner.add (tick);
        ++answers;
        if (learner.grid() == StepLearner::Grid { 5, 1 })
            break;
    }
    EXPECT_EQ (learner.grid().period, 5);
    EXPECT_LE (answers, 12);
}

//==============================================================================
TEST (AnswerDelay, DoubtsAnswersFarFromTheUsualDelay)
{
    const double pulse = 20.8;
    {
        // The first answers teach the usual delay and are all taken.
        AnswerDelay delay;
        for (double d : { 1.1, 0.9, 1.3, 6.0, 1.0 })
            EXPECT_TRUE (delay.prompt (d, pulse)) << d;
        EXPECT_NEAR (delay.typicalMs(), 1.0, 1e-9);
    }

    const struct
    {
        double delayMs;
        bool prompt;
    } cases[] = {
        { 1.0, true },   { 0.3, true },
        { 6.0, true },   // near a quarter pulse later: the scheduler's jitter
        { 6.5, false },  // later still: held up
        { 12.0, false }, //
        { 20.0, false }, // 1.8 ms before the usual delay, round the pulse: held past a pulse
        { 20.7, true },  // round the pulse, a moment early
    };
    for (const auto& c : cases)
    {
        AnswerDelay delay;
        for (int i = 0; i < AnswerDelay::kept; ++i)
            delay.prompt (i % 2 ? 1.2 : 1.0, pulse);
        ASSERT_NEAR (delay.typicalMs(), 1.0, 1e-9);
        EXPECT_EQ (delay.prompt (c.delayMs, pulse), c.prompt) << c.delayMs;
    }

    AnswerDelay delay;
    EXPECT_FALSE (delay.prompt (std::numeric_limits<double>::quiet_NaN(), pulse));
}

TEST (AnswerDelay, LearnsANewLatencyOnceItHolds)
{
    AnswerDelay delay;
    for (int i = 0; i < AnswerDelay::kept; ++i)
        delay.prompt (1.0, 20.0);

    // Another interface: answers now come 8 ms after the pulse (7 ms late is more than a
    // quarter of this 20 ms pulse). A burst of them is doubted at first, then, once they
    // are most of what is kept, becomes the usual delay.
    int doubted = 0;
    for (int i = 0; i < 20; ++i)
        doubted += delay.prompt (8.0, 20.0) ? 0 : 1;
    EXPECT_GT (doubted, AnswerDelay::kept / 2);
    EXPECT_LT (doubted, AnswerDelay::kept);
    EXPECT_TRUE (delay.prompt (8.2, 20.0));
}

// A busy machine: the input thread runs late for a while, and more than half the kept
// answers came 10 ms after their pulse. An answer on time is still on time then.
TEST (AnswerDelay, AnswersOnTimeStayPromptAmongManyLateOnes)
{
    AnswerDelay delay;
    for (int i = 0; i < AnswerDelay::kept; ++i)
        delay.prompt (1.3, 20.8);
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE (delay.prompt (10.0, 20.8));

    EXPECT_TRUE (delay.prompt (1.3, 20.8));
    EXPECT_TRUE (delay.prompt (3.2, 20.8)); // queued on the cable behind two other answers
}
} // namespace
