// Whatever arrives on the input, the plug-in's input thread must survive it and what the
// editor reads must stay within the ranges it draws: a flood of malformed messages,
// messages on channels no row listens to and real-time bytes, while the host plays.

#include "support/LinkPeek.h"
#include "support/LiveRig.h"

#include <cmath>
#include <mutex>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
/** Empty when every value the editor reads is one it can draw; else the first that is not. */
std::string outOfRange (kiv::Tracker& t)
{
    for (int r = 0; r < 3; ++r)
    {
        const auto at = "row " + std::to_string (r + 1) + " ";
        const int playhead = t.playheadStep (r);
        if (playhead < 0 || playhead > 16)
            return at + "playhead " + std::to_string (playhead);
        if (const int s = t.heard.lastStep (r); s < 0 || s > 16)
            return at + "last step " + std::to_string (s);
        if (const int k = t.heard.row (r).lastKind; k < 0 || k > 4)
            return at + "last kind " + std::to_string (k);

        for (int s = 0; s < 16; ++s)
        {
            const float v = t.heard.row (r).value[s];
            if (! (v == -1.0f || (v >= 0.0f && v <= 1.0f)))
                return at + "value " + std::to_string (v);
            const int d1 = t.heard.row (r).data1[s], d2 = t.heard.row (r).data2[s];
            if (d1 < 0 || d1 > 127 || d2 < 0 || d2 > 127)
                return at + "data bytes " + std::to_string (d1) + " " + std::to_string (d2);
        }
    }

    for (int c = 0; c < 16; ++c)
    {
        const int k = t.heard.channelKind (c);
        const int kind = k >> 8, controller = k & 0xFF;
        if (kind < 0 || kind > 4 || controller > 127 || (kind != 2 && controller != 0))
            return "channel kind " + std::to_string (k);
    }

    if (const int v = (int) t.heard.verdict(); v < 0 || v > 2)
        return "verdict " + std::to_string (v);

    for (int slot = 0; slot < 4; ++slot)
    {
        const auto p = t.heard.period (slot), a = t.heard.anchor (slot);
        if (p < 0 || a < 0 || (p > 0 && a >= p))
            return "step length " + std::to_string (p) + " anchor " + std::to_string (a);
    }
    return {};
}

class HostileInputEndToEnd : public LiveRig
{};
} // namespace

TEST_F (HostileInputEndToEnd, AFloodOfBadMessagesKeepsWhatTheEditorReadsInRange)
{
    for (int r = 1; r <= 3; ++r)
        kiv.setPulsesPerStep (r, 3);
    ASSERT_NO_FATAL_FAILURE (connect());
    host->play (120.0);
    auto& tracker = processor->tracker();
    ASSERT_TRUE (
        pumpUntil ([&] { return tracker.heard.period (0) == 3 && tracker.heard.period (1) == 3 && tracker.heard.period (2) == 3; }, 10000));

    // The editor's view, read continuously from a thread of its own while the flood runs.
    std::atomic<bool> reading { true };
    std::mutex badLock;
    std::string firstBad;
    std::thread editor ([&] {
        while (reading)
        {
            if (auto bad = outOfRange (tracker); ! bad.empty())
            {
                std::lock_guard<std::mutex> l (badLock);
                if (firstBad.empty())
                    firstBad = bad;
            }
            std::this_thread::yield();
        }
    });

    using Bytes = std::vector<unsigned char>;
    const std::vector<Bytes> junk {
        { 0x90 },
        { 0x90, 60 },
        { 0xB0, 7 }, // cut short
        { 0x90, 0xFF, 0xFF },
        { 0xB0, 0xC8, 0xFF },
        { 0xE2, 0xFF, 0xFF }, // data bytes with the top bit set
        { 0xC1, 0xFF },
        { 0x91, 0x80, 0x64 },
        { 0x3C, 0x40 },
        { 0x7F }, // data without a status
        { 0xF0, 0x7D, 0x01, 0xF7 },
        { 0xF0 },
        { 0xF1, 0x7F },
        { 0xF2, 0x10, 0x20 },
        { 0xF8 },
        { 0xFA },
        { 0xFC },
        { 0xFF },
        { 0xFE }, // the device's own real-time bytes
        { 0x95, 60, 100 },
        { 0xBF, 74, 10 },
        { 0xCA, 3 }, // channels no row listens to
        { 0x80, 60, 0 },
        { 0x90, 60, 0 },
        { 0xA0, 60, 10 },
        { 0xD0, 5 }, // no kind
        { 0x90, 48, 100 },
        { 0xB1, 74, 64 },
        { 0xE2, 0, 64 },                  // plausible, at an absurd rate
        { 0x92, 0x7F, 0x7F, 0x7F, 0x7F }, // too long
    };

    for (int i = 0; i < 10000; ++i)
    {
        const auto& m = junk[(size_t) i % junk.size()];
        ASSERT_TRUE (midi->sendToInput (ports.fromDeviceName, juce::MidiMessage (m.data(), (int) m.size())));
        if (i % 500 == 0)
            tick();
    }
    EXPECT_TRUE (pumpUntil ([this] { return midi->waitUntilDelivered (1); }, 60000));
    pumpFor (100);

    reading = false;
    editor.join();
    EXPECT_EQ (firstBad, "");
    EXPECT_EQ (outOfRange (tracker), "");

    // The input thread is still there and the plug-in finds its way again in a new run.
    ASSERT_NO_FATAL_FAILURE (restartHost (120.0));
    const auto learnedInThisRun = [&] {
        const auto& learning = LinkProbe::analysis (processor->link()).listening();
        return tracker.rows.read ([&] (const TrackerConfig&) {
            return learning.clockRun() == tracker.ring.run() && learning.slot (0).learned();
        });
    };
    ASSERT_TRUE (pumpUntil (learnedInThisRun, 10000));
    EXPECT_EQ (tracker.heard.period (0), 3);
    EXPECT_TRUE (pumpUntil ([&] { return (int) tracker.heard.verdict() == 1; }, 15000));
}
