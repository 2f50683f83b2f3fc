// Chaining and Euclidean patterns as the processor applies them: parameter writes are
// host gestures, made only where a value differs.

#include "core/PluginProcessor.h"
#include "support/LinkPeek.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace
{
// Counts what the processor reports to its listeners, so a test can tell how many parameter edits
// were made, not just which values resulted.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        changed.push_back (index);
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    std::vector<int> changed;
    int begins = 0, ends = 0;
};

struct ChainRules : ::testing::Test
{
    // The listener goes on once the processor is built, so nothing from construction is counted.
    // Time moves only through tick().
    ChainRules()
    {
        kiv::test::holdSenderThread (p);
        p.addListener (&gestures);
    }
    // The counter is declared after the processor and so is destroyed before it; deregistering
    // here keeps the processor from holding a dangling pointer.
    ~ChainRules() override { p.removeListener (&gestures); }

    void set (juce::RangedAudioParameter* param, int value) { kiv::setPlain (param, value); }
    int value (juce::RangedAudioParameter* param) const { return kiv::plainValue (param); }
    // Advances the clock before using it: the first tick runs at 10.0 and each later one 10.0
    // further on. A parameter set by a test is checked only after such a tick.
    void tick() { p.engine().tick (now += 10.0); }

    // Takes a row number and returns step numbers, both counted from 1, hence the two subtractions
    // when indexing.
    std::vector<int> stepsOn (int row)
    {
        std::vector<int> on;
        for (int s = 1; s <= 16; ++s)
            if (p.parameters().rows[row - 1].steps[s - 1]->get())
                on.push_back (s);
        return on;
    }

    KIVRemoteProcessor p;
    GestureCounter gestures;
    double now = 0.0;
};
} // namespace

// Rows 2 and 3 take channel 5 and sound 20 from row 1, then return to 2/30 and 3/1. Only the 30
// was set here; the other three are what the rows started with.
TEST_F (ChainRules, ChainAllAndBackRestoresTheFollowersOwnSettings)
{
    set (p.parameters().rows[0].chan, 5);
    set (p.parameters().rows[0].event, 20);
    set (p.parameters().rows[1].event, 30);
    tick();

    set (p.parameters().chain, 3);
    tick();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ (value (p.parameters().rows[r].mode), 7) << r;
    EXPECT_EQ (value (p.parameters().rows[1].chan), 5);
    EXPECT_EQ (value (p.parameters().rows[2].chan), 5);
    EXPECT_EQ (value (p.parameters().rows[1].event), 20);
    EXPECT_EQ (value (p.parameters().rows[2].event), 20);
    // Index 1 is row 2. What is remembered is the state before chaining, not the leader's 5 and 20
    // that the row now shows.
    EXPECT_TRUE (p.engine().beforeChain()[1].saved);
    EXPECT_EQ (p.engine().beforeChain()[1].chan, 2);
    EXPECT_EQ (p.engine().beforeChain()[1].event, 30);

    set (p.parameters().chain, 0);
    tick();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ (value (p.parameters().rows[r].mode), 1) << r;
    EXPECT_EQ (value (p.parameters().rows[1].chan), 2);
    EXPECT_EQ (value (p.parameters().rows[1].event), 30);
    EXPECT_EQ (value (p.parameters().rows[2].chan), 3);
    EXPECT_EQ (value (p.parameters().rows[2].event), 1);
    EXPECT_FALSE (p.engine().beforeChain()[1].saved || p.engine().beforeChain()[2].saved);
    // An edit left open would show up as a begin without its end.
    EXPECT_EQ (gestures.begins, gestures.ends);
}

TEST_F (ChainRules, LeaderPassesSoundAndChannelToFollowersOnly)
{
    set (p.parameters().chain, 1);
    tick();

    set (p.parameters().rows[0].event, 12);
    tick();
    EXPECT_EQ (value (p.parameters().rows[1].event), 12);
    EXPECT_EQ (value (p.parameters().rows[2].event), 1); // not in the chain

    // Passing on goes one way: a follower's edit must not reach the leader.
    set (p.parameters().rows[1].event, 3);
    tick();
    EXPECT_EQ (value (p.parameters().rows[0].event), 12);

    set (p.parameters().rows[0].chan, 0); // "keep" passes nothing on
    tick();
    // The 1 is what row 2 took from the leader when the chain was made; its own channel was 2.
    EXPECT_EQ (value (p.parameters().rows[1].chan), 1);
}

// First 8 and last 5 describe the same window as 5 to 8, where two hits fall on 5 and 7. Steps 1
// and 16 are switched off beforehand, so a write outside the window would show.
TEST_F (ChainRules, EuclidWritesOnlyTheWindowAndOnlyWhatDiffers)
{
    auto& row = p.parameters().rows[0];
    set (row.steps[0], 0); // outside the window: must stay off
    set (row.steps[15], 0);
    set (row.first, 8);
    set (row.last, 5);
    tick();

    // Read after the setup, so only the change of hits and what it sets off are counted.
    const int before = gestures.begins;
    set (row.hits, 2);
    tick();
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 2, 3, 4, 5, 7, 9, 10, 11, 12, 13, 14, 15 }));
    // hits itself, then steps 6 and 8 switched off: one gesture each, nothing else.
    EXPECT_EQ (gestures.begins - before, 3);

    // One step of rotation moves the hits from 5 and 7 to 6 and 8.
    set (row.rot, 1);
    tick();
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15 }));

    set (row.hits, 0); // generator off: the steps stay as they are
    tick();
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 2, 3, 4, 6, 8, 9, 10, 11, 12, 13, 14, 15 }));
}

// Four hits over 16 steps lie 4 apart, over 8 steps 2 apart. Steps 9 and 13 are left from the
// first pattern, because they are now outside the window and no longer written.
TEST_F (ChainRules, WindowChangeReappliesThePattern)
{
    set (p.parameters().rows[2].hits, 4);
    tick();
    EXPECT_EQ (stepsOn (3), (std::vector<int> { 1, 5, 9, 13 }));

    set (p.parameters().rows[2].last, 8);
    tick();
    EXPECT_EQ (stepsOn (3), (std::vector<int> { 1, 3, 5, 7, 9, 13 }));
}

// The directions held before chaining must travel with the saved state, since the rows themselves
// hold only Chain at that moment.
TEST_F (ChainRules, DirectionsComeBackAfterSeparateEvenInTheNextSession)
{
    set (p.parameters().rows[0].mode, Backward);
    set (p.parameters().rows[1].mode, Bounce);
    tick();
    set (p.parameters().chain, 3);
    tick();
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ (value (p.parameters().rows[r].mode), ChainDirection) << r;

    // Saved while chained, opened again in a new instance, then separated there.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    KIVRemoteProcessor next;
    kiv::test::holdSenderThread (next);
    next.setStateInformation (block.getData(), (int) block.getSize());
    double later = 0.0;
    // Ticks once with the restored chain still in force, so that separating is a change the new
    // engine sees.
    next.engine().tick (later += 10.0);
    set (next.parameters().chain, 0);
    next.engine().tick (later += 10.0);

    EXPECT_EQ (value (next.parameters().rows[0].mode), Backward);
    EXPECT_EQ (value (next.parameters().rows[1].mode), Bounce);
    // Row 3 was given no direction of its own, so it returns to the one it started with.
    EXPECT_EQ (value (next.parameters().rows[2].mode), Forward);
}
