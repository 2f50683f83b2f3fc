// What the link's threads cost the machine when there is nothing to do, and where the
// clock thread sits among the real-time threads once the host's blocks have run.

#include "core/PluginProcessor.h"
#include "support/LinkFixture.h"
#include "support/ThreadCosts.h"

#include <pthread.h>
#include <sched.h>
#include <thread>

using namespace kiv;
using namespace kiv::test;

namespace
{
class LinkCostTest : public LinkFixture
{};
} // namespace

TEST_F (LinkCostTest, AnIdleLinkSleepsUntilItHasWork)
{
    // Nothing queued, no clock record: both link threads sleep. A thread that polled
    // (the clock thread once looked every 0.5 ms, the sender every 100 ms) shows here
    // as hundreds or tens of wake-ups a second; a sleeping one as none.
    ASSERT_TRUE (waitUntil ([&] { return link->clockThreadSettled(); }));
    pushClock (0xF8, now());
    ASSERT_TRUE (waitForClockDrained());
    std::this_thread::sleep_for (std::chrono::milliseconds (50));

    const auto before = threadCostsByName();
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto spent = costBetween (before, threadCostsByName());

    for (const char* name : { "KIV clock", "KIV sender" })
    {
        ASSERT_EQ (spent.count (name), 1u) << name;
        EXPECT_EQ (spent.at (name).threads, 1) << name;
        EXPECT_LT (spent.at (name).wakeUps, 5) << name;
    }

    // And work still wakes them at once: a message and a byte go out.
    link->queue ({ { 0xB0, 0x10, 0x40 } });
    pushClock (0xF8, now() + 1.0);
    EXPECT_TRUE (waitForWritten (3));
}

namespace
{
/** Runs `body` on a thread at SCHED_FIFO `priority` (0: time-shared); false when the
    system refuses real-time scheduling. */
template <typename Body>
bool onThreadAt (int priority, Body body)
{
    bool granted = true;
    std::thread t ([&] {
        if (priority > 0)
        {
            sched_param param {};
            param.sched_priority = priority;
            granted = pthread_setschedparam (pthread_self(), SCHED_FIFO, &param) == 0;
        }
        if (granted)
            body();
    });
    t.join();
    return granted;
}
} // namespace

TEST (ClockPlacementOnTheSystem, TheClockFollowsTheAudioThreadOneStepAbove)
{
    ScopedVirtualMidi midi;
    midi->plugOutput ("KIV out");
    KIVRemoteProcessor p;
    ASSERT_TRUE (waitUntil ([&] { return p.link().clockThreadSettled(); }));
    if (p.link().clockPriority() != ClockPriority::realtime)
        GTEST_SKIP() << "no real-time scheduling here";

    // Before any block the clock takes the lowest real-time priority, far below
    // where hosts run audio.
    EXPECT_EQ (p.link().clockThreadPriority(), sched_get_priority_min (SCHED_RR));

    // The host's thread runs a block: the clock moves just above it.
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midiBuffer;
    ASSERT_TRUE (onThreadAt (30, [&] { p.processBlock (buffer, midiBuffer); }));
    EXPECT_TRUE (waitUntil ([&] { return p.link().clockThreadPriority() == 31; })) << p.link().clockThreadPriority();

    // Blocks move to another thread (a later look, a second on): the clock follows,
    // down as well as up.
    double later = juce::Time::getMillisecondCounterHiRes() + 2000.0;
    for (const auto& [audio, clock] : { std::pair { 12, 13 }, std::pair { 0, 1 }, std::pair { 60, 61 } })
    {
        ASSERT_TRUE (onThreadAt (audio, [&] { p.link().watchAudioThread (later); }));
        EXPECT_TRUE (waitUntil ([&] { return p.link().clockThreadPriority() == clock; }))
            << "audio at " << audio << ": clock at " << p.link().clockThreadPriority();
        later += 2000.0;
    }

    // Still real-time, and it still sends.
    EXPECT_EQ (p.link().clockPriority(), ClockPriority::realtime);
}
