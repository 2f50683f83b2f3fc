// Watching the device, end to end: the emulated KIV runs on its own clock, is switched
// off or unplugged while the host plays, and the plug-in's cable check, port watch and
// full send are held against what really happened.

#include "support/LiveRig.h"
#include "support/EngineProbe.h"

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
using Processor = KIVRemoteProcessor;

class CableEndToEnd : public LiveRig
{
protected:
    void expectAnnounced (double at)
    {
        EXPECT_EQ (processor->engine().banner (juce::Time::getMillisecondCounterHiRes()), "THE KIV IS ANSWERING AGAIN");
        EXPECT_EQ (EngineProbe::bannerUntil (processor->engine()), at + 4000.0);
        EXPECT_EQ (processor->engine().fullSendDueMs(), at + 500.0) << "Auto-send is on";
    }

    juce::String openOutputName() const { return processor->link().status().outputName; }

    juce::String openInputName() const { return processor->link().status().inputName; }
};
} // namespace

TEST_F (CableEndToEnd, OwnClockIsReportedWhileTheHostPlaysAndItsEndAnnounced)
{
    for (int r = 1; r <= 3; ++r)
        kiv.setPulsesPerStep (r, 2);
    ASSERT_NO_FATAL_FAILURE (connect());
    host->play (120.0);
    auto& p = *processor;

    ASSERT_TRUE (pumpUntil ([&] { return (int) p.tracker().heard.verdict() == 1; }, 15000));
    EXPECT_FALSE (p.engine().cable().onOwnClock());

    ports.runOwnClock (100.0);
    ASSERT_TRUE (pumpUntil ([&] { return p.engine().cable().onOwnClock(); }, 15000));
    EXPECT_EQ ((int) p.tracker().heard.verdict(), 2);
    EXPECT_FALSE (p.engine().cable().isSilent());
    EXPECT_EQ (p.engine().banner (juce::Time::getMillisecondCounterHiRes()), "");

    // Back on our clock the device waits for a Start, which the host's next start sends.
    ports.followIncomingClock();
    ASSERT_NO_FATAL_FAILURE (restartHost (120.0));
    const double clearedAt = tickUntil ([&] { return ! p.engine().cable().onOwnClock(); }, 15000);
    ASSERT_GT (clearedAt, 0.0);
    EXPECT_EQ ((int) p.tracker().heard.verdict(), 1);
    expectAnnounced (clearedAt);
}

TEST_F (CableEndToEnd, SwitchedOffDeviceIsSilentAfterTheWorkedExampleLimit)
{
    // One row, one sounding step, quarter-note steps at 120 BPM: up to 8 s between two
    // answers, so silence is declared 1.5 x 8 s + 0.5 s after the last moment counted.
    auto& p = *processor;
    for (int s = 2; s <= 16; ++s)
        kiv::setPlain (p.parameters().rows[0].steps[s - 1], 0);
    kiv::setPlain (p.parameters().rows[1].on, 0);
    kiv::setPlain (p.parameters().rows[2].on, 0);
    kiv.setPulsesPerStep (1, 24);
    ASSERT_NO_FATAL_FAILURE (connect());

    host->play (120.0);
    ASSERT_TRUE (pumpUntil ([&] { return p.engine().cable().hasHeard() && p.engine().cable().isArmed(); },
                            5000)); // step 1 answered the Start
    kiv.setPowered (false);

    // From here the test thread is the audio thread too, and time runs as fast as the
    // code does: blocks and ticks with explicit times, continuing the host's transport.
    host->halt();
    EXPECT_NEAR (p.engine().expectedGapMs(), 8000.0, 0.5);
    const double since =
        std::max (p.engine().cable().armedAtMs() + kiv::CableCheck::armGraceMs, p.engine().cable().lastHeardMs());

    const double blockMs = 512.0 / 48000.0 * 1000.0;
    double ppq = p.hostClock().lastEndPpq();
    double silentAt = 0.0;
    for (double t = now(); t < since + 20000.0 && silentAt == 0.0; t += blockMs)
    {
        juce::AudioPlayHead::PositionInfo position;
        position.setPpqPosition (ppq);
        position.setBpm (120.0);
        position.setIsPlaying (true);
        p.hostClock().scheduleClock (position, 512, t);
        ppq += 512.0 / 48000.0 * 2.0;

        p.engine().tick (t);
        if (p.engine().cable().isSilent())
            silentAt = t;
    }

    ASSERT_GT (silentAt, 0.0);
    EXPECT_GT (silentAt - since, 12500.0);
    EXPECT_LE (silentAt - since, 12500.0 + blockMs);
}

TEST_F (CableEndToEnd, SwitchedOffAndOnAgainIsAnnouncedAndSentEverything)
{
    for (int r = 1; r <= 3; ++r)
        kiv.setPulsesPerStep (r, 3);
    ASSERT_NO_FATAL_FAILURE (connect());
    host->play (120.0);
    auto& p = *processor;
    ASSERT_TRUE (pumpUntil ([&] { return p.engine().cable().hasHeard() && p.tracker().heard.period (0) == 3; }, 5000));

    kiv.setPowered (false);
    const double offAt = now();
    // Sent while the device is off: lost, until the full send that follows its return.
    kiv::setPlain (p.parameters().rows[0].steps[2], 0);

    // Steps every 62.5 ms: the three-second floor is the limit.
    const double silentAt = tickUntil ([&] { return p.engine().cable().isSilent(); }, 10000);
    ASSERT_GT (silentAt, 0.0);
    EXPECT_GT (silentAt - offAt, 2900.0);
    EXPECT_LT (silentAt - offAt, 5000.0);
    EXPECT_TRUE (kiv.row (1).steps[2]);

    // Switched on, it waits for a Start: the user starts the host again.
    kiv.setPowered (true);
    ASSERT_NO_FATAL_FAILURE (restartHost (120.0));
    const double answeredAt = tickUntil ([&] { return ! p.engine().cable().isSilent(); }, 5000);
    ASSERT_GT (answeredAt, 0.0);
    expectAnnounced (answeredAt);

    const double sentAt = tickUntil ([&] { return p.engine().fullSendDueMs() == 0.0; }, 5000);
    EXPECT_GE (sentAt, answeredAt + 500.0);
    EXPECT_TRUE (waitUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
    EXPECT_FALSE (kiv.row (1).steps[2]);
}

TEST_F (CableEndToEnd, UnpluggedDeviceIsClosedAndReopenedUnderItsNames)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    auto& p = *processor;
    auto& link = p.link();

    const double t0 = now();
    ports.unplug();
    kiv::setPlain (p.parameters().rows[1].first, 6); // goes out into a cable that leads nowhere

    // Ticks with explicit times from here: the port watch runs on the tick's clock.
    double closedAt = 0.0;
    for (double t = t0; t <= t0 + 3000.0 && closedAt == 0.0; t += 10.0)
    {
        p.engine().tick (t);
        if (! link.outputOpen() && ! link.inputOpen() && p.engine().portWatch().outMissing()
            && p.engine().portWatch().inMissing())
            closedAt = t;
    }
    ASSERT_GT (closedAt, 0.0);
    EXPECT_LE (closedAt - t0, 2000.0);
    EXPECT_TRUE (openOutputName().isEmpty());
    EXPECT_TRUE (openInputName().isEmpty());
    ASSERT_TRUE (waitUntil ([&] { return link.pendingCount() == 0; }));
    EXPECT_EQ (kiv.row (2).first, 1);

    const double t1 = closedAt + 500.0;
    ports.plug();
    double reopenedAt = 0.0, sentAt = 0.0;
    for (double t = t1; t <= t1 + 4000.0 && sentAt == 0.0; t += 10.0)
    {
        p.engine().tick (t);
        if (reopenedAt == 0.0 && link.outputOpen() && link.inputOpen())
            reopenedAt = t;
        if (reopenedAt > 0.0 && p.engine().fullSendDueMs() == 0.0 && link.pendingCount() > 40)
            sentAt = t;
    }
    ASSERT_GT (reopenedAt, 0.0);
    EXPECT_LE (reopenedAt - t1, 2000.0);
    EXPECT_EQ (openOutputName(), ports.toDeviceName);
    EXPECT_EQ (openInputName(), ports.fromDeviceName);
    EXPECT_FALSE (p.engine().portWatch().outMissing());
    EXPECT_FALSE (p.engine().portWatch().inMissing());

    ASSERT_GT (sentAt, 0.0) << "Auto-send: a full send follows the reopening";
    EXPECT_GE (sentAt - reopenedAt, 500.0);
    EXPECT_LE (sentAt - reopenedAt, 520.0);
    EXPECT_TRUE (waitUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
    EXPECT_EQ (kiv.row (2).first, 6);
}

// Pulled and plugged straight back between two port scans, as a bumped USB cable: on
// Linux the interface returns under the same identifiers, so the device lists never
// change and only the ports' lost connections show that nothing reaches the KIV.
TEST_F (CableEndToEnd, AQuickReplugUnderTheSameIdentifiersGetsClockAndAFullSendAgain)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    auto& p = *processor;
    host->play (120.0);
    ASSERT_TRUE (pumpUntil ([&] { return kiv.pulsesSinceStart() > 24; }, 5000));

    const auto listed = midi->outputs();
    ports.replugQuickly();
    const double back = now();
    ASSERT_EQ (midi->outputs().size(), listed.size());
    EXPECT_EQ (midi->outputs()[0].identifier, listed[0].identifier);
    kiv::setPlain (p.parameters().rows[1].first, 6); // sent into the dead port, or after

    const auto pulsesBefore = kiv.pulsesSinceStart();
    const double clockedAt = tickUntil ([&] { return ports.portsOpen() && kiv.pulsesSinceStart() > pulsesBefore + 2; }, 4000);
    ASSERT_GT (clockedAt, 0.0) << "no clock reached the replugged KIV";
    EXPECT_LE (clockedAt - back, 2000.0 + 100.0);

    const double sentAt = tickUntil ([&] { return p.engine().fullSendDueMs() == 0.0 && p.link().pendingCount() == 0; }, 4000);
    ASSERT_GT (sentAt, 0.0);
    EXPECT_LE (sentAt - clockedAt, 2000.0);
    EXPECT_TRUE (waitUntil ([this] { return deviceMismatch().empty(); }, 5000)) << deviceMismatch();
    EXPECT_EQ (kiv.row (2).first, 6);
}
