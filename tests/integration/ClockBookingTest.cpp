// A device answers a clock pulse as soon as it has it. Whatever the clock thread does
// after the send, the pulse must already be in the ring by then, or the answer is placed
// on the tick before and the step length learned from it collapses.

#include "support/LinkFixture.h"

#include <mutex>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
class ClockBookingTest : public LinkFixture
{};
} // namespace

TEST_F (ClockBookingTest, EachByteIsInTheRingWhenItReachesTheDevice)
{
    // What the ring shows at the moment each byte arrives (the listener runs inside the
    // clock thread's send): the run and the newest tick.
    struct Seen
    {
        unsigned char status;
        int32_t run;
        int64_t newestTick;
        bool running;
    };
    std::mutex lock;
    std::vector<Seen> seen;
    const int listener = midi->addOutputListener (outName, [&] (const unsigned char* data, int, double) {
        kiv::ClockStamp newest;
        const bool any = tracker.ring.newestStamp (newest);
        std::lock_guard<std::mutex> l (lock);
        seen.push_back ({ data[0], tracker.ring.run(), any ? newest.tick : -2, tracker.ring.running() });
    });

    const int32_t runBefore = tracker.ring.run();
    const double base = now() + 5.0;
    pushClock (0xFA, base);
    for (int i = 0; i < 3; ++i)
        pushClock (0xF8, base + 1.0 + i);
    pushClock (0xFC, base + 5.0);
    // Waits on what it reads: the port records a byte before it calls its listeners, so
    // a count of bytes written can run ahead of what the listener has seen.
    ASSERT_TRUE (waitUntil ([&] {
        std::lock_guard<std::mutex> l (lock);
        return seen.size() >= 5;
    }));
    midi->removeOutputListener (listener);

    std::lock_guard<std::mutex> l (lock);
    ASSERT_EQ (seen.size(), 5u);
    EXPECT_EQ (seen[0].status, 0xFA);
    EXPECT_EQ (seen[0].run, runBefore + 1) << "the new run is published before its Start leaves";
    EXPECT_EQ (seen[0].newestTick, -1);
    EXPECT_TRUE (seen[0].running);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (seen[(size_t) i + 1].status, 0xF8);
        EXPECT_EQ (seen[(size_t) i + 1].newestTick, i) << "tick " << i;
    }
    EXPECT_EQ (seen[4].status, 0xFC);
    EXPECT_FALSE (seen[4].running);
}
