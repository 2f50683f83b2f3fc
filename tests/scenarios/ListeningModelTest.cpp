// The listening model on its own: cases where rules that each judged one thing lost the
// KIV's step, each played against the emulated KIV in simulated time.

#include "support/ListeningSimulation.h"
#include "support/TrackerFeed.h"

#include "device/Chain.h"
#include "device/WalkShape.h"

#include <gtest/gtest.h>

using namespace kiv;
using kiv::test::ListeningSimulation;
using Kiv = emulation::EmulatedKiv;

namespace
{
Kiv::RowSettings row (int first, int last, int direction, int sound, int pulses)
{
    Kiv::RowSettings r;
    r.first = first;
    r.last = last;
    r.direction = direction;
    r.sound = sound;
    r.pulsesPerStep = pulses;
    return r;
}

} // namespace

// Row 1 walks backward over steps 5..12, 6 pulses a step, two-octave notes: steps 9 and 5
// play the same note by chance, and step 12's knob is turned before it plays a second time.
// A shared table of what each step played, rebuilt under a walk four steps off, confirmed
// that wrong walk for good. Weighed within each walk, the answers keep the KIV's step on
// every one of them once the step length is known.
TEST (ListeningModel, StepsThatShareANoteAndATurnedKnobKeepTheKivsStep)
{
    ListeningSimulation s (1);
    s.onlyRow (row (5, 12, Backward, 2, 6));
    for (int step = 1; step <= 16; ++step)
        s.kiv.setKnob (1, step, 10 + 7 * step); // 25 notes over two octaves: all apart...
    s.kiv.setKnob (1, 5, 64);                   // ...but steps 5 and 9
    s.kiv.setKnob (1, 9, 64);
    // Step 12 plays first on pulse 0 and again on pulse 48.
    s.at (40.0 / 96.0, [] (ListeningSimulation& sim, double) { sim.kiv.setKnob (1, 12, 120); });

    const auto outcome = s.run (7.0);
    EXPECT_GE (outcome.learnedAt, 0);
    EXPECT_LT (outcome.learnedAt, 24) << "learned within the first steps";
    EXPECT_EQ (outcome.wrongAfterLearned, 0) << outcome.problem;
    EXPECT_FALSE (outcome.endsWrong) << outcome.problem;
}

// The KIV takes an edit at the first step boundary after it arrives. Until then it plays
// the step under way of the walk it had: the panel must not show the new walk's step early,
// neither before the input thread has taken the new settings nor after.
TEST (ListeningModel, AnEditTakesEffectAtTheStepBoundaryTheWalkPredicts)
{
    for (const bool takenFirst : { false, true })
    {
        SCOPED_TRACE (takenFirst ? "the input thread took the settings" : "before the input thread took them");
        ListeningSimulation s (2);
        s.onlyRow (row (1, 16, Forward, 5, 6));
        for (int step = 1; step <= 16; ++step)
            s.kiv.setKnob (1, step, 8 * step - 3);
        s.run (2.0); // 192 pulses: forward, learned, on step 1 from pulse 192
        auto& t = *s.tracker;

        // Pulse 194, in the middle of step 1 of the third round: the direction becomes
        // Backward. A KIV that counts its steps from the Start plays step 15 (the 34th
        // step backward) from the next boundary (pulse 198) on; until then the step under
        // way is still step 1.
        t.ring.bookTick (6000.0);
        t.ring.bookTick (6001.0);
        t.ring.bookTick (6002.0); // pulses 192..194
        auto c = s.config;
        c.mode[0] = Backward;
        t.rows.push (c, t.ring.run(), 194);
        if (takenFirst)
            s.analysis->catchUp();

        const struct
        {
            int64_t pulse;
            int step;
        } expected[] = { { 194, 1 }, { 197, 1 }, { 198, 15 }, { 203, 15 }, { 204, 14 } };
        int64_t booked = 194;
        for (const auto& e : expected)
        {
            while (booked < e.pulse)
                t.ring.bookTick (6000.0 + (double) ++booked);
            EXPECT_EQ (t.playheadStep (0), e.step) << "pulse " << e.pulse;
        }
    }
}

// The step of a row played once is known while it plays; after its one pass the KIV plays
// no step until the next Start, and the panel lights none.
TEST (ListeningModel, PlayOnceLightsNoStepAfterItsPass)
{
    ListeningSimulation s (3);
    s.onlyRow (row (9, 12, PlayOnce, 17, 6));
    s.setAllKnobsAtRandom();
    const auto outcome = s.run (3.0);
    EXPECT_EQ (outcome.wrongAfterLearned, 0) << outcome.problem;
    EXPECT_EQ (s.tracker->playheadStep (0), 0);
    EXPECT_EQ (s.kiv.play (1).playing, false);
}

// Host automation can chain every row, narrow row 1's window to one step and give row 3
// another channel at once: row 3 is forgotten (another channel), and with it the chain's
// grid until the next answer. Row 1's playhead stays in its window all the while.
TEST (ListeningModel, APlayheadStaysInItsWindowWhileTheChainIsRelearned)
{
    ListeningSimulation s (4);
    for (int r = 1; r <= 3; ++r)
    {
        auto one = row (1, 8, Forward, 17, 6);
        one.channel = r;
        s.setRow (r, one);
    }
    s.setAllKnobsAtRandom();
    s.setChain (3);
    s.run (2.0);
    auto& t = *s.tracker;
    ASSERT_GT (t.learnedPeriod (chainSlot), 0);

    auto c = s.config;
    c.first[0] = c.last[0] = 2;
    c.chan[2] = 5;
    t.rows.push (c, t.ring.run(), 191);
    for (int64_t pulse = 192; pulse < 240; ++pulse)
    {
        t.ring.bookTick (9000.0 + (double) pulse);
        const int step = t.playheadStep (0);
        EXPECT_TRUE (step == 0 || step == 2) << "pulse " << pulse << ": step " << step;
        if (pulse == 200)
            s.analysis->catchUp();
    }
}
