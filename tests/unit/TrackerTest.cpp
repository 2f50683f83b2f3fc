/*
 * Checks how the tracker turns a clock position into the step each row is playing, along with the
 * helpers that walk a window, compare row settings and measure gaps between hits. A typical test
 * pushes row settings, stores a learned period and anchor for a slot, books clock pulses and then
 * reads playheadStep. Slots 0 to 2 belong to the rows and slot 3 to the chain. Settings go in
 * before the learned values, because taking in a changed sound or chain clears them. No test here
 * starts a thread, so the input side's work happens when settle calls catchUp.
 */
#include "device/Tracker.h"
#include "device/WalkShape.h"
#include "midi/IncomingAnalysis.h"
#include "support/TrackerFeed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <atomic>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

using namespace kiv;

namespace
{
class TrackerTest : public ::testing::Test
{
protected:
    std::unique_ptr<kiv::Tracker> owner = std::make_unique<kiv::Tracker>();
    kiv::Tracker& t = *owner;

    // The clock of run 1 has sent pulse `tick` (-1: only the Start so far).
    void clockAt (int64_t tick) { kiv::test::clockAt (t.ring, tick, 1, 100.0); }

    // Writes straight into the heard state, past the analysis. The period is in clock pulses per
    // step and the anchor is the pulse where counting begins: period 6 with anchor 12 puts pulse
    // 30 three steps on.
    void learned (int slot, int64_t period, int64_t anchor)
    {
        kiv::HeardProbe::period (t.heard, slot).store (period);
        kiv::HeardProbe::anchor (t.heard, slot).store (anchor);
    }

    /** New row settings, taken as the input thread takes them: the rows they change are
        forgotten before the grids learned after them. */
    void settle (const std::function<void (kiv::TrackerConfig&)>& edit)
    {
        // Starts from the current settings so that successive edits add up; a blank config would
        // undo an earlier window or chain.
        auto c = t.rows.current();
        edit (c);
        t.rows.push (c);
        // push only asks for rows to be forgotten, catchUp carries it out. Without it the request
        // would still be open when a test stores its grid, and the row would read as having no
        // period.
        analysis.catchUp();
    }

    void window (int row, int first, int last, int mode)
    {
        settle ([=] (kiv::TrackerConfig& c) {
            c.first[row] = first;
            c.last[row] = last;
            c.mode[row] = mode;
        });
    }

    // Declared after the tracker because it is built on it and has to be destroyed first.
    kiv::IncomingAnalysis analysis { t };
};

TEST_F (TrackerTest, StartsEmpty)
{
    EXPECT_EQ (t.rows.current(), kiv::TrackerConfig {});

    // A period of 0 means none has been learned.
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_EQ (t.heard.period (s), 0);
        EXPECT_EQ (t.heard.anchor (s), 0);
        EXPECT_EQ (analysis.listening().slot (s).answersHeard(), 0);
    }

    for (int r = 0; r < 3; ++r)
    {
        EXPECT_EQ (t.heard.lastStep (r), 0);
        EXPECT_FALSE (t.heard.row (r).valueSeen);
        // -1 marks a step whose value has not been heard.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ (t.heard.row (r).value[k], -1.0f);
    }

    EXPECT_EQ (t.playheadStep (0), 0);
}

TEST_F (TrackerTest, NothingIsKnownOutsideTheCurrentRun)
{
    // Pulse 30 at 6 pulses a step is 5 steps past the anchor, so step 6. The zeros further down
    // then come from the run, not from a missing grid.
    learned (0, 6, 0);
    clockAt (30);
    ASSERT_EQ (t.playheadStep (0), 6);

    t.ring.bookStop();
    EXPECT_EQ (t.playheadStep (0), 0);

    t.ring.bookStart (100.0);
    t.ring.book ({ 100.0, 30, 1 }); // the newest stamp belongs to the previous run
    EXPECT_EQ (t.playheadStep (0), 0);

    // The newest stamp now belongs to the current run, so these zeros come from row numbers
    // outside 0 to 2.
    kiv::test::clockAt (t.ring, 30, 2);
    EXPECT_EQ (t.playheadStep (3), 0);
    EXPECT_EQ (t.playheadStep (-1), 0);
}

TEST_F (TrackerTest, UnknownPeriodFallsBackToTheStepLastHeard)
{
    // Without a period pulse 100 cannot be turned into a step, so the answer is the last step
    // heard, or 0 until there is one.
    clockAt (100);
    EXPECT_EQ (t.playheadStep (1), 0);
    kiv::HeardProbe::lastStep (t.heard, 1).store (9);
    EXPECT_EQ (t.playheadStep (1), 9);
}

// Steps count from 1 and an expected 0 means no step; period, anchor and tick are in clock pulses.
struct SingleRowCase
{
    const char* what;
    int first, last, mode;
    int64_t period, anchor, tick;
    int expected;
};

// GoogleTest finds this through the argument's namespace and shows a failing case by its text
// instead of dumping its bytes.
void PrintTo (const SingleRowCase& c, std::ostream* os) { *os << c.what; }

class SingleRow : public TrackerTest, public ::testing::WithParamInterface<SingleRowCase>
{};

TEST_P (SingleRow, PredictsTheStep)
{
    const auto& c = GetParam();
    window (1, c.first, c.last, c.mode);
    learned (1, c.period, c.anchor);
    clockAt (c.tick);
    EXPECT_EQ (t.playheadStep (1), c.expected);
}

// First 5 and last 2 mean the window 2 to 5: pulse 30 is count 5, 5 mod 4 is 1, so step 3. Ahead
// of its anchor the forward row stands on its first step. Tick -1 counts as 0, which puts the
// backward walk over 3 to 8 on step 8. Play once over 9 to 12 reaches step 12 at count 3 and gives
// 0 once the pass is over.
INSTANTIATE_TEST_SUITE_P (
    Modes, SingleRow,
    ::testing::Values (SingleRowCase { "forward, window given backwards", 5, 2, 1, 6, 0, 30, 3 },
                       SingleRowCase { "forward, after a whole loop", 1, 16, 1, 6, 0, 6 * 17, 2 },
                       SingleRowCase { "forward, anchor shifts counting", 1, 16, 1, 6, 12, 30, 4 },
                       SingleRowCase { "before the anchor", 3, 8, 1, 6, 50, 30, 3 },
                       SingleRowCase { "start byte counts as pulse 0", 3, 8, 2, 6, 0, -1, 8 },
                       SingleRowCase { "backward", 3, 8, 2, 6, 0, 6 * 7, 7 },
                       SingleRowCase { "bounce second pass", 1, 4, 3, 1, 0, 5, 3 },
                       SingleRowCase { "bounce no repeat", 1, 4, 5, 1, 0, 5, 2 },
                       SingleRowCase { "play once, after its pass", 9, 12, 6, 1, 0, 500, 0 },
                       SingleRowCase { "play once, its last step", 9, 12, 6, 1, 0, 3, 12 },
                       SingleRowCase { "chain mode on a lone row walks forward", 1, 4, 7, 1, 0, 5, 2 },
                       SingleRowCase { "hold one step", 4, 9, 8, 1, 0, 77, 4 }));

TEST (StepOffset, WalksEachDirection)
{
    // Mode 3 plays both end steps twice and repeats after 2 x len counts; mode 5 plays them once
    // and repeats after 2 x len - 2. That second cycle would be 0 at len 1, so a one-step window
    // needs its own case. Mode 6 stays on its last offset here, although playheadStep reports 0
    // after the pass.
    const struct
    {
        int mode, len;
        std::vector<int> offsets; // for n = 0, 1, 2, ...
    } cases[] = {
        { 1, 4, { 0, 1, 2, 3, 0, 1 } },
        { 2, 4, { 3, 2, 1, 0, 3, 2 } },
        { 3, 4, { 0, 1, 2, 3, 3, 2, 1, 0, 0, 1 } },
        { 5, 4, { 0, 1, 2, 3, 2, 1, 0, 1 } },
        { 3, 1, { 0, 0, 0, 0 } },
        { 5, 1, { 0, 0, 0, 0 } },
        { 5, 2, { 0, 1, 0, 1 } },
        { 6, 3, { 0, 1, 2, 2, 2 } },
        { 8, 5, { 0, 0, 0 } },
        { 7, 3, { 0, 1, 2, 0 } },
        { 0, 3, { 0, 1, 2, 0 } },
    };

    for (const auto& c : cases)
        for (size_t n = 0; n < c.offsets.size(); ++n)
            EXPECT_EQ (kiv::stepOffset (c.mode, static_cast<int64_t> (n), c.len), c.offsets[n])
                << "mode " << c.mode << " len " << c.len << " n " << n;
}

TEST_F (TrackerTest, ChainedRowsTakeTurnsOnTheChainSlot)
{
    settle ([] (kiv::TrackerConfig& c) { c.chain = 1; }); // rows 1 and 2
    window (0, 1, 4, 7);
    window (1, 2, 1, 7); // first above last: same two steps
    window (2, 5, 8, 1);
    // The chain moves one step per pulse on slot 3, while row 3 keeps its own slot at two pulses a
    // step.
    learned (3, 1, 0);
    learned (0, 0, 0); // the row slots of chained rows are not used
    learned (2, 2, 0);

    // The chain's loop is 4 + 2 = 6 steps. Pulse 34 is five loops and 4 over, just past row 1's
    // four steps, so row 2 is on its step 1 and row 1 gives 0. Row 3 is at count 17 over steps 5
    // to 8, remainder 1, so step 6.
    const struct
    {
        int64_t tick;
        int row1, row2, row3;
    } cases[] = {
        { 0, 1, 0, 5 }, { 3, 4, 0, 6 }, { 4, 0, 1, 7 }, { 5, 0, 2, 7 }, { 6, 1, 0, 8 }, { 6 * 5 + 4, 0, 1, 6 },
    };

    for (const auto& c : cases)
    {
        clockAt (c.tick);
        EXPECT_EQ (t.playheadStep (0), c.row1) << "tick " << c.tick;
        EXPECT_EQ (t.playheadStep (1), c.row2) << "tick " << c.tick;
        EXPECT_EQ (t.playheadStep (2), c.row3) << "tick " << c.tick;
    }
}

TEST_F (TrackerTest, RowsThatCannotBeFollowedGiveZero)
{
    // Both slots get a grid so that a zero below comes from the settings. Pulse 2 at one pulse a
    // step is step 3.
    learned (0, 1, 0);
    learned (3, 1, 0);
    clockAt (2);
    ASSERT_EQ (t.playheadStep (0), 3);

    // A chained row is followed on the chain's slot even if its mode is random, and pulse 2 falls
    // in row 1's turn. Event 15 gives 0 with or without a chain.
    const struct
    {
        const char* what;
        int chan, event, mode, chain, expected;
    } cases[] = {
        { "channel kept", 0, 1, 1, 0, 0 },       { "picks row 1's channel", 1, 15, 1, 0, 0 },
        { "transposes row 1", 1, 16, 1, 0, 0 },  { "random", 1, 1, 4, 0, 0 },
        { "note-step forward", 1, 1, 9, 0, 0 },  { "note-step bounce no repeat", 1, 1, 13, 0, 0 },
        { "random but chained", 1, 1, 4, 3, 3 }, { "event 15 even when chained", 1, 15, 7, 3, 0 },
        { "CC event", 1, 17, 1, 0, 3 },
    };

    for (const auto& c : cases)
    {
        settle ([&c] (kiv::TrackerConfig& cfg) {
            cfg.chan[0] = c.chan;
            cfg.event[0] = c.event;
            cfg.mode[0] = c.mode;
            cfg.chain = c.chain;
        });
        // Stored again for each case, since settle clears the slots of a row whose channel, event
        // or chain has changed.
        learned (0, 1, 0);
        learned (3, 1, 0);
        EXPECT_EQ (t.playheadStep (0), c.expected) << c.what;
    }
}

TEST_F (TrackerTest, ForgettingARowForgetsItAndTheChain)
{
    // An anchor of 12 instead of 0 makes a cleared one visible.
    for (int s = 0; s < 4; ++s)
        learned (s, 6, 12);

    for (int r = 0; r < 3; ++r)
    {
        kiv::HeardProbe::stepValue (t.heard, r, 4).store (0.5f);
        kiv::HeardProbe::lastStep (t.heard, r).store (5);
        kiv::HeardProbe::valueSeen (t.heard, r).store (true);
    }

    // Called on the heard state itself, so it takes effect at once, unlike a request made through
    // the row settings.
    t.heard.forgetRow (1);

    EXPECT_EQ (t.heard.row (1).value[4], -1.0f);
    EXPECT_EQ (t.heard.lastStep (1), 0);
    EXPECT_FALSE (t.heard.row (1).valueSeen);
    // Goes up by one each time the row is forgotten: 1 here, 2 after the channel change below.
    EXPECT_EQ (t.heard.generation (1), 1);

    for (int s : { 1, 3 })
    {
        EXPECT_EQ (t.heard.period (s), 0) << s;
        EXPECT_EQ (t.heard.anchor (s), 0) << s;
    }

    // Rows 1 and 3 keep what they learned.
    for (int s : { 0, 2 })
    {
        EXPECT_EQ (t.heard.period (s), 6) << s;
        EXPECT_EQ (t.heard.row (s).value[4], 0.5f) << s;
        EXPECT_EQ (t.heard.lastStep (s), 5) << s;
        EXPECT_EQ (t.heard.generation (s), 0) << s;
    }

    // A channel whose kind of message changes starts every row over.
    t.heard.noteChannel (0, 0x100);
    EXPECT_EQ (t.heard.generation (0), 1);
    EXPECT_EQ (t.heard.generation (1), 2);
    EXPECT_EQ (t.heard.generation (2), 1);
}

TEST (TrackerConfig, EveryFieldTakesPartInEquality)
{
    const kiv::TrackerConfig base;
    EXPECT_TRUE (base == kiv::TrackerConfig {});

    // Each entry differs from the default in one field, so a field left out of the comparison
    // fails at its own index. A new config field is covered only once it has an entry here and the
    // count of 9 is raised.
    std::vector<kiv::TrackerConfig> changed (9, base);
    changed[0].first[2] = 3;
    changed[1].last[0] = 8;
    changed[2].mode[1] = 2;
    changed[3].chain = 1;
    changed[4].chan[2] = 0;
    changed[5].event[0] = 17;
    changed[6].mode[2] = 8;
    changed[7].on[1] = false;
    changed[8].steps[0] = 0x7FFF;

    for (size_t i = 0; i < changed.size(); ++i)
    {
        EXPECT_FALSE (changed[i] == base) << i;
        EXPECT_TRUE (changed[i] != base) << i;
    }
}

// A new sound makes what a row heard meaningless; joining or leaving a chain moves the
// row to another slot. A new direction, window or mutes leave the step length and the
// knobs as they were: they are the evidence of where the device went on from.
TEST (RowSettingsPush, ForgetsTheRowsWhoseSoundOrChainChanged)
{
    // Expected requests are listed per row. Chain 1 leaves row 3 alone; chain 3 takes in all
    // three.
    const struct
    {
        const char* name;
        std::function<void (kiv::TrackerConfig&)> edit;
        std::array<int, 3> forgotten;
    } cases[] = {
        { "row 2's channel", [] (auto& c) { c.chan[1] = 9; }, { 0, 1, 0 } },
        { "row 3's sound", [] (auto& c) { c.event[2] = 20; }, { 0, 0, 1 } },
        { "rows 1 and 2 chained", [] (auto& c) { c.chain = 1; }, { 1, 1, 0 } },
        { "every row chained", [] (auto& c) { c.chain = 3; }, { 1, 1, 1 } },
        { "row 1's direction and window", [] (auto& c) {
              c.mode[0] = 2;
              c.first[0] = 5;
          }, { 0, 0, 0 } },
        { "row 2's mutes and switch", [] (auto& c) {
              c.steps[1] = 0x00FF;
              c.on[1] = false;
          }, { 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // New for each case, so the counts start at 0. Nothing carries the requests out here; push
        // alone has to raise them.
        kiv::RowSettings rows;
        auto settings = rows.current();
        c.edit (settings);
        rows.push (settings);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ (rows.forgetRequests (r), c.forgotten[(size_t) r]) << "row " << r + 1;
    }
}

TEST (MaxCyclicGap, MeasuresTheLongestWaitBetweenHits)
{
    // A gap is the number of steps from one hit to the next around the loop, so a single hit in 4
    // steps gives 4, and no hit gives 0. In the last case hits at 2, 3 and 6 of 9 are 1, 3 and 9 -
    // 6 + 2 = 5 apart.
    const struct
    {
        std::vector<bool> bits;
        int expected;
    } cases[] = {
        { {}, 0 },
        { { false, false, false }, 0 },
        { { true }, 1 },
        { { false, false, true, false }, 4 },
        { { true, true, true, true }, 1 },
        { { true, false, false, true, false, false, false, false }, 5 },
        { { false, true, false, false, false, true, false }, 4 },
        { { false, false, true, true, false, false, true, false, false }, 5 }, // the longest gap wraps past the end
    };

    for (const auto& c : cases)
    {
        // A vector of bool packs its bits and cannot be passed as a bool array, hence the copy. No
        // case may be longer than 16.
        bool bits[16] {};
        for (size_t i = 0; i < c.bits.size(); ++i)
            bits[i] = c.bits[i];

        EXPECT_EQ (kiv::maxCyclicGap (bits, static_cast<int> (c.bits.size())), c.expected)
            << ::testing::PrintToString (c.bits);
    }
}
} // namespace
