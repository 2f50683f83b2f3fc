// A MIDI interface pulled out and plugged back while the host plays, the kernel's own
// way: the virtual MIDI driver unbound and bound again in sysfs, as a USB interface
// leaves and returns. The KIV sits behind the interface's raw device; the plug-in sends
// to and listens on the interface's sequencer port. A long unplug (the ports vanish from
// a scan) and a quick one (gone and back between two scans, under the same sequencer
// client number, so the same identifier): after each, clock and a full send reach the
// KIV again within two seconds.

#include "RealPortsRig.h"

#include <cstdio>

using namespace kiv;
using namespace kiv::test;

namespace
{
constexpr const char* driver = "/sys/bus/platform/drivers/snd_virmidi/";
constexpr const char* card = "snd_virmidi.0";

struct Unplug
{
    const char* what;
    int awayMs;
};

class RealReplug : public RealPortsRig, public ::testing::WithParamInterface<Unplug>
{};
} // namespace

TEST_P (RealReplug, ClockAndAFullSendReachTheKivAgainWithinTwoSeconds)
{
    ASSERT_TRUE (juce::File (juce::String (driver) + card).exists()) << "the virtual MIDI driver is not loaded";
    ASSERT_NO_FATAL_FAILURE (plugDevice (interfaceRaw));
    auto& p = addInstance();
    ASSERT_NO_FATAL_FAILURE (connect (0, interfacePort, interfacePort));

    host().play (120.0);
    ASSERT_GT (tickUntil ([&] { return kiv.pulsesSinceStart() > 24; }), 0.0) << "no clock before the unplug";

    // Just after a scan, so that a quick replug falls between two.
    const double scanned = p.engine().portWatch().nextScanAtMs();
    ASSERT_GT (tickUntil ([&] { return p.engine().portWatch().nextScanAtMs() != scanned; }, 3000), 0.0);

    // Pulled: the KIV lets go of the interface first, as nothing may hold it while it goes.
    device->unplug();
    ASSERT_TRUE (writeSysfs (std::string (driver) + "unbind", card));
    kiv::setPlain (p.parameters().rows[1].first, 6); // sent while it is away: only a full send brings it
    tickFor (GetParam().awayMs);
    ASSERT_TRUE (writeSysfs (std::string (driver) + "bind", card));
    const double back = now();

    // The raw device appears once the card is registered again.
    bool plugged = false;
    for (int i = 0; i < 200 && ! plugged; ++i)
    {
        plugged = device->plug();
        if (! plugged)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    ASSERT_TRUE (plugged) << device->error();

    const auto pulsesBefore = kiv.pulsesSinceStart();
    const double clocked = tickUntil ([&] { return kiv.pulsesSinceStart() > pulsesBefore + 2; }, 6000);
    ASSERT_GT (clocked, 0.0) << "no clock reached the KIV after it came back";
    const double sent = tickUntil ([&] { return kiv.row (2).first == 6 && p.link().pendingCount() == 0; }, 6000);
    ASSERT_GT (sent, 0.0) << "no full send reached the KIV after it came back";

    std::printf ("[ figures  ] %s (%d ms away): clock again %.0f ms and the full send done %.0f ms after it came back\n",
                 GetParam().what, GetParam().awayMs, clocked - back, sent - back);
    // A scan every two seconds finds it; the full send follows half a second after the reopening.
    EXPECT_LE (clocked - back, 2000.0 + 250.0);
    EXPECT_LE (sent - clocked, 2000.0);
    EXPECT_EQ (deviceMismatch (p), "");
    EXPECT_EQ (p.link().status().outputName, interfacePort);
}

INSTANTIATE_TEST_SUITE_P (Unplugs, RealReplug,
                          ::testing::Values (Unplug { "a long unplug", 3000 }, Unplug { "a quick replug", 60 }),
                          [] (const auto& test) { return test.param.awayMs > 1000 ? "Long" : "Quick"; });
