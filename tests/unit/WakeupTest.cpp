// The wake-up the link threads sleep on: what wakes a sleeper, that a wake between the
// look for work and the sleep is never lost, that deadlines hold, and that a waker with
// nobody asleep does not enter the kernel.

#include "midi/Wakeup.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <atomic>
#include <thread>
#include <vector>

using kiv::Wakeup;

namespace
{
double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

struct WakeCase
{
    const char* what;
    Wakeup::Listen listen;
    Wakeup::Urgency urgency;
    bool wakes;
};

void PrintTo (const WakeCase& c, std::ostream* os) { *os << c.what; }

class WhatWakes : public ::testing::TestWithParam<WakeCase>
{};
} // namespace

// The wake comes after arm() and before sleep(): the window a producer hits when it
// pushes just as the consumer has found nothing and is about to sleep.
TEST_P (WhatWakes, AWakeBeforeTheSleepIsKeptOrIgnoredByUrgency)
{
    Wakeup wakeup;
    const auto ticket = wakeup.arm (GetParam().listen);
    wakeup.wake (GetParam().urgency);

    // A sleeper that was woken returns at once, long before this deadline; one that
    // was not sleeps to it and not a moment less.
    const double deadlineMs = GetParam().wakes ? 10000.0 : 60.0;
    const double start = nowMs();
    wakeup.sleep (ticket, start + deadlineMs);
    const double slept = nowMs() - start;

    if (GetParam().wakes)
    {
        EXPECT_LT (slept, deadlineMs / 2);
        EXPECT_EQ (wakeup.wakesDelivered(), 1u);
    }
    else
    {
        EXPECT_GE (slept, deadlineMs - 0.001);
        EXPECT_EQ (wakeup.wakesDelivered(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P (Wakeup, WhatWakes,
                          ::testing::Values (WakeCase { "listening to everything, routine wake",
                                                        Wakeup::Listen::everything, Wakeup::Urgency::routine, true },
                                             WakeCase { "listening to everything, urgent wake",
                                                        Wakeup::Listen::everything, Wakeup::Urgency::urgent, true },
                                             WakeCase { "urgent only, routine wake", Wakeup::Listen::urgentOnly,
                                                        Wakeup::Urgency::routine, false },
                                             WakeCase { "urgent only, urgent wake", Wakeup::Listen::urgentOnly,
                                                        Wakeup::Urgency::urgent, true }),
                          [] (const auto& instance) { return "Case" + std::to_string (instance.index); });

TEST (Wakeup, NobodyArmedMeansNoWakeDeliveredAndTheNextSleepWaits)
{
    // What the audio thread pays per push while the clock thread is busy: nothing but
    // a load. And a wake nobody was armed for must not cut a later sleep short.
    Wakeup wakeup;
    for (int i = 0; i < 1000; ++i)
        wakeup.wake (Wakeup::Urgency::urgent);
    EXPECT_EQ (wakeup.wakesDelivered(), 0u);

    const auto ticket = wakeup.arm (Wakeup::Listen::everything);
    const double start = nowMs();
    wakeup.sleep (ticket, start + 30.0);
    EXPECT_GE (nowMs() - start, 30.0 - 0.001);

    // sleep() disarms: a wake after it is not delivered.
    wakeup.wake (Wakeup::Urgency::urgent);
    EXPECT_EQ (wakeup.wakesDelivered(), 0u);
}

namespace
{
/** Sleeps on `wakeup` until `ready` holds; counts a sleep that ran to its (long)
    deadline, which only a lost wake makes happen. */
template <typename Ready>
void sleepUntilReady (Wakeup& wakeup, Ready ready, std::atomic<int>& lost)
{
    constexpr double patienceMs = 2000.0;
    for (;;)
    {
        const auto ticket = wakeup.arm (Wakeup::Listen::everything);
        if (ready())
        {
            wakeup.disarm();
            return;
        }
        const double deadline = nowMs() + patienceMs;
        wakeup.sleep (ticket, deadline);
        if (nowMs() >= deadline)
            ++lost;
    }
}
} // namespace

class HandOvers : public ::testing::TestWithParam<bool>
{};

TEST_P (HandOvers, BackAndForthNeverLoseAWake)
{
    // Two threads hand a turn to each other thousands of times, each sleeping until it
    // is its turn: every hand-over races a sleeper somewhere in its arm, look, sleep.
    // With a due moment, the turn handed to pong is due a little later (as a clock byte
    // is), and pong must still wake for it.
    const bool due = GetParam();
    Wakeup pingWakeup, pongWakeup;
    std::atomic<int> turn { 0 }, lost { 0 };
    constexpr int rounds = 20000;

    std::thread pong ([&] {
        for (int i = 0; i < rounds; ++i)
        {
            sleepUntilReady (
                pongWakeup, [&] { return turn.load() == 2 * i + 1; }, lost);
            turn.store (2 * i + 2);
            pingWakeup.wake (Wakeup::Urgency::routine);
        }
    });

    for (int i = 0; i < rounds; ++i)
    {
        turn.store (2 * i + 1);
        if (due)
            pongWakeup.wakeAt (nowMs() + 0.05 * (i % 3));
        else
            pongWakeup.wake (Wakeup::Urgency::urgent);
        sleepUntilReady (
            pingWakeup, [&] { return turn.load() == 2 * i + 2; }, lost);
    }
    pong.join();

    EXPECT_EQ (turn.load(), 2 * rounds);
    EXPECT_EQ (lost.load(), 0);
}

INSTANTIATE_TEST_SUITE_P (Wakeup, HandOvers, ::testing::Values (false, true),
                          [] (const auto& instance) { return instance.param ? "WithADueMoment" : "Now"; });

namespace
{
struct DueCase
{
    const char* what;
    Wakeup::Listen listen;
    std::vector<double> dueInMs; // wakeAt() calls after arm(), due this far from now
    double deadlineInMs;         // the sleeper's own
    double wakesAtMs;            // when the sleep should end
};

void PrintTo (const DueCase& c, std::ostream* os) { *os << c.what; }

class WakeAtADueMoment : public ::testing::TestWithParam<DueCase>
{};
} // namespace

// A byte pushed while the clock thread sleeps with nothing queued: the sleep ends at the
// byte's due moment, not now (a second wake-up) and never after it (a late byte).
TEST_P (WakeAtADueMoment, EndsTheSleepThenNotBeforeAndNotAfter)
{
    const auto& c = GetParam();
    Wakeup wakeup;
    const double start = nowMs();
    const auto ticket = wakeup.arm (c.listen);
    for (double in : c.dueInMs)
        wakeup.wakeAt (start + in);
    wakeup.sleep (ticket, start + c.deadlineInMs);
    const double slept = nowMs() - start;

    EXPECT_GE (slept, c.wakesAtMs - 0.001);
    // Generous: a busy machine may wake anyone late; only a missed moment is this late.
    EXPECT_LT (slept, c.wakesAtMs + 400.0);
}

INSTANTIATE_TEST_SUITE_P (
    Wakeup, WakeAtADueMoment,
    ::testing::Values (
        DueCase { "due soon", Wakeup::Listen::everything, { 40.0 }, 5000.0, 40.0 },
        DueCase { "due already", Wakeup::Listen::everything, { -5.0 }, 5000.0, 0.0 },
        DueCase { "a later one does not move it later", Wakeup::Listen::everything, { 30.0, 3000.0 }, 5000.0, 30.0 },
        DueCase { "a sooner one moves it sooner", Wakeup::Listen::everything, { 3000.0, 30.0 }, 5000.0, 30.0 },
        DueCase { "the sleeper's own deadline comes first", Wakeup::Listen::everything, { 3000.0 }, 40.0, 40.0 },
        DueCase { "asleep until the byte in front: what goes behind it does not wake",
                  Wakeup::Listen::urgentOnly,
                  { 10.0 },
                  60.0,
                  60.0 }),
    [] (const auto& instance) { return "Case" + std::to_string (instance.index); });

TEST (Wakeup, AMomentSetForASleepThatEndedDoesNotCutTheNextShort)
{
    // The sleep ended at its own deadline before the moment set for it; the next sleep
    // has nothing due and must last its whole length.
    Wakeup wakeup;
    double start = nowMs();
    auto ticket = wakeup.arm (Wakeup::Listen::everything);
    wakeup.wakeAt (start + 60.0);
    wakeup.sleep (ticket, start + 10.0);

    start = nowMs();
    ticket = wakeup.arm (Wakeup::Listen::everything);
    wakeup.sleep (ticket, start + 150.0);
    EXPECT_GE (nowMs() - start, 150.0 - 0.001);
}
