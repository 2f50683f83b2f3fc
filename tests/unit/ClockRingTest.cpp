#include "device/ClockRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace
{
class ClockRingTest : public ::testing::Test
{
protected:
    std::unique_ptr<kiv::ClockRing> owner = std::make_unique<kiv::ClockRing>();
    kiv::ClockRing& t = *owner;
};

TEST_F (ClockRingTest, StartsEmpty)
{
    EXPECT_EQ (t.count(), 0);
    EXPECT_EQ (t.run(), 0);
    EXPECT_FALSE (t.running());
    kiv::ClockStamp stamp;
    EXPECT_FALSE (t.newestStamp (stamp));
}

TEST_F (ClockRingTest, StartTicksAndStopAsTheClockThreadBooksThem)
{
    t.bookTick (5.0); // before any Start: run 0
    t.bookStart (10.0);
    t.bookTick (11.0);
    t.bookTick (12.0);
    t.bookStop();
    t.bookTick (13.0); // after a Stop, without a new Start: the same run counts on

    const kiv::ClockStamp expected[] { { 5.0, 0, 0 }, { 10.0, -1, 1 }, { 11.0, 0, 1 }, { 12.0, 1, 1 }, { 13.0, 2, 1 } };
    ASSERT_EQ (t.count(), 5);
    for (int64_t i = 0; i < 5; ++i)
    {
        kiv::ClockStamp s;
        ASSERT_TRUE (t.stampAt (i, s));
        EXPECT_EQ (s.timeMs, expected[i].timeMs) << i;
        EXPECT_EQ (s.tick, expected[i].tick) << i;
        EXPECT_EQ (s.runId, expected[i].runId) << i;
    }
    EXPECT_EQ (t.run(), 1);
    EXPECT_FALSE (t.running());
    EXPECT_EQ (t.changes(), 2);
}

TEST_F (ClockRingTest, NewestStampWrapsRoundTheRing)
{
    for (int64_t i = 0; i <= kiv::ClockRing::size; ++i)
        t.book ({ double (i), i, 3 });

    kiv::ClockStamp stamp;
    ASSERT_TRUE (t.newestStamp (stamp));
    EXPECT_EQ (stamp.tick, kiv::ClockRing::size);
    EXPECT_EQ (stamp.runId, 3);
}

TEST_F (ClockRingTest, AStampIsReadOnlyWhileTheClockHasNotComeRoundToItsSlot)
{
    constexpr int64_t size = kiv::ClockRing::size;
    for (int64_t i = 0; i < size + 10; ++i)
        t.book ({ double (i), i, 3 });

    kiv::ClockStamp stamp;
    // The oldest stamp still whole: its slot is rewritten for the next one booked.
    ASSERT_TRUE (t.stampAt (11, stamp));
    EXPECT_EQ (stamp.tick, 11);
    EXPECT_EQ (stamp.timeMs, 11.0);
    ASSERT_TRUE (t.stampAt (size + 9, stamp));
    EXPECT_EQ (stamp.tick, size + 9);

    // The next one to be booked goes into stamp 10's slot: it may be half written.
    EXPECT_FALSE (t.stampAt (10, stamp));
    // Already rewritten: the slot holds stamp size + 5 now, which must not pass for 5.
    EXPECT_FALSE (t.stampAt (5, stamp));
    EXPECT_FALSE (t.stampAt (-1, stamp));
}

// A reader is preempted while the clock thread laps the ring: whatever it is told is a
// stamp must be that stamp, never part of a newer one written over it.
TEST_F (ClockRingTest, AReaderTheClockLapsNeverTakesAMixedStamp)
{
    constexpr int64_t size = kiv::ClockRing::size;
    constexpr int64_t edge = 64;
    std::atomic<bool> stop { false };
    std::atomic<int64_t> readerSaw { 0 };

    // Books up to `edge` stamps past the count the reader last saw, so that each round
    // of reading below has the reader's oldest stamps written over while it copies
    // them, and never its newest. Unhindered, a clock thread would lap the reader many
    // times in one round and no stamp at all could be read.
    std::thread clock ([&] {
        int64_t i = 0;
        while (! stop.load())
        {
            if (i >= readerSaw.load() + edge)
            {
                std::this_thread::yield();
                continue;
            }
            t.book ({ double (i), i, (int32_t) (i / size) });
            ++i;
        }
    });

    int64_t read = 0, refused = 0, wrong = 0;
    const auto readAt = [&] (int64_t i) {
        kiv::ClockStamp stamp;
        if (! t.stampAt (i, stamp))
        {
            ++refused;
            return;
        }
        ++read;
        if (stamp.tick != i || stamp.timeMs != double (i) || stamp.runId != (int32_t) (i / size))
            ++wrong;
    };

    for (int round = 0; round < 2000 || t.count() < 20 * size; ++round)
    {
        // On a single core the clock thread books only while this one waits.
        std::this_thread::yield();

        const auto count = t.count();
        readerSaw = count;
        // The oldest stamps, the ones being written over right now: read again and
        // again while that goes on, and once more after it is done.
        for (int pass = 0; pass < 1000; ++pass)
        {
            const bool allWrittenOver = t.count() >= count + edge;
            for (int64_t i = std::max<int64_t> (0, count - size); i < count - size + edge; ++i)
                readAt (i);
            if (allWrittenOver)
                break;
        }
        // The newest ones, most of a lap away from it: these are always read.
        for (int64_t i = std::max<int64_t> (0, count - edge); i < count; ++i)
            readAt (i);
    }
    stop = true;
    clock.join();

    EXPECT_EQ (wrong, 0) << "of " << read << " stamps read (" << refused << " refused)";
    EXPECT_GT (read, 0);
}

} // namespace
