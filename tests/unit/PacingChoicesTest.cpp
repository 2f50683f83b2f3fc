// Two choices about what the plug-in costs the machine it runs on: where the clock
// thread sits among the real-time threads, and how often the heartbeat ticks.

#include "core/HeartbeatPace.h"
#include "midi/ClockPlacement.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace
{
// The audio thread's priority and the range the system allows. An audio value of 0 or below stands
// for a thread without real-time priority.
struct PlacementCase
{
    const char* what;
    int audio, lowest, highest, expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its
// type. A failure then prints the description instead of raw bytes.
void PrintTo (const PlacementCase& c, std::ostream* os) { *os << c.what; }

class ClockPlacementChoice : public ::testing::TestWithParam<PlacementCase>
{};
} // namespace

TEST_P (ClockPlacementChoice, OneAboveTheAudioThreadWithinWhatIsAllowed)
{
    const auto& c = GetParam();
    // One above the audio thread, then limited to the range: 5 in 1..99 gives 6, while 70 with a
    // top of 40 gives 40.
    EXPECT_EQ (ClockPlacement::priorityAbove (c.audio, c.lowest, c.highest), c.expected);
}

// Test names may hold only letters, digits and underscores, so the instances are named by index
// and the readable text comes from PrintTo.
INSTANTIATE_TEST_SUITE_P (
    Priorities, ClockPlacementChoice,
    ::testing::Values (PlacementCase { "JACK client thread at 5", 5, 1, 99, 6 },
                       PlacementCase { "time-shared host: lowest real-time", 0, 1, 99, 1 },
                       PlacementCase { "audio thread at the top: at it", 99, 1, 99, 99 },
                       PlacementCase { "rtprio limit below the audio thread: the limit", 70, 1, 40, 40 },
                       PlacementCase { "limit just above", 70, 1, 71, 71 },
                       PlacementCase { "nonsense negative priority counts as time-shared", -3, 1, 99, 1 },
                       PlacementCase { "empty range: the lowest", 10, 5, 3, 5 }),
    [] (const auto& instance) { return "Case" + std::to_string (instance.index); });

namespace
{
struct PaceCase
{
    const char* what;
    HeartbeatPace::Facts facts;
    int expectedMs;
};

void PrintTo (const PaceCase& c, std::ostream* os) { *os << c.what; }

class HeartbeatPaceChoice : public ::testing::TestWithParam<PaceCase>
{};

// Builds the facts in one expression for the table below. There 1.0e9 ms since the last edit means
// long ago, and -1.0 until the full send means that none is waiting, unlike 0.0, which is due now.
HeartbeatPace::Facts facts (bool playing, bool editor, double sinceEdit, double untilFullSend)
{
    HeartbeatPace::Facts f;
    f.playing = playing;
    f.editorOpen = editor;
    f.sinceEditMs = sinceEdit;
    f.untilFullSendMs = untilFullSend;
    return f;
}
} // namespace

TEST_P (HeartbeatPaceChoice, QuickWhileAnythingMayNeedItIdleOtherwise)
{
    EXPECT_EQ (HeartbeatPace::intervalMs (GetParam().facts), GetParam().expectedMs);
}

// The limits are tested from both sides: 1999 ms after an edit still gives 10 ms, 2000 ms gives
// the idle pace. A full send due in idleMs - 1 needs the quick pace, since the next idle tick
// would come after it.
INSTANTIATE_TEST_SUITE_P (
    Facts, HeartbeatPaceChoice,
    ::testing::Values (PaceCase { "stopped, unseen, quiet", facts (false, false, 1.0e9, -1.0), HeartbeatPace::idleMs },
                       PaceCase { "playing", facts (true, false, 1.0e9, -1.0), 10 },
                       PaceCase { "editor open", facts (false, true, 1.0e9, -1.0), 10 },
                       PaceCase { "edited a moment ago", facts (false, false, 50.0, -1.0), 10 },
                       PaceCase { "edited just under two seconds ago", facts (false, false, 1999.0, -1.0), 10 },
                       PaceCase { "edited two seconds ago", facts (false, false, 2000.0, -1.0), HeartbeatPace::idleMs },
                       PaceCase { "full send due within an idle tick",
                                  facts (false, false, 1.0e9, HeartbeatPace::idleMs - 1.0), 10 },
                       PaceCase { "full send overdue", facts (false, false, 1.0e9, 0.0), 10 },
                       PaceCase { "full send far off", facts (false, false, 1.0e9, 1500.0), HeartbeatPace::idleMs }),
    [] (const auto& instance) { return "Case" + std::to_string (instance.index); });
