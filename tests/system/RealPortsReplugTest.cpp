// A MIDI interface pulled out and plugged back while the host plays, the kernel's own
// way: the virtual MIDI driver unbound and bound again in sysfs, as a USB interface
// leaves and returns. The KIV sits behind the interface's raw device; the plug-in sends
// to and listens on the interface's sequencer port. A long unplug (the ports vanish for
// seconds) and a quick one (gone and back within a few ticks of the message thread,
// under the same sequencer client number, so the same identifier). After each, what the
// musician sees: the port open again and every setting on the KIV within two seconds of
// it coming back, the KIV starting again on the first bar line of the song after the
// port reopened, and playing on one clock from there.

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

TEST_P (RealReplug, TheKivHasItsSettingsWithinTwoSecondsAndStartsOnTheNextBar)
{
    ASSERT_TRUE (juce::File (juce::String (driver) + card).exists()) << "the virtual MIDI driver is not loaded";
    ASSERT_NO_FATAL_FAILURE (plugDevice (interfaceRaw));
    auto& p = addInstance();
    ASSERT_NO_FATAL_FAILURE (connect (0, interfacePort, interfacePort));

    constexpr double bpm = 120.0, barMs = 4 * 60000.0 / bpm, tickMs = 60000.0 / (bpm * 24);
    const double played = now();
    host().play (bpm);
    ASSERT_GT (tickUntil ([&] { return kiv.pulsesSinceStart() > 24; }), 0.0) << "no clock before the unplug";
    const double songStart = firstStartFrom (played);
    ASSERT_GT (songStart, 0.0) << "the KIV heard no Start when the song began";

    // Just after a scan, so that a quick replug falls between two interval scans too.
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

    // A port on the old plug is still open after a quick one, but leads nowhere.
    const double reopened = tickUntil ([&] { return p.link().outputOpen() && ! p.link().outputVanished(); }, 6000);
    ASSERT_GT (reopened, 0.0) << "the port was not opened again";
    const double sent = tickUntil ([&] { return kiv.row (2).first == 6 && p.link().pendingCount() == 0; }, 6000);
    ASSERT_GT (sent, 0.0) << "no full send reached the KIV after it came back";
    const double started = tickUntil ([&] { return firstStartFrom (reopened - tickMs) > 0.0; }, (int) barMs + 2000);
    ASSERT_GT (started, 0.0) << "the KIV was not started again";
    const double kivStarted = firstStartFrom (reopened - tickMs);

    std::printf ("[ figures  ] %s (%d ms away), after it came back: port reopened %.0f ms, full send done %.0f ms, "
                 "Start %.0f ms (%.1f ms off its bar line)\n",
                 GetParam().what, GetParam().awayMs, reopened - back, sent - back, kivStarted - back,
                 fromBarLineMs (kivStarted, songStart, bpm));
    EXPECT_LE (sent - back, 2000.0) << "the KIV had every setting only " << sent - back << " ms after it came back";
    EXPECT_EQ (deviceMismatch (p), "");
    EXPECT_EQ (p.link().status().outputName, interfacePort);

    // Back in the song: on its first bar line after the port reopened. The test sees the
    // reopening up to one of its 10 ms ticks late: the margins are a clock tick.
    EXPECT_LT (std::abs (fromBarLineMs (kivStarted, songStart, bpm)), tickMs)
        << "started " << fromBarLineMs (kivStarted, songStart, bpm) << " ms off a bar line";
    EXPECT_LE (kivStarted - reopened, barMs + tickMs) << "not on the first bar line after the reopening";

    // ...and on one clock from then on: 48 pulses a second at 120 BPM.
    tickUntil ([&] { return now() >= kivStarted + 1500.0; }, 4000);
    const auto pulses = realtimeBetween (kivStarted + 500.0, kivStarted + 1500.0, 0xF8).size();
    EXPECT_NEAR ((double) pulses, 48.0, 4.0);
}

INSTANTIATE_TEST_SUITE_P (Unplugs, RealReplug,
                          ::testing::Values (Unplug { "a long unplug", 3000 }, Unplug { "a quick replug", 60 }),
                          [] (const auto& test) { return test.param.awayMs > 1000 ? "Long" : "Quick"; });
