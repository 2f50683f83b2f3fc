// The processor's heartbeat: beats on the message thread, never a backlog behind a busy
// message thread, a quicker pace at once, and nothing run for a heartbeat that is gone.

#include "core/Heartbeat.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace kiv;
using kiv::test::waitUntil;

namespace
{
/** Runs the message loop until `condition` holds or `timeoutMs` passed. */
template <typename Condition>
bool pumpUntil (Condition&& condition, int timeoutMs = 5000)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition() && juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return condition();
}

struct Counted
{
    int beats = 0;
    bool offMessageThread = false;

    std::function<void()> beat()
    {
        return [this] {
            ++beats;
            offMessageThread |= ! juce::MessageManager::existsAndIsCurrentThread();
        };
    }
};
} // namespace

TEST (Heartbeat, BeatsOnTheMessageThread)
{
    Counted counted;
    Heartbeat heartbeat (counted.beat(), 5);
    EXPECT_TRUE (pumpUntil ([&] { return counted.beats >= 5; }));
    EXPECT_FALSE (counted.offMessageThread);
}

TEST (Heartbeat, ABusyMessageThreadFindsOneBeatWaitingNotABacklog)
{
    Counted counted;
    Heartbeat heartbeat (counted.beat(), 2);

    // The message thread does something else for a while: forty beats fall due.
    ASSERT_TRUE (waitUntil ([&] { return heartbeat.beatsPosted() >= 1; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (80));
    EXPECT_EQ (heartbeat.beatsPosted(), 1u);

    // Once it is back, the one waiting runs and the beats go on from there.
    EXPECT_TRUE (pumpUntil ([&] { return counted.beats >= 3; }));
}

TEST (Heartbeat, AQuickerPaceTakesEffectAtOnce)
{
    Counted counted;
    Heartbeat heartbeat (counted.beat(), 60000);
    pumpUntil ([] { return false; }, 20);
    ASSERT_EQ (counted.beats, 0);

    // An edit or an editor opening asks for the quick pace: the beat comes now, not a
    // minute later.
    heartbeat.setIntervalMs (10);
    EXPECT_TRUE (pumpUntil ([&] { return counted.beats >= 2; }, 10000));
    EXPECT_EQ (heartbeat.intervalMs(), 10);
}

TEST (Heartbeat, ABeatStillQueuedWhenItsHeartbeatGoesDoesNothing)
{
    Counted counted;
    {
        Heartbeat heartbeat (counted.beat(), 1);
        ASSERT_TRUE (waitUntil ([&] { return heartbeat.beatsPosted() >= 1; }));
    }
    pumpUntil ([] { return false; }, 50);
    EXPECT_EQ (counted.beats, 0);
}
