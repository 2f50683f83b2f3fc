// A fault while the song plays, end to end: the port to the KIV set to none and back,
// its interface unplugged and plugged in, the KIV switched off and on, or run on its own
// clock and set back. The DAW's transport is never touched: the KIV must play again by
// itself, started on a bar line of the song, with the footer saying so meanwhile.

#include "support/LiveRig.h"
#include "ui/FooterText.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace kiv;
using namespace kiv::test;

namespace
{
/** Clock ticks in a bar of the host's 4/4 (it reports no meter). */
constexpr int64_t ticksPerBar = 96;

class RejoinEndToEnd : public LiveRig
{
protected:
    /** Where the newest run began, in ticks from the Start of the run before it (the
        song's own Start on beat 0, or an earlier restart on a bar line), from the
        moments the clock thread sent the two Starts: the pulses between may have been
        held back, so they are not there to count. -1 while the ring does not hold them. */
    int64_t ticksFromThePreviousStart (double bpm) const
    {
        const auto& ring = processor->tracker().ring;
        const int64_t count = ring.count();
        double starts[2] {};
        int found = 0;
        for (int64_t i = count - 1; i >= 0 && i > count - ClockRing::maxWalk && found < 2; --i)
        {
            ClockStamp stamp;
            if (! ring.stampAt (i, stamp))
                return -1;
            if (stamp.tick == -1)
                starts[found++] = stamp.timeMs;
        }
        if (found < 2)
            return -1;
        const double tickMs = 60000.0 / (bpm * 24.0);
        return (int64_t) std::llround ((starts[0] - starts[1]) / tickMs);
    }

    /** How many pulses of the newest run the clock thread has booked. */
    int64_t ticksOfNewestRun() const
    {
        ClockStamp newest;
        return processor->tracker().ring.newestStamp (newest) ? newest.tick + 1 : 0;
    }

    /** The footer's line as the front panel shows it: an alarm, else the passing notice. */
    juce::String footer() const
    {
        const auto alert = ui::alertLine (processor->controller().footerFacts());
        return alert.isNotEmpty() ? alert : processor->controller().banner (now());
    }
};


/** One studio fault: how it is made, and how it is mended. */
enum class Fault
{
    SendPortNoneAndBack,
    Unplugged,
    SwitchedOff,
    OwnClock
};

class RejoinAfter : public RejoinEndToEnd, public ::testing::WithParamInterface<Fault>
{
protected:
    void make()
    {
        auto& engine = processor->engine();
        switch (GetParam())
        {
            case Fault::SendPortNoneAndBack:
                processor->controller().chooseOutput ({});
                pumpFor (1500);
                break;
            case Fault::Unplugged:
                ports.unplug();
                ASSERT_TRUE (pumpUntil ([&] { return engine.portWatch().outMissing(); }, 5000));
                break;
            case Fault::SwitchedOff:
                kiv.setPowered (false);
                ASSERT_TRUE (pumpUntil ([&] { return engine.cable().isSilent(); }, 10000));
                break;
            case Fault::OwnClock:
                ports.runOwnClock (100.0);
                ASSERT_TRUE (pumpUntil ([&] { return engine.cable().onOwnClock(); }, 15000));
                break;
        }
    }

    void mend()
    {
        switch (GetParam())
        {
            case Fault::SendPortNoneAndBack: processor->controller().chooseOutput (ports.toDeviceName); break;
            case Fault::Unplugged: ports.plug(); break;
            case Fault::SwitchedOff: kiv.setPowered (true); break;
            case Fault::OwnClock: ports.followIncomingClock(); break;
        }
    }

    /** The plug-in knows when the KIV can be reached again: the port to it opens. A KIV
        back from silence says nothing until it plays, and the footer's alarm stands. */
    bool noticeBeforeTheBar() const
    {
        return GetParam() == Fault::SendPortNoneAndBack || GetParam() == Fault::Unplugged;
    }
};
} // namespace

TEST_P (RejoinAfter, TheKivStartsAgainOnABarLineByItself)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    const double bpm = 240.0; // a bar a second
    host->play (bpm);
    auto& engine = processor->engine();
    ASSERT_TRUE (pumpUntil ([&] { return engine.cable().hasHeard() && kiv.running(); }, 5000));

    const int runBefore = processor->tracker().ring.run();
    ASSERT_NO_FATAL_FAILURE (make());
    const double mendedAt = now();
    mend();

    // Until the bar line, the footer says what is going to happen.
    bool noticeShown = false;
    const double startedAt = tickUntil (
        [&] {
            noticeShown = noticeShown || footer() == "THE KIV STARTS AGAIN AT THE NEXT BAR";
            return processor->tracker().ring.run() != runBefore && kiv.running() && kiv.pulsesSinceStart() > 0;
        },
        15000);
    ASSERT_GT (startedAt, 0.0) << "the KIV never started again";
    EXPECT_EQ (noticeShown, noticeBeforeTheBar());
    // For docs/measurements.md: from the mend to the KIV playing again, at a bar a second.
    std::printf ("[ figures  ] mended to playing again: %.0f ms\n", startedAt - mendedAt);

    // In step with the song: its new first step falls on a bar line.
    const int64_t at = ticksFromThePreviousStart (bpm);
    ASSERT_GE (at, 0);
    EXPECT_EQ (at % ticksPerBar, 0) << "started " << at << " ticks after the run before";
    const int64_t heard = kiv.pulsesSinceStart(), sent = ticksOfNewestRun();
    EXPECT_LE (heard, sent);
    EXPECT_GE (heard, sent - 2) << "the KIV follows the restarted clock";

    // The plug-in finds it playing on its clock again, with no alarm left, and starts it
    // no more.
    EXPECT_TRUE (pumpUntil (
        [&] {
            return ! engine.cable().isSilent() && ! engine.cable().onOwnClock()
                && processor->tracker().heard.verdict() == FollowVerdict::Follows;
        },
        15000));
    EXPECT_FALSE (engine.restartWaiting());
    const int runAfter = processor->tracker().ring.run();
    pumpFor (1500);
    EXPECT_EQ (processor->tracker().ring.run(), runAfter);
}

std::string faultName (const ::testing::TestParamInfo<Fault>& info)
{
    static const char* const names[] = { "SendPortNoneAndBack", "Unplugged", "SwitchedOff", "OwnClock" };
    return names[(int) info.param];
}

INSTANTIATE_TEST_SUITE_P (Faults, RejoinAfter,
                          ::testing::Values (Fault::SendPortNoneAndBack, Fault::Unplugged, Fault::SwitchedOff,
                                             Fault::OwnClock),
                          faultName);
