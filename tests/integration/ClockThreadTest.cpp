#include "support/LinkFixture.h"

#include <algorithm>
#include <pthread.h>
#include <thread>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
class ClockThreadTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        runBefore = tracker.ring.run();
        for (int i = 0; i < 3; ++i)
            generationBefore[i] = tracker.displayGeneration (i);
    }

    bool waitForRing (int64_t count)
    {
        return waitUntil ([&] { return tracker.ring.count() >= count; });
    }

    void expectGenerationsMovedBy (int n)
    {
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (tracker.displayGeneration (i) - generationBefore[i], n) << "row " << i + 1;
    }

    /** Booked record `index` (counted from 0), which must not have been written over. */
    ClockStamp stamp (int64_t index) const
    {
        ClockStamp s;
        EXPECT_TRUE (tracker.ring.stampAt (index, s)) << "record " << index << " is gone";
        return s;
    }

    int32_t runBefore = 0;
    int generationBefore[3] {};
};
} // namespace

TEST_F (ClockThreadTest, NoByteLeavesBeforeItsDueTime)
{
    // A mix of near, far (a hundred milliseconds, many sleep slices) and past due times.
    const double base = now();
    std::vector<double> due;
    for (int i = 0; i < 20; ++i)
        due.push_back (base + 2.0 + i * 1.7);
    due.push_back (base + 100.0);
    due.push_back (base + 101.3);

    for (double d : due)
        ASSERT_TRUE (pushClock (0xF8, d));

    ASSERT_TRUE (waitForWritten (due.size()));
    ASSERT_TRUE (waitForClockDrained());
    const auto arrivals = midi->written();
    ASSERT_EQ (arrivals.size(), due.size());
    for (size_t i = 0; i < due.size(); ++i)
    {
        EXPECT_EQ (arrivals[i].bytes, Bytes { 0xF8 });
        EXPECT_GE (arrivals[i].timeMs, due[i]) << "byte " << i << " early";
        EXPECT_GE (stamp (i).timeMs, due[i]) << "booking " << i << " early";
        EXPECT_LE (stamp (i).timeMs, arrivals[i].timeMs);
    }
    // Generous: this only catches a thread that oversleeps by whole slices.
    EXPECT_LT (arrivals.back().timeMs - due.back(), 100.0);
}

TEST_F (ClockThreadTest, EachByteIsBookedBeforeTheDeviceHearsIt)
{
    // The device hears a byte on the clock thread, inside the send: what it answers
    // must be able to find that byte in the ring, however long the thread stalls after.
    std::vector<int64_t> bookedWhenHeard;
    const int listener = midi->addOutputListener (
        outName, [&] (const unsigned char*, int, double) { bookedWhenHeard.push_back (tracker.ring.count()); });
    const double base = now();
    ASSERT_TRUE (pushClock (0xFA, base + 1.0));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE (pushClock (0xF8, base + 1.0 + i * 2.0));
    ASSERT_TRUE (waitForWritten (5));
    ASSERT_TRUE (waitForClockDrained());
    midi->removeOutputListener (listener);

    EXPECT_EQ (bookedWhenHeard, (std::vector<int64_t> { 1, 2, 3, 4, 5 }));
}

TEST_F (ClockThreadTest, ALateRecordGoesOutAtOnce)
{
    const double pushedAt = now();
    ASSERT_TRUE (pushClock (0xF8, pushedAt - 1000.0));
    ASSERT_TRUE (waitForWritten (1));

    EXPECT_LT (midi->written().front().timeMs - pushedAt, 100.0);
}

TEST_F (ClockThreadTest, RecordsNotToSendAreBookedButNotSent)
{
    const double t = now();
    pushClock (0xFA, t, false);
    pushClock (0xF8, t, false);
    pushClock (0xF8, t + 1.0, false);
    pushClock (0x42, t + 1.0, false); // any other byte: neither sent nor booked
    ASSERT_TRUE (waitForClockDrained());

    EXPECT_EQ (tracker.ring.count(), 3);
    EXPECT_EQ (stamp (2).tick, 1);
    EXPECT_TRUE (tracker.ring.running());
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_TRUE (midi->written().empty());
}

TEST_F (ClockThreadTest, StartTicksAndStopAreBookedInTheRing)
{
    const double t = now() + 3.0;
    const double due[] { t, t + 1.0, t + 2.0, t + 3.0 };
    pushClock (0xFA, due[0]);
    for (int i = 1; i < 4; ++i)
        pushClock (0xF8, due[i]);
    ASSERT_TRUE (waitForClockDrained());

    const int32_t run = runBefore + 1;
    ASSERT_EQ (tracker.ring.count(), 4);
    EXPECT_EQ (tracker.ring.run(), run);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (stamp (i).tick, i - 1);
        EXPECT_EQ (stamp (i).runId, run);
        EXPECT_GE (stamp (i).timeMs, due[i]);
    }
    EXPECT_TRUE (tracker.ring.running());
    expectGenerationsMovedBy (1);

    pushClock (0xFC, now());
    ASSERT_TRUE (waitForClockDrained());
    EXPECT_FALSE (tracker.ring.running());
    EXPECT_EQ (tracker.ring.count(), 4);
    expectGenerationsMovedBy (2);

    // Ticks after a Stop without a new Start go on counting in the same run.
    pushClock (0xF8, now());
    ASSERT_TRUE (waitForClockDrained());
    EXPECT_EQ (stamp (4).tick, 3);
    EXPECT_EQ (stamp (4).runId, run);

    const std::vector<Bytes> expected { { 0xFA }, { 0xF8 }, { 0xF8 }, { 0xF8 }, { 0xFC }, { 0xF8 } };
    EXPECT_TRUE (waitForWritten (expected.size()));
    EXPECT_EQ (wire(), expected);
}

TEST_F (ClockThreadTest, TheRingWrapsAfter4096Records)
{
    constexpr int64_t ticks = kiv::ClockRing::size + 4; // with the Start: 4101 records
    pushClock (0xFA, 0.0, false);
    int64_t pushed = 0;
    while (pushed < ticks)
    {
        if (pushClock (0xF8, 0.0, false))
            ++pushed;
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    ASSERT_TRUE (waitForRing (ticks + 1));
    ASSERT_TRUE (waitForClockDrained());

    EXPECT_EQ (tracker.ring.count(), ticks + 1);
    // Record n lies in slot n mod 4096; record n > 0 is tick n - 1. The newest records
    // are the ones in slots 0 to 4 again; record 5's slot is the next to be written, so
    // it and every record before it read as gone.
    EXPECT_EQ (stamp (4096).tick, 4095);
    EXPECT_EQ (stamp (4100).tick, 4099);
    EXPECT_EQ (stamp (4095).tick, 4094);
    EXPECT_EQ (stamp (6).tick, 5);
    ClockStamp gone;
    EXPECT_FALSE (tracker.ring.stampAt (5, gone));
    EXPECT_FALSE (tracker.ring.stampAt (0, gone));
}

TEST_F (ClockThreadTest, ConfigurationMessagesKeepTheirPaceBetweenClockBytes)
{
    // The clock thread writes both: ticks every 2 ms for half a second and a flood of
    // configuration messages. Neither may bend the other's rule: no tick early, no two
    // messages closer than 10 ms on the wire.
    const Bytes controller { 0xB0, 0x10, 0x40 };
    link->queue (std::vector<Bytes> (30, controller));
    const double base = now() + 2.0;
    for (int i = 0; i < 250; ++i)
        ASSERT_TRUE (pushClock (0xF8, base + i * 2.0));

    ASSERT_TRUE (waitForWritten (280, 10000));
    ASSERT_TRUE (waitForClockDrained());
    ASSERT_TRUE (waitUntil ([&] { return link->pendingCount() == 0; }));

    std::vector<double> messageTimes;
    int tick = 0;
    for (const auto& a : midi->written())
    {
        if (a.bytes == controller)
        {
            messageTimes.push_back (a.timeMs);
        }
        else if (a.bytes == Bytes { 0xF8 })
        {
            EXPECT_GE (a.timeMs, base + tick * 2.0) << "tick " << tick << " early";
            ++tick;
        }
    }
    EXPECT_EQ (tick, 250);
    ASSERT_EQ (messageTimes.size(), 30u);
    for (size_t i = 1; i < messageTimes.size(); ++i)
        EXPECT_GE (messageTimes[i] - messageTimes[i - 1], 10.0) << "message " << i;
}

namespace
{
/** Whether this process may start a SCHED_RR thread at the clock thread's starting
    priority (the lowest), asked the way JUCE asks: by creating one. */
bool systemGrantsRealtime()
{
    pthread_attr_t attr;
    pthread_attr_init (&attr);
    sched_param param {};
    param.sched_priority = std::max (1, sched_get_priority_min (SCHED_RR));
    pthread_attr_setinheritsched (&attr, PTHREAD_EXPLICIT_SCHED);
    pthread_attr_setschedpolicy (&attr, SCHED_RR);
    pthread_attr_setschedparam (&attr, &param);
    pthread_t thread {};
    const bool granted = pthread_create (
                             &thread, &attr, [] (void*) -> void* { return nullptr; }, nullptr)
        == 0;
    if (granted)
        pthread_join (thread, nullptr);
    pthread_attr_destroy (&attr);
    return granted;
}
} // namespace

struct SchedulingCase
{
    const char* what;
    bool refuse; // the real-time request fails, as without the user's rights
};

void PrintTo (const SchedulingCase& c, std::ostream* os) { *os << c.what; }

class ClockScheduling : public ::testing::TestWithParam<SchedulingCase>
{};

TEST_P (ClockScheduling, TheLinkKnowsWhatItGotAndTheClockRunsEitherWay)
{
    ScopedVirtualMidi midi;
    midi->plugOutput ("KIV out");
    kiv::Tracker tracker;

    bool asked = false;
    const auto start = [&] (juce::Thread& t) {
        asked = true;
        return GetParam().refuse ? false : MidiLink::startRealtime (t);
    };
    MidiLink link (tracker, start);
    link.openOutput ("KIV out");
    ASSERT_TRUE (waitUntil ([&] { return link.clockThreadSettled(); }));

    const auto expected =
        ! GetParam().refuse && systemGrantsRealtime() ? ClockPriority::realtime : ClockPriority::normal;
    EXPECT_TRUE (asked);
    EXPECT_EQ (link.clockPriority(), expected);
    EXPECT_EQ (link.status().clock, expected);

    const double due = juce::Time::getMillisecondCounterHiRes() + 2.0;
    link.clockFifo().push ({ 0xFA, due, true });
    link.clockFifo().push ({ 0xF8, due + 1.0, true });
    ASSERT_TRUE (waitUntil ([&] { return midi->written().size() >= 2; }));
    EXPECT_GE (midi->written()[1].timeMs, due + 1.0);
}

INSTANTIATE_TEST_SUITE_P (Link, ClockScheduling,
                          ::testing::Values (SchedulingCase { "real time asked for", false },
                                             SchedulingCase { "real time refused", true }),
                          [] (const auto& instance) {
    return instance.param.refuse ? std::string ("Refused") : std::string ("Asked");
});
