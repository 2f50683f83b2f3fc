// The listening road, end to end: the plug-in sends the clock, the emulated KIV plays
// its rows on it, and what the plug-in infers from the answers (each row's step length,
// the step it is on, the knob values) is compared with the device's own truth.

#include "device/NameTables.h"
#include "support/LinkPeek.h"
#include "support/LiveRig.h"

#include <cmath>
#include <mutex>
#include <optional>
#include <set>

using namespace kiv;

using namespace kiv::test;
using namespace kiv::emulation;

namespace
{
using Processor = KIVRemoteProcessor;

constexpr int ccSound = 20, programSound = 14, bendSound = 11;

struct RowPlan
{
    int mode, first, last, event, pulses;
};

struct ClockRun
{
    const char* name;
    int chain;
    std::array<RowPlan, 3> rows;
};

std::ostream& operator<< (std::ostream& os, const ClockRun& r) { return os << r.name; }

int knobOf (int row, int step) { return (row * 41 + step * 23) % 128; }

class ListeningEndToEnd : public LiveRig, public ::testing::WithParamInterface<ClockRun>
{
protected:
    void plan (const ClockRun& run)
    {
        for (int r = 1; r <= 3; ++r)
        {
            const auto& p = run.rows[(size_t) (r - 1)];
            auto& row = processor->parameters().rows[r - 1];
            kiv::setPlain (row.mode, p.mode);
            kiv::setPlain (row.first, p.first);
            kiv::setPlain (row.last, p.last);
            kiv::setPlain (row.event, p.event);
            kiv.setPulsesPerStep (r, p.pulses);
            for (int s = 1; s <= 16; ++s)
                kiv.setKnob (r, s, knobOf (r, s));
        }
        // The chain rule then forces the members' direction and copies the leader's
        // channel and sound, before anything is sent.
        kiv::setPlain (processor->parameters().chain, run.chain);
    }

    int slotOf (int row) const
    {
        const auto& list = kiv::chainRows (processor->parameters().chain->getIndex());
        return std::find (list.begin(), list.end(), row) != list.end() ? 3 : row - 1;
    }

    struct Seen
    {
        int device, plugin;
    };

    /** The device's step and the plug-in's playhead for a row, read while no clock pulse
        is under way: the newest pulse booked by the clock thread is the last one the
        device has played. */
    std::optional<Seen> atOnePulse (int row)
    {
        auto& tracker = processor->tracker();
        for (int attempt = 0; attempt < 50; ++attempt)
        {
            const auto count = tracker.ring.count();
            const auto pulses = kiv.pulsesSinceStart();
            // A row that played once plays no step after its pass.
            const auto play = kiv.play (row);
            const int device = play.playing ? play.currentStep : 0;
            const int plugin = tracker.playheadStep (row - 1);
            kiv::ClockStamp newest;
            const bool any = tracker.ring.newestStamp (newest);

            if (any && count == tracker.ring.count() && pulses == kiv.pulsesSinceStart() && pulses > 0
                && newest.tick + 1 == pulses)
                return Seen { device, plugin };

            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
        return std::nullopt;
    }

    bool learnedInThisRun (int slot) const
    {
        auto& t = processor->tracker();
        const auto& learning = LinkProbe::analysis (processor->link()).listening();
        // Under the settings' lock, as the input thread learns.
        return t.rows.read ([&] (const TrackerConfig&) {
            return learning.clockRun() == t.ring.run() && learning.slot (slot).learned();
        });
    }

    /** One clock run: empty when every row learned its step length and, for a second and a half, the playheads the editor would draw were the
        device's steps; else the first thing that went wrong. */
    std::string watchOneRun (const ClockRun& run)
    {
        auto& t = processor->tracker();
        if (! pumpUntil (
                [&] {
            return learnedInThisRun (slotOf (1)) && learnedInThisRun (slotOf (2)) && learnedInThisRun (slotOf (3));
                },
                10000))
            return "the step lengths were not learned";

        for (int r = 1; r <= 3; ++r)
        {
            const auto period = t.heard.period (slotOf (r)), anchor = t.heard.anchor (slotOf (r));
            if (period != run.rows[(size_t) (r - 1)].pulses || anchor != 0)
                return "row " + std::to_string (r) + " learned " + std::to_string (period) + " pulses from "
                    + std::to_string (anchor);
        }

        std::array<int, 3> matched {};
        std::array<std::set<int>, 3> stepsSeen;
        const double end = now() + 1500.0;
        while (now() < end)
        {
            tick();
            for (int r = 1; r <= 3; ++r)
                if (const auto seen = atOnePulse (r))
                {
                    if (seen->plugin != seen->device)
                        return "row " + std::to_string (r) + " after " + std::to_string (kiv.pulsesSinceStart())
                            + " pulses: plug-in " + std::to_string (seen->plugin) + ", device "
                            + std::to_string (seen->device);
                    ++matched[(size_t) (r - 1)];
                    stepsSeen[(size_t) (r - 1)].insert (seen->device);
                }
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }

        for (int r = 1; r <= 3; ++r)
        {
            const bool moves = run.rows[(size_t) (r - 1)].mode != 8;
            if (matched[(size_t) (r - 1)] < 30 || (moves && stepsSeen[(size_t) (r - 1)].size() < 2))
                return "row " + std::to_string (r) + " seen too rarely";
        }
        return {};
    }

    void expectKnobsRecorded (int row, const RowPlan& p, int event)
    {
        SCOPED_TRACE ("row " + std::to_string (row));
        auto& t = processor->tracker();
        const int s0 = row - 1;
        const int lo = std::min (p.first, p.last), hi = std::max (p.first, p.last);
        const int highestPlayed = p.mode == 8 ? lo : hi; // "Hold one step" stays on the lower end

        EXPECT_TRUE (t.heard.row (s0).valueSeen);
        for (int s = 1; s <= 16; ++s)
        {
            SCOPED_TRACE ("step " + std::to_string (s));
            const float value = t.heard.row (s0).value[s - 1];
            const int d1 = t.heard.row (s0).data1[s - 1], d2 = t.heard.row (s0).data2[s - 1];

            // A row played once shows its first steps too, though they sounded before its
            // step length was known and never again.
            if (s < lo || s > highestPlayed)
            {
                EXPECT_EQ (value, -1.0f) << "never heard on this step";
                continue;
            }

            const int knob = knobOf (row, s);
            EXPECT_EQ ((int) std::lround (value * 127.0f), knob);
            switch (event)
            {
                case ccSound:
                    EXPECT_EQ (d1, kiv::ccList()[(size_t) (ccSound - 17)]);
                    EXPECT_EQ (d2, knob);
                    break;
                case programSound: EXPECT_EQ (d1, knob); break;
                case bendSound: EXPECT_EQ ((int) std::lround ((d2 * 128 + d1) * 127.0 / 16383.0), knob); break;
                default: FAIL() << "no check for sound " << event;
            }
        }
    }
};
} // namespace

TEST_P (ListeningEndToEnd, PlayheadsAndKnobsMatchTheDevice)
{
    const ClockRun& run = GetParam();
    plan (run);
    ASSERT_NO_FATAL_FAILURE (connect());

    // One run, no second chance: answers held up on a busy machine must not spoil it.
    host->play (120.0);
    const std::string problem = watchOneRun (run);
    ASSERT_EQ (problem, "");

    const int leaderEvent = run.rows[0].event;
    for (int r = 1; r <= 3; ++r)
        expectKnobsRecorded (r, run.rows[(size_t) (r - 1)],
                             slotOf (r) == 3 ? leaderEvent : run.rows[(size_t) (r - 1)].event);

    EXPECT_TRUE (pumpUntil ([this] { return (int) processor->tracker().heard.verdict() == 1; }, 15000));
    EXPECT_FALSE (processor->engine().cable().onOwnClock());
    EXPECT_FALSE (processor->engine().cable().isSilent());
}

INSTANTIATE_TEST_SUITE_P (
    Directions, ListeningEndToEnd,
    ::testing::Values (ClockRun { "ForwardBackwardOverAReversedWindowBounce",
                                  0,
                                  { RowPlan { 1, 3, 10, ccSound, 3 }, RowPlan { 2, 12, 5, programSound, 4 },
                                    RowPlan { 3, 1, 4, bendSound, 6 } } },
                       ClockRun { "BounceWithoutRepeatPlayOnceHold",
                                  0,
                                  { RowPlan { 5, 2, 6, ccSound, 3 }, RowPlan { 6, 1, 8, programSound, 4 },
                                    RowPlan { 8, 9, 12, bendSound, 6 } } },
                       ClockRun { "ChainOneTwoBesideAForwardRow",
                                  1,
                                  { RowPlan { 7, 1, 4, ccSound, 3 }, RowPlan { 7, 5, 7, ccSound, 3 },
                                    RowPlan { 1, 1, 8, bendSound, 5 } } }),
    [] (const ::testing::TestParamInfo<ClockRun>& instance) { return std::string (instance.param.name); });
