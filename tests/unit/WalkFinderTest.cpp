// Where a row's walk stands after the musician changes it while the device plays, and how
// long a step is when mutes leave answers only on some steps.

#include "device/WalkFinder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using kiv::WalkFinder;
using kiv::WalkShape;

// Only row 1 is filled in; the other rows keep the defaults. As the cases below show, mode 1 walks
// up, 2 walks down, 3 goes up and back with the top step played twice, and 6 stops after the last
// step.
kiv::TrackerConfig settings (int mode, int first = 1, int last = 16)
{
    kiv::TrackerConfig c;
    c.mode[0] = mode;
    c.first[0] = first;
    c.last[0] = last;
    return c;
}

/** The steps a walk of `shape` plays from index `from` on, with `shift`. */
std::vector<int> stepsFrom (const WalkShape& shape, int64_t from, int64_t shift, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
    {
        int row = -1, step = 0;
        // Steps count from 1, so 0 can stand for an index at which the walk plays nothing, as
        // after the end of a play-once row.
        out.push_back (shape.place (from + i + shift, row, step) ? step : 0);
    }
    return out;
}

struct WalkOnCase
{
    const char* name;
    kiv::TrackerConfig before;
    int playedBefore; // steps of the walk before the change, from the Start
    kiv::TrackerConfig after;
    std::vector<int> next;
};

class WalkOn : public ::testing::TestWithParam<WalkOnCase>
{};

// A device that keeps its playhead goes on from the step it was on.
TEST_P (WalkOn, GoesOnFromTheStepItWasOn)
{
    const auto& c = GetParam();
    // Slot 3 is the walk of the whole chain, slot 0 that of row 1 alone.
    const int slot = c.before.chain != 0 ? 3 : 0;
    const auto before = WalkShape::of (c.before, slot);
    const auto after = WalkShape::of (c.after, slot);
    // The step index counts on through the change and only the shift moves. Eight steps forward
    // end on step 8; the backward walk has 16 at index 0 and 7 at index 9, so index 8 needs a
    // shift of 1, give or take whole cycles of 16.
    const int64_t shift = kiv::walkOnShift (before, 0, after, c.playedBefore);
    EXPECT_EQ (stepsFrom (after, c.playedBefore, shift, (int) c.next.size()), c.next);
}

kiv::TrackerConfig chain12 (int last1, int last2)
{
    kiv::TrackerConfig c;
    c.chain = 1;
    c.last[0] = last1;
    c.last[1] = last2;
    return c;
}

// Twenty steps of the bounce are 1 to 16, then 16, 15, 14 and 13, so 12 comes next. In the chain,
// the third step becomes row 1's last, so the walk goes on with step 1 of row 2.
INSTANTIATE_TEST_SUITE_P (
    Changes, WalkOn,
    ::testing::Values (WalkOnCase { "ForwardToBackward", settings (1), 8, settings (2), { 7, 6, 5 } },
                       WalkOnCase { "BackwardToForward", settings (2), 3, settings (1), { 15, 16, 1 } },
                       WalkOnCase { "ForwardToBounceOnTheTopStepPlaysItAgain", settings (1), 16, settings (3), { 16, 15, 14 } },
                       WalkOnCase { "BackwardToBounceKeepsGoingDown", settings (2), 4, settings (3), { 12, 11, 10 } },
                       WalkOnCase { "BounceOnTheWayDownToNoRepeat", settings (3), 20, settings (5), { 12, 11, 10 } },
                       WalkOnCase { "SmallerWindowAroundTheStep", settings (1), 10, settings (1, 5, 12), { 11, 12, 5 } },
                       WalkOnCase { "WindowAheadEntersAtItsFirstStep", settings (1), 8, settings (1, 12, 16), { 12, 13, 14 } },
                       WalkOnCase { "WindowBehindWalkedBackwardEntersAtItsTop", settings (1), 8, settings (2, 2, 5), { 5, 4, 3 } },
                       WalkOnCase { "PlayOnceGoesOnToTheEndAndStops", settings (1), 5, settings (6, 1, 7), { 6, 7, 0, 0 } },
                       WalkOnCase { "ChainMemberShortened", chain12 (4, 4), 3, chain12 (3, 4), { 1, 2, 3 } }),
    [] (const auto& p) { return std::string (p.param.name); });

TEST (WalkShapeTest, ChainRestartsAtItsLeadersFirstStepAndPlaysEachRowInTurn)
{
    const auto chain = WalkShape::of (chain12 (4, 2), 3);
    ASSERT_EQ (chain.cycle(), 6);
    // Index 13 must land on a multiple of the cycle of 6, so the shift is 5, give or take whole
    // cycles. Unshifted, 13 would be step 2 of row 1.
    const int64_t shift = kiv::restartShift (chain, 13);
    std::vector<int> rows;
    for (int i = 0; i < 7; ++i)
    {
        int row = -1, step = 0;
        ASSERT_TRUE (chain.place (13 + i + shift, row, step));
        // Rows count from 0 but steps from 1: 201 is step 1 of row 2.
        rows.push_back ((row + 1) * 100 + step);
    }
    EXPECT_EQ (rows, (std::vector<int> { 101, 102, 103, 104, 201, 202, 101 }));
    EXPECT_FALSE (WalkShape::of (chain12 (4, 2), 0).followable) << "a chained row is walked by the chain";
}

//==============================================================================
/** A device playing row 1 (one step every `period` pulses, from the Start, with `shift`),
    heard by a finder: only sounding steps answer, each with its step's bytes. */
struct Played
{
    WalkShape shape;
    kiv::KnownSteps known;
    WalkFinder finder;

    // `k` sets the time of an answer and `k + shift` picks the step that gives it. A muted step
    // adds nothing, so the finder can notice it only as a gap.
    void play (int64_t period, int64_t shift, int64_t fromStep, int steps, const int32_t* bytesOfStep)
    {
        for (int64_t k = fromStep; k < fromStep + steps; ++k)
        {
            int row = -1, step = 0;
            if (shape.place (k + shift, row, step) && shape.sounds (row, step))
                finder.add (k * period, (uint32_t) bytesOfStep[step - 1] << 8 | 0x90);
        }
    }
};

// Bit 0 is step 1, so offset 0 gives 0x5555, the odd steps.
uint16_t everyOther (int offset)
{
    uint16_t m = 0;
    for (int s = offset; s < 16; s += 2)
        m = (uint16_t) (m | 1u << s);
    return m;
}

TEST (WalkFinderTest, AnswersOnEveryOtherStepOfAMutedPatternMeanTheShorterStep)
{
    const int32_t same[16] {};
    struct Case
    {
        const char* name;
        uint16_t steps;
        int64_t period, grid;
    };
    // With equal bytes, only the times and the mutes can tell. 0x1111 sounds on steps 1, 5, 9 and
    // 13; at 6 pulses a step the answers come 24 apart, yet the step is still 6.
    for (const auto& c : { Case { "every other step muted", everyOther (0), 6, 12 },
                           Case { "four hits of sixteen", (uint16_t) 0x1111, 6, 24 },
                           Case { "every step sounds, long steps", (uint16_t) 0xFFFF, 12, 12 },
                           Case { "five hits over ten steps", (uint16_t) 0x0155, 3, 6 } })
    {
        SCOPED_TRACE (c.name);
        // Ten steps make the way from step 9 round to step 1 two steps long, like the other gaps.
        // In a row of 16 it would be eight.
        auto cfg = settings (1, 1, c.steps == 0x0155 ? 10 : 16);
        cfg.steps[0] = c.steps;
        Played p { WalkShape::of (cfg, 0), {}, {} };
        p.play (c.period, 0, 3, 40, same);
        EXPECT_EQ (p.finder.stepPeriod (p.shape, p.known, c.grid, 0), c.period);
    }
}

TEST (WalkFinderTest, FindsWhereTheWalkStandsFromTheBytesEachStepPlayed)
{
    int32_t bytes[16];
    Played p { WalkShape::of (settings (2), 0), {}, {} };
    for (int s = 0; s < 16; ++s)
        p.known.bytes[0][(size_t) s] = bytes[s] = 0x40 + s * 3;

    // Index 20 shifted by 9 is 29, or 13 within the cycle, so the backward walk plays 3, 2, 1, 16,
    // 15. Unshifted it would begin on step 12, whose byte is 0x61, not the 0x46 heard.
    p.play (6, 9, 20, 5, bytes);
    const int64_t preferred[] { 0 };
    const auto fit = p.finder.best (p.shape, p.known, 6, 0, preferred, 1);
    EXPECT_EQ (fit.shift, 9);
    EXPECT_EQ (fit.contradictions, 0);
    EXPECT_GT (p.finder.contradictions (p.shape, p.known, 6, 0, 0), 0);
}

TEST (WalkFinderTest, FindsWhereTheWalkStandsFromTheMutedStepsWhenEveryKnobIsTheSame)
{
    const int32_t same[16] {};
    auto cfg = settings (1);
    cfg.steps[0] = (uint16_t) ~(1u << 10 | 1u << 3); // steps 4 and 11 silent
    Played p { WalkShape::of (cfg, 0), {}, {} };
    // The silences fall at indices 30, 37 and 46. From step 4 to 11 is 7 steps and from 11 round
    // to 4 is 9, so no other shift within a cycle fits both gaps.
    p.play (6, 5, 30, 20, same);
    const int64_t preferred[] { 0 };
    EXPECT_EQ (p.finder.best (p.shape, p.known, 6, 0, preferred, 1).shift, 5);
}

// Every step played, then Euclid leaves every other step silent. Judged by the new mutes,
// the answers from before would fit only a step half as long on a walk standing
// elsewhere; judged by the mutes they were played under, everything fits as it is.
TEST (WalkFinderTest, AnswersFromBeforeTheMutesChangedAreJudgedByTheMutesTheyWerePlayedUnder)
{
    const int32_t same[16] {};
    auto cfg = settings (1);
    Played p { WalkShape::of (cfg, 0), {}, {} };
    p.play (6, 0, 0, 24, same);

    const uint16_t before[3] { p.shape.sounding[0], p.shape.sounding[1], p.shape.sounding[2] };
    p.finder.soundedUntil (6 * 23 + 2, before);
    cfg.steps[0] = everyOther (1);
    p.shape = WalkShape::of (cfg, 0);
    p.play (6, 0, 24, 12, same);

    EXPECT_EQ (p.finder.mutesChangedAfter(), 6 * 23 + 2);
    EXPECT_EQ (p.finder.stepPeriod (p.shape, p.known, 6, 0), 6);
    EXPECT_EQ (p.finder.contradictions (p.shape, p.known, 6, 0, 0), 0);
    const int64_t preferred[] { 0 };
    EXPECT_EQ (p.finder.best (p.shape, p.known, 6, 0, preferred, 1).shift, 0);

    // A new run counts its pulses from 0 again: the mutes of the run before are forgotten.
    p.finder.forgetWhatSounded();
    EXPECT_EQ (p.finder.mutesChangedAfter(), -1);
}

// Answers put on steps nothing is known of contradict nothing, and agree with nothing
// either; on the steps they were played on, a turned knob contradicts the bytes heard
// before, and the others agree.
TEST (WalkFinderTest, AJudgementCountsTheAnswersThatAgreeBesideThoseThatContradict)
{
    int32_t bytes[16];
    Played p { WalkShape::of (settings (1, 1, 16), 0), {}, {} };
    for (int s = 0; s < 16; ++s)
        bytes[s] = 0x40 + s;
    for (int s = 0; s < 8; ++s)
        p.known.bytes[0][(size_t) s] = bytes[s];
    p.known.bytes[0][4] = 0x7F; // step 5's knob was turned since it last played

    p.play (6, 0, 0, 6, bytes); // steps 1 to 6
    const auto there = p.finder.judge (p.shape, p.known, 6, 0, 0);
    EXPECT_EQ (there.contradictions, 1);
    EXPECT_EQ (there.agreements, 5);
    const auto unknown = p.finder.judge (p.shape, p.known, 6, 0, 9); // steps 10 to 15
    EXPECT_EQ (unknown.contradictions, 0);
    EXPECT_EQ (unknown.agreements, 0);

    // Counting only what contradicts, the unknown steps fit best; the agreements make the
    // steps the answers were played on the likeliest place.
    const int64_t preferred[] { 9 };
    EXPECT_NE (p.finder.best (p.shape, p.known, 6, 0, preferred, 1).shift, 0);
    const auto likeliest = p.finder.likeliest (p.shape, p.known, 6, 0, preferred, 1);
    EXPECT_EQ (likeliest.shift, 0);
    EXPECT_EQ (likeliest.judgement.weight(), 1 - 5);
}

// An answer taken as evidence leaves its bytes on the step it was put on. Judged again
// later, it agrees with them on whatever place put it there: no evidence for that place.
// Bytes the step played another time are.
TEST (WalkFinderTest, AnAnswerDoesNotAgreeWithTheBytesItLeftItself)
{
    int32_t bytes[16];
    Played p { WalkShape::of (settings (1, 1, 16), 0), {}, {} };
    for (int s = 0; s < 16; ++s)
        bytes[s] = 0x40 + s;
    p.play (6, 0, 0, 6, bytes); // steps 1 to 6 on pulses 0 to 30
    for (int s = 1; s <= 6; ++s)
        p.known.hear (0, s, bytes[s - 1], 6 * (s - 1));
    EXPECT_EQ (p.finder.judge (p.shape, p.known, 6, 0, 0).agreements, 0);

    p.known.startRun(); // as if heard in the run before
    const auto judged = p.finder.judge (p.shape, p.known, 6, 0, 0);
    EXPECT_EQ (judged.agreements, 6);
    EXPECT_EQ (judged.contradictions, 0);
}

// What a walk found wrong left as evidence is forgotten; what was heard before the run,
// or before the answers that walk placed, stays.
TEST (WalkFinderTest, KnownStepsForgetWhatWasHeardSinceAPulse)
{
    kiv::KnownSteps known;
    known.hear (0, 1, 0x10, 6);
    known.startRun(); // heard in an earlier run
    known.hear (0, 2, 0x20, 12);
    known.hear (1, 3, 0x30, 30);
    known.hear (2, 16, 0x40, 42);
    known.forgetHeardSince (30);
    EXPECT_EQ (known.bytes[0][0], 0x10);
    EXPECT_EQ (known.bytes[0][1], 0x20);
    EXPECT_EQ (known.bytes[1][2], -1);
    EXPECT_EQ (known.bytes[2][15], -1);
}

TEST (WalkFinderTest, WithNothingToTellShiftsApartThePreferredOneStays)
{
    const int32_t same[16] {};
    Played p { WalkShape::of (settings (1), 0), {}, {} };
    // Sixteen equal answers fit every shift, so the first preferred one wins, although the row was
    // played with 3.
    p.play (6, 3, 10, 16, same);
    const int64_t preferred[] { 7, 3 };
    EXPECT_EQ (p.finder.best (p.shape, p.known, 6, 0, preferred, 2).shift, 7);
}
} // namespace
