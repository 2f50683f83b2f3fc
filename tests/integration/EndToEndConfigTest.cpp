// The configuration road, end to end: parameter changes and full sends travel through
// the sync engine, the paced sender and the virtual cable into the emulated KIV, and
// the device's own settings are compared with the parameters.

#include "support/LinkPeek.h"
#include "support/LiveRig.h"

#include <random>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
using Processor = KIVRemoteProcessor;

class ConfigEndToEnd : public LiveRig
{
protected:
    /** Ticks at explicit times t0, t0 + 10, ... up to t0 + spanMs and returns the times of
        the ticks after which the send queue had grown by a full send's worth. */
    std::vector<double> fullSendTicks (double t0, double spanMs, const std::function<void (double)>& before = {})
    {
        std::vector<double> at;
        for (double t = t0; t <= t0 + spanMs; t += 10.0)
        {
            if (before)
                before (t);
            // Counted exactly: the queue's count read either side of the tick may see a
            // message the sender is handing to the clock thread twice.
            const int queuedBefore = LinkProbe::queuedEver (processor->link());
            processor->engine().tick (t);
            const int grown = LinkProbe::queuedEver (processor->link()) - queuedBefore;
            if (grown >= 40)
                at.push_back (t);
            else
                EXPECT_EQ (grown, 0) << "a single send at " << t - t0 << " ms";
        }
        return at;
    }

    /** Gives the device settings nobody asked for, as if someone turned its knobs. */
    void scrambleDevice (uint32_t seed)
    {
        std::mt19937 random (seed);
        for (int r = 1; r <= 3; ++r)
        {
            auto s = kiv.row (r);
            s.on = ! s.on;
            for (auto& step : s.steps)
                step = random() % 2 == 0;
            s.first = 1 + (int) (random() % 16);
            s.last = 1 + (int) (random() % 16);
            s.direction = 1 + (int) (random() % 13);
            s.sound = 1 + (int) (random() % 48);
            s.channel = 1 + (int) (random() % 16);
            s.synthSound = (int) (random() % 128);
            kiv.setRow (r, s);
        }
    }

    /** Random values for every parameter a full send carries, never "keep". */
    static void randomiseRows (Processor& p, uint32_t seed)
    {
        std::mt19937 random (seed);
        for (auto& row : p.parameters().rows)
        {
            kiv::setPlain (row.on, (int) (random() % 2));
            for (auto* step : row.steps)
                kiv::setPlain (step, (int) (random() % 2));
            kiv::setPlain (row.first, 1 + (int) (random() % 16));
            kiv::setPlain (row.last, 1 + (int) (random() % 16));
            kiv::setPlain (row.mode, 1 + (int) (random() % 13));
            kiv::setPlain (row.event, 1 + (int) (random() % 48));
            kiv::setPlain (row.chan, 1 + (int) (random() % 16));
        }
    }
};
} // namespace

TEST_F (ConfigEndToEnd, EachChangeReachesTheDeviceAfterOneTick)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    auto& rows = processor->parameters().rows;

    struct Change
    {
        const char* what;
        juce::RangedAudioParameter* param;
        int value;
        std::function<bool (const EmulatedKiv&)> arrived;
    };
    const Change changes[] = {
        { "step off", rows[1].steps[4], 0, [] (auto& d) { return ! d.row (2).steps[4]; } },
        { "row off", rows[2].on, 0, [] (auto& d) { return ! d.row (3).on; } },
        { "first step", rows[0].first, 4, [] (auto& d) { return d.row (1).first == 4; } },
        { "last step", rows[1].last, 9, [] (auto& d) { return d.row (2).last == 9; } },
        { "direction by command", rows[0].mode, 3, [] (auto& d) { return d.row (1).direction == 3; } },
        { "direction by controller", rows[2].mode, 8, [] (auto& d) { return d.row (3).direction == 8; } },
        { "sound", rows[1].event, 30, [] (auto& d) { return d.row (2).sound == 30; } },
        { "MIDI channel", rows[0].chan, 7, [] (auto& d) { return d.row (1).channel == 7; } },
        { "synth sound", rows[2].prog, 42, [] (auto& d) { return d.row (3).synthSound == 41; } },
    };

    for (const auto& c : changes)
    {
        SCOPED_TRACE (c.what);
        const size_t sentBefore = configWritten().size();

        kiv::setPlain (c.param, c.value);
        const double tickAt = now();
        processor->engine().tick (tickAt);

        // No further tick: the one that saw the change must have sent it all.
        ASSERT_TRUE (waitUntil ([&] { return c.arrived (kiv); }, 2000));
        const double latency = midi->writtenTo (ports.toDeviceName).back().timeMs - tickAt;
        EXPECT_LT (latency, 500.0) << "a row select and a command need about 10 ms";
        EXPECT_LE (configWritten().size() - sentBefore, 2u);
        EXPECT_EQ (kiv.ignoredMessages(), 0);
    }

    EXPECT_EQ (deviceMismatch(), "");
}

TEST_F (ConfigEndToEnd, AChangeUndoneBeforeTheTickSendsNothing)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    const size_t sentBefore = configWritten().size();
    const auto deviceBefore = kiv.row (2);

    auto& row = processor->parameters().rows[1];
    kiv::setPlain (row.steps[7], 0);
    kiv::setPlain (row.first, 5);
    kiv::setPlain (row.steps[7], 1);
    kiv::setPlain (row.first, 1);
    tick();

    pumpFor (100);
    EXPECT_EQ (configWritten().size(), sentBefore);
    EXPECT_EQ (kiv.row (2), deviceBefore);
}

TEST_F (ConfigEndToEnd, SendButtonMakesTheDeviceEqualToTheParametersAgain)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    randomiseRows (*processor, 7);
    // Every change goes out as a single send first; the device follows them all.
    ASSERT_TRUE (
        pumpUntil ([this] { return deviceMismatch().empty() && processor->link().pendingCount() == 0; }, 15000))
        << deviceMismatch();

    scrambleDevice (11);
    ASSERT_NE (deviceMismatch(), "");
    std::array<int, 3> synthSounds {};
    for (int r = 1; r <= 3; ++r)
        synthSounds[(size_t) (r - 1)] = kiv.row (r).synthSound;

    processor->engine().sendAll();
    EXPECT_TRUE (waitUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();

    // The synth sound is not part of a full send.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ (kiv.row (r).synthSound, synthSounds[(size_t) (r - 1)]);
    EXPECT_EQ (kiv.ignoredMessages(), 0);
}

TEST_F (ConfigEndToEnd, OpeningTheOutputSendsEverythingOnceHalfASecondLater)
{
    for (const bool autoSend : { true, false })
    {
        SCOPED_TRACE (autoSend ? "Auto-send on" : "Auto-send off");
        host.reset();
        processor = std::make_unique<Processor>(); // schedules its own full send 1.5 s after birth
        host = std::make_unique<RealTimeHost> (*processor);
        if (! autoSend)
        {
            // As a host does right after creating the instance: it restores a project,
            // here one in which the user had switched Auto-send off.
            juce::MemoryBlock project;
            Processor other;
            kiv::setPlain (other.parameters().autoSend, 0);
            other.getStateInformation (project);
            processor->setStateInformation (project.getData(), (int) project.getSize());
        }
        scrambleDevice (3);
        midi->clearWritten();

        // For two seconds nobody has chosen the ports: the full send due after 1.5 s waits.
        const double t0 = now();
        EXPECT_TRUE (fullSendTicks (t0, 2000.0).empty());
        ASSERT_FALSE (processor->link().outputOpen());

        double openedAt = 0.0;
        const auto sends = fullSendTicks (t0 + 2010.0, 3000.0, [&] (double t) {
            if (t == t0 + 2010.0)
                choosePorts();
            if (openedAt == 0.0 && processor->link().outputOpen())
                openedAt = t - 10.0; // opened by the previous tick's port scan
        });

        ASSERT_GT (openedAt, 0.0);
        if (! autoSend)
        {
            EXPECT_TRUE (sends.empty());
            pumpFor (100);
            EXPECT_TRUE (configWritten().empty());
            continue;
        }

        ASSERT_EQ (sends.size(), 1u);
        EXPECT_GE (sends[0] - openedAt, 500.0);
        EXPECT_LE (sends[0] - openedAt, 520.0);
        EXPECT_TRUE (waitUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();
    }
}

TEST_F (ConfigEndToEnd, ProjectLoadSendsEverythingOnceAfterOneAndAHalfSeconds)
{
    ASSERT_NO_FATAL_FAILURE (connect());

    juce::MemoryBlock project;
    {
        Processor other;
        randomiseRows (other, 5);
        for (auto& row : other.parameters().rows)
        {
            kiv::setPlain (row.prog, 77);
            kiv::setPlain (row.hits, 5);
        }
        other.engine().portWatch().choose (ports.toDeviceName, ports.fromDeviceName);
        other.getStateInformation (project);
    }

    std::array<int, 3> synthSounds {};
    for (int r = 1; r <= 3; ++r)
        synthSounds[(size_t) (r - 1)] = kiv.row (r).synthSound;
    midi->clearWritten();

    const double t0 = now();
    processor->setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_NE (deviceMismatch(), "") << "the project differs from what the device holds";

    const auto sends = fullSendTicks (t0, 3000.0, [&] (double t) {
        if (t < t0 + 1500.0)
        {
            EXPECT_TRUE (configWritten().empty()) << "nothing goes out before the full send";
        }
    });

    ASSERT_EQ (sends.size(), 1u);
    EXPECT_GE (sends[0] - t0, 1500.0);
    EXPECT_LE (sends[0] - t0, 1520.0);
    EXPECT_TRUE (waitUntil ([this] { return deviceMismatch().empty(); }, 10000)) << deviceMismatch();

    // Neither the synth sound nor a Euclidean pattern is applied by a full send.
    for (int r = 1; r <= 3; ++r)
        EXPECT_EQ (kiv.row (r).synthSound, synthSounds[(size_t) (r - 1)]);
    EXPECT_EQ (kiv.ignoredMessages(), 0);
}
