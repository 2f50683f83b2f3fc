// A host that bounces a song while the KIV is connected: it switches to offline
// processing and calls the audio callback far faster than real time. The KIV must get a
// Stop and then no clock at all until the host plays in real time again, when it gets a
// fresh Start and clock at the song's tempo.

#include "support/LiveRig.h"

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
class OfflineRender : public LiveRig
{
protected:
    /** The real-time bytes that reached the KIV's MIDI IN from `fromMs` on. */
    std::vector<VirtualMidiService::Arrival> clockBytesFrom (double fromMs) const
    {
        std::vector<VirtualMidiService::Arrival> out;
        for (auto& a : midi->writtenTo (ports.toDeviceName))
            if (a.timeMs >= fromMs && a.bytes.size() == 1 && a.bytes[0] >= 0xF8)
                out.push_back (a);
        return out;
    }
};
} // namespace

TEST_F (OfflineRender, TheKivIsStoppedWhileTheHostRendersAndStartsAfreshAfter)
{
    ASSERT_NO_FATAL_FAILURE (connect());
    host->play (120.0);
    ASSERT_TRUE (pumpUntil ([&] { return kiv.running(); }));
    pumpFor (300);

    // One second of rendering at ten times real time: ten seconds of song.
    const double renderFrom = now();
    host->renderOffline (true);
    ASSERT_TRUE (pumpUntil ([&] { return ! kiv.running(); }, 2000)) << "no Stop reached the KIV";
    pumpFor (1000);
    EXPECT_FALSE (kiv.running());
    EXPECT_FALSE (processor->engine().cable().isSilent());

    host->renderOffline (false);
    ASSERT_TRUE (pumpUntil ([&] { return kiv.running(); })) << "no fresh Start after the render";
    const double startSeenAt = now();
    pumpFor (1200);

    const auto bytes = clockBytesFrom (renderFrom);
    const auto stop = std::find_if (bytes.begin(), bytes.end(), [] (auto& a) { return a.bytes[0] == 0xFC; });
    ASSERT_NE (stop, bytes.end());
    // Ticks queued before the switch may still leave: a block holds at most one at this
    // tempo, and a host thread catching up after a stall hands over a few blocks at once.
    EXPECT_LE (std::distance (bytes.begin(), stop), 6);

    const auto start = std::find_if (stop, bytes.end(), [] (auto& a) { return a.bytes[0] == 0xFA; });
    ASSERT_NE (start, bytes.end());
    EXPECT_EQ (std::distance (stop, start), 1) << "nothing between the Stop and the fresh Start";
    EXPECT_GT (start->timeMs - stop->timeMs, 1000.0);

    // Afterwards the clock runs at the song's tempo again: 48 a second at 120 BPM, where
    // the render would have handed over ten times as many.
    const auto ticks = std::count_if (start, bytes.end(), [&] (auto& a) {
        return a.bytes[0] == 0xF8 && a.timeMs >= startSeenAt && a.timeMs < startSeenAt + 1000.0;
    });
    EXPECT_GE (ticks, 24);
    EXPECT_LE (ticks, 56);
    EXPECT_EQ (std::count_if (start, bytes.end(), [] (auto& a) { return a.bytes[0] != 0xF8; }), 1);
}
