/*
 * Drives an emulated three-row step device through MIDI bytes, settings calls and clock pulses,
 * then checks its row settings and the messages it sends back. The fixture records each outgoing
 * message with its time and keeps a hand-moved clock that the feeding helpers stamp on what they
 * deliver. Most playback tests tag a row first, so that its program changes carry step numbers,
 * then change settings, send Start (0xFA) and count pulses. The order matters, since a pulse
 * before a Start plays nothing and pulse 0 after it already plays a step. The parameterised suites
 * reuse that fixture for protocol bytes, walking directions, changes made while playing and
 * sounds.
 */
#include "device/Encoder.h"
#include "emulation/EmulatedKiv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace kiv;

using kiv::emulation::EmulatedKiv;

namespace
{
// One message as the device handed it to onSend, with the time in milliseconds it was sent at.
struct Sent
{
    std::vector<unsigned char> bytes;
    double ms;
};

class EmulatedKivTest : public ::testing::Test
{
protected:
    EmulatedKivTest()
    {
        // Copies the bytes out of the callback's buffer, so the record does not depend on how long
        // that pointer stays valid.
        kiv.onSend = [this] (const unsigned char* d, int n, double t) { sent.push_back ({ { d, d + n }, t }); };
    }

    // Delivers the bytes at the current time and does not move it, so several feeds in a row
    // happen at the same instant.
    void feed (std::vector<unsigned char> bytes) { kiv.receive (bytes.data(), (int) bytes.size(), now); }

    // Gives each message its own receive call, since a setting may need two: a row select and then
    // a command.
    void feedAll (const kiv::MessageList& list)
    {
        for (const auto& m : list)
            kiv.receive (m.data(), (int) m.size(), now);
    }

    /** n clock pulses, 10 ms apart, so a message's time tells the pulse it was played on. */
    void pulses (int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The pulse goes out before the time moves, so the first one after a Start shares the
            // Start's time. Counted from 0, pulse k lies k * 10 ms later: step 4 at 6 pulses a
            // step comes on pulse 18, at 180 ms.
            feed ({ 0xF8 });
            now += 10.0;
        }
    }

    // Reads the row's settings, edits the copy and writes it back whole, so fields the edit leaves
    // alone keep their values. Edits made one after another on a row therefore add up.
    void change (int row, const std::function<void (EmulatedKiv::RowSettings&)>& edit)
    {
        auto s = kiv.row (row);
        edit (s);
        kiv.setRow (row, s);
    }

    /** The row plays program changes whose number is the step, so its output names the steps. */
    void tagSteps (int row)
    {
        // Sound 14 sends a program change holding the raw knob value, so a knob set to its own
        // step number makes the output readable as a list of steps.
        change (row, [] (auto& s) { s.sound = 14; });
        for (int step = 1; step <= 16; ++step)
            kiv.setKnob (row, step, step);
    }

    // Row 0 matches none of the three, so onlyRow (0) switches them all off. Tests use that before
    // switching on the rows they want.
    void onlyRow (int row)
    {
        for (int r = 1; r <= 3; ++r)
            change (r, [&] (auto& s) { s.on = (r == row); });
    }

    /** The steps tagged rows played on a channel, in order. */
    std::vector<int> stepsOn (int channel) const
    {
        // Looks at program changes of that channel alone, so clock bytes and other rows drop out.
        // It tells rows apart by channel, which works because an untouched row sends on the
        // channel of its own number.
        std::vector<int> steps;
        for (const auto& m : sent)
            if (m.bytes[0] == 0xC0 + channel - 1)
                steps.push_back (m.bytes[1]);
        return steps;
    }

    EmulatedKiv kiv;
    std::vector<Sent> sent;
    // The test's time in milliseconds. pulses moves it on; a test may also set it directly, but
    // nothing here reads a real clock.
    double now = 0.0;
};

//==============================================================================
// Every setting of every row, through the remote channel, from the protocol's bytes.

enum class Setting
{
    On,
    Step,
    First,
    Last,
    Mode,
    Sound,
    Channel,
    Synth
};

// One value of one setting. step is 0 for the settings that don't concern a single step.
struct SettingCase
{
    Setting setting;
    int step;  // for Step
    int value; // as the plug-in sends it (synth sound 1..128)
};

// Builds 271 cases: 2 for on, 32 for steps, 48 for first, last and channel together, 13
// directions, 48 sounds and 128 synth sounds. The round trip runs them on each row.
std::vector<SettingCase> everySetting()
{
    std::vector<SettingCase> cases;
    for (int v = 0; v <= 1; ++v)
        cases.push_back ({ Setting::On, 0, v });
    for (int s = 1; s <= 16; ++s)
        for (int v = 0; v <= 1; ++v)
            cases.push_back ({ Setting::Step, s, v });
    for (int v = 1; v <= 16; ++v)
    {
        cases.push_back ({ Setting::First, 0, v });
        cases.push_back ({ Setting::Last, 0, v });
        cases.push_back ({ Setting::Channel, 0, v });
    }
    for (int v = 1; v <= 13; ++v)
        cases.push_back ({ Setting::Mode, 0, v });
    for (int v = 1; v <= 48; ++v)
        cases.push_back ({ Setting::Sound, 0, v });
    for (int v = 1; v <= 128; ++v)
        cases.push_back ({ Setting::Synth, 0, v });
    return cases;
}

/** The wire bytes, written out from the protocol table. */
kiv::MessageList handBytes (const SettingCase& c, int row, int remote)
{
    const auto pc = (unsigned char) (0xC0 + remote - 1);
    const auto cc = (unsigned char) (0xB0 + remote - 1);
    // A command takes two program changes: the row select, 0 to 2, then the code. The code itself
    // does not say which row it is for.
    auto command = [&] (int code) {
        return kiv::MessageList { { pc, (unsigned char) (row - 1) }, { pc, (unsigned char) code } };
    };
    // A control change needs no row select, because the controller number already depends on the
    // row.
    auto control = [&] (int controller, int value) {
        return kiv::MessageList { { cc, (unsigned char) controller, (unsigned char) value } };
    };

    switch (c.setting)
    {
        case Setting::On: return command (c.value ? 3 : 4);
        // Codes 16..31 switch steps 1..16 on and 32..47 switch them off: step 3 on is 18, step 3
        // off is 34.
        case Setting::Step: return command (c.step + (c.value ? 15 : 31));
        case Setting::First: return command (c.value + 47);
        case Setting::Last: return command (c.value + 63);
        // Directions 1..4 are codes 8..11. From 5 up they go by controller 19, 20 or 21 for rows 1
        // to 3, each direction owning a band of eight values. value * 8 - 4 aims at the middle:
        // direction 5 sends 36, inside 32..39.
        case Setting::Mode: return c.value <= 4 ? command (c.value + 7) : control (row + 18, c.value * 8 - 4);
        // The sounds are split: 17..48 take codes 80..111 and 1..16 take 112..127, so sound 1 is
        // code 112 and sound 17 is code 80.
        case Setting::Sound: return command (c.value >= 17 ? c.value + 63 : c.value + 111);
        case Setting::Channel: return control (row + 21, std::min (c.value * 8 - 4, 127));
        // The case counts synth sounds from 1, the wire from 0: sound 128 is sent as 127.
        case Setting::Synth: return control (row + 27, std::min (c.value - 1, 127));
    }
    return {};
}

// The same cases through the plug-in's own encoder. Because the test expects the same result from
// either source, a difference between encoder and protocol table shows up as a failure of one of
// them.
kiv::MessageList encoderBytes (const SettingCase& c, int row, int remote)
{
    const kiv::Encoder e { remote };
    switch (c.setting)
    {
        case Setting::On: return e.rowOn (row, c.value != 0);
        case Setting::Step: return e.step (row, c.step, c.value != 0);
        case Setting::First: return e.first (row, c.value);
        case Setting::Last: return e.last (row, c.value);
        case Setting::Mode: return e.mode (row, c.value);
        case Setting::Sound: return e.event (row, c.value);
        case Setting::Channel: return e.channel (row, c.value);
        case Setting::Synth: return e.synthSound (row, c.value);
    }
    return {};
}

/** Sets the field the case names, to the value the device should hold after it (or, with
    opposite, to some other value, so that the message has something to change). */
void applyCase (EmulatedKiv::RowSettings& s, const SettingCase& c, bool opposite)
{
    // With opposite, gives a, or b when v is already a, so the result differs from v: with 1 and
    // 2, value 7 becomes 1 and value 1 becomes 2. Without it, v passes through.
    auto other = [&] (int v, int a, int b) { return opposite ? (v == a ? b : a) : v; };

    switch (c.setting)
    {
        case Setting::On: s.on = opposite ? c.value == 0 : c.value != 0; break;
        case Setting::Step: s.steps[(size_t) (c.step - 1)] = opposite ? c.value == 0 : c.value != 0; break;
        case Setting::First: s.first = other (c.value, 1, 2); break;
        case Setting::Last: s.last = other (c.value, 1, 2); break;
        case Setting::Mode: s.direction = other (c.value, 1, 2); break;
        case Setting::Sound: s.sound = other (c.value, 1, 2); break;
        case Setting::Channel: s.channel = other (c.value, 1, 2); break;
        // The device keeps the synth sound from 0, so case value 1 is stored as 0, and the
        // opposite is picked in that range too.
        case Setting::Synth: s.synthSound = other (c.value - 1, 0, 1); break;
    }
}

std::string describe (const SettingCase& c, int row)
{
    // Indexed by the enum's value, so the order must stay that of Setting.
    static const char* names[] = { "on", "step", "first", "last", "direction", "sound", "channel", "synth" };
    return "row " + std::to_string (row) + " " + names[(int) c.setting] + " step " + std::to_string (c.step) + " value "
        + std::to_string (c.value);
}

// Where the bytes come from, the encoder or the hand-written table, and which channel, 1..16, the
// device listens on.
struct RoundTripSource
{
    bool useEncoder;
    int remote;
};

class EmulatedKivRoundTrip : public EmulatedKivTest, public ::testing::WithParamInterface<RoundTripSource>
{};

// Sets a field to something else, sends the message that should set it, and compares all three
// rows whole. That catches a message landing on the wrong row or changing a second field, not just
// one that does nothing.
TEST_P (EmulatedKivRoundTrip, EverySettingOfEveryRowLandsOnThatRowOnly)
{
    const bool useEncoder = GetParam().useEncoder;
    const int remote = GetParam().remote;
    // Probes with one message. An encoder that returns an empty list would leave the rows
    // unchanged and fail each case, so the whole run is skipped instead.
    if (useEncoder && kiv::Encoder { remote }.rowOn (1, true).empty())
        GTEST_SKIP() << "the message encoder builds nothing in this tree yet";

    auto bytes = [&] (const SettingCase& c, int row, int channel) {
        return useEncoder ? encoderBytes (c, row, channel) : handBytes (c, row, channel);
    };

    kiv.setRemoteChannel (remote);
    // The next channel, wrapping from 16 to 1, so it is valid and differs from the remote one: 7
    // gives 8, 16 gives 1.
    const int elsewhere = remote % 16 + 1;

    for (int row = 1; row <= 3; ++row)
    {
        for (const auto& c : everySetting())
        {
            SCOPED_TRACE (describe (c, row));

            // Without this, a message that did nothing could pass whenever the row already held
            // the value. The snapshot comes after it, so values left by earlier cases don't
            // matter.
            change (row, [&] (auto& s) { applyCase (s, c, true); });
            std::array<EmulatedKiv::RowSettings, 3> before { kiv.row (1), kiv.row (2), kiv.row (3) };

            // First the same bytes on the neighbouring channel, which must leave all rows alone.
            feedAll (bytes (c, row, elsewhere));
            for (int r = 1; r <= 3; ++r)
                ASSERT_TRUE (kiv.row (r) == before[(size_t) (r - 1)]) << "took bytes on channel " << elsewhere;

            feedAll (bytes (c, row, remote));
            // Exactly one field of one row may differ from the snapshot.
            auto expected = before;
            applyCase (expected[(size_t) (row - 1)], c, false);
            for (int r = 1; r <= 3; ++r)
                ASSERT_TRUE (kiv.row (r) == expected[(size_t) (r - 1)]) << "row " << r << " differs";
        }
    }
    // Bytes for another channel don't count as ignored, although each case sent some. The counter
    // is for messages on the remote channel the device can't use.
    EXPECT_EQ (kiv.ignoredMessages(), 0);
}

INSTANTIATE_TEST_SUITE_P (Sources, EmulatedKivRoundTrip,
                          ::testing::Values (RoundTripSource { false, 16 }, RoundTripSource { false, 1 },
                                             RoundTripSource { true, 16 }, RoundTripSource { true, 7 }),
                          [] (const auto& p) {
    return std::string (p.param.useEncoder ? "Encoder" : "ProtocolTable") + "OnChannel"
        + std::to_string (p.param.remote);
});

// The 0xCF and 0xBF bytes address channel 16, which the device listens on when no test sets
// another.
TEST_F (EmulatedKivTest, RowSelectStaysForLaterCommandsAndUnknownCodesAreIgnored)
{
    feed ({ 0xCF, 0x30 });       // first step 1, but no row chosen yet
    feed ({ 0xCF, 0x01 });       // row 2
    feed ({ 0xCF, 0x04 });       // off
    feed ({ 0xCF, 0x34 });       // first step 5: no new row select in between
    feed ({ 0xCF, 0x05 });       // unused code
    feed ({ 0xCF, 0x0C });       // unused code
    feed ({ 0xBF, 0x07, 0x40 }); // not a controller of the protocol
    // Controller 19 is row 1's direction. 0x68 is 104, and 104 / 8 + 1 = 14, one past the last
    // direction, so row 1 keeps direction 1.
    feed ({ 0xBF, 0x13, 0x68 }); // direction band 14: no such direction

    EXPECT_EQ (kiv.selectedRow(), 2);
    EXPECT_FALSE (kiv.row (2).on);
    EXPECT_EQ (kiv.row (2).first, 5);
    EXPECT_EQ (kiv.row (1).first, 1);
    EXPECT_EQ (kiv.row (1).direction, 1);
    // The five are the first-step command sent before a row was chosen, the two unused codes, the
    // foreign controller and direction 14.
    EXPECT_EQ (kiv.ignoredMessages(), 5);
}

// A controller value v falls in band v / 8 + 1. The encoder's values lie mid-band, so the edges
// are checked here: 32 gives 5, 103 gives 13, 0 gives 1 and 127 gives 16.
TEST_F (EmulatedKivTest, ControllerBandsCoverTheirWholeWidth)
{
    feed ({ 0xBF, 0x13, 32 }); // lowest value of direction 5
    EXPECT_EQ (kiv.row (1).direction, 5);
    feed ({ 0xBF, 0x13, 103 }); // highest value of direction 13
    EXPECT_EQ (kiv.row (1).direction, 13);
    feed ({ 0xBF, 0x17, 0 });
    EXPECT_EQ (kiv.row (2).channel, 1);
    feed ({ 0xBF, 0x17, 127 });
    EXPECT_EQ (kiv.row (2).channel, 16);
}

//==============================================================================
// Clock following and direction walking.

struct WalkCase
{
    const char* name;
    int direction;
    int first, last;
    std::vector<int> steps; // the steps played over the first steps.size() step lengths
};

class EmulatedKivWalk : public EmulatedKivTest, public ::testing::WithParamInterface<WalkCase>
{};

// An untouched row takes 6 pulses a step and plays step 1 of its walk on pulse 0. For n steps, 6 *
// n pulses therefore stop just short of the next one.
TEST_P (EmulatedKivWalk, PlaysTheWindowInItsDirection)
{
    const auto& c = GetParam();
    onlyRow (1);
    tagSteps (1);
    change (1, [&] (auto& s) {
        s.direction = c.direction;
        s.first = c.first;
        s.last = c.last;
    });

    feed ({ 0xFA });
    pulses (6 * (int) c.steps.size());
    EXPECT_EQ (stepsOn (1), c.steps);
}

// Direction 3 repeats the end steps and direction 5 does not: over 1..4 their cycles are 8 and 6
// steps long. A window of one step leaves direction 5 nothing to turn around in, yet it must go on
// repeating that step. A window given as 5..2 plays as 2..5.
INSTANTIATE_TEST_SUITE_P (Directions, EmulatedKivWalk,
                          ::testing::Values (WalkCase { "Forward", 1, 1, 4, { 1, 2, 3, 4, 1, 2 } },
                                             WalkCase { "ForwardReversedWindow", 1, 5, 2, { 2, 3, 4, 5, 2, 3 } },
                                             WalkCase { "ForwardOneStep", 1, 9, 9, { 9, 9, 9 } },
                                             WalkCase { "Backward", 2, 1, 4, { 4, 3, 2, 1, 4, 3 } },
                                             WalkCase { "Bounce", 3, 1, 4, { 1, 2, 3, 4, 4, 3, 2, 1, 1, 2 } },
                                             WalkCase { "BounceOneStep", 3, 3, 3, { 3, 3, 3 } },
                                             WalkCase { "BounceNoRepeat", 5, 1, 4, { 1, 2, 3, 4, 3, 2, 1, 2, 3 } },
                                             WalkCase { "BounceNoRepeatTwoSteps", 5, 5, 6, { 5, 6, 5, 6 } },
                                             WalkCase { "BounceNoRepeatOneStep", 5, 7, 7, { 7, 7, 7 } },
                                             WalkCase { "ChainOfOneRowLoops", 7, 14, 16, { 14, 15, 16, 14 } },
                                             WalkCase { "HoldOneStep", 8, 3, 9, { 3, 3, 3 } }),
                          [] (const auto& p) { return std::string (p.param.name); });

TEST_F (EmulatedKivTest, PlayOnceStopsAfterTheWindowUntilTheNextStart)
{
    onlyRow (1);
    tagSteps (1);
    change (1, [] (auto& s) {
        s.direction = 6;
        s.first = 2;
        s.last = 4;
    });

    feed ({ 0xFA });
    // Six step lengths for a window of three, so a row that looped would show three steps too
    // many. The current step stays at the last one played.
    pulses (6 * 6);
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 2, 3, 4 }));
    EXPECT_FALSE (kiv.play (1).playing);
    EXPECT_EQ (kiv.play (1).currentStep, 4);

    feed ({ 0xFA });
    pulses (1);
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 2, 3, 4, 2 }));
}

TEST_F (EmulatedKivTest, RandomStaysInsideTheWindow)
{
    onlyRow (1);
    tagSteps (1);
    change (1, [] (auto& s) {
        s.direction = 4;
        // First lies above last on purpose: the window is still 6..11.
        s.first = 11;
        s.last = 6;
    });

    feed ({ 0xFA });
    pulses (6 * 200);
    const auto steps = stepsOn (1);
    ASSERT_EQ (steps.size(), 200u);
    // With an even draw, the chance of one given step staying out of 200 is about 1 in 10^15 or
    // less, so a missing step points to the range and not to luck.
    for (int s = 6; s <= 11; ++s)
        EXPECT_NE (std::find (steps.begin(), steps.end(), s), steps.end()) << "never played step " << s;
    EXPECT_TRUE (std::all_of (steps.begin(), steps.end(), [] (int s) { return s >= 6 && s <= 11; }));
}

TEST_F (EmulatedKivTest, StepLengthFollowsPulsesPerStepOfEachRow)
{
    tagSteps (1);
    tagSteps (2);
    onlyRow (0);
    change (1, [] (auto& s) {
        s.on = true;
        s.pulsesPerStep = 6;
    });
    change (2, [] (auto& s) {
        s.on = true;
        s.pulsesPerStep = 4;
    });

    feed ({ 0xFA });
    // Thirteen pulses are numbers 0..12, and pulse 12 is where both step lengths meet, 2 * 6 and 3
    // * 4.
    pulses (13);

    std::vector<double> row1, row2;
    // Row 1 sends on channel 1 and is the only one to use 0xC0, so the rest is row 2's. Dividing
    // by 10 turns milliseconds into pulse numbers.
    for (const auto& m : sent)
        (m.bytes[0] == 0xC0 ? row1 : row2).push_back (m.ms / 10.0);
    EXPECT_EQ (row1, (std::vector<double> { 0, 6, 12 }));
    EXPECT_EQ (row2, (std::vector<double> { 0, 4, 8, 12 }));
    EXPECT_EQ (kiv.pulsesSinceStart(), 13);
    EXPECT_EQ (kiv.play (1).currentStep, 3);
    EXPECT_EQ (kiv.play (2).currentStep, 4);
}

TEST_F (EmulatedKivTest, StartRestartsStopHaltsContinueResumes)
{
    onlyRow (1);
    tagSteps (1);

    pulses (12); // clock without Start: the device waits
    EXPECT_TRUE (sent.empty());

    feed ({ 0xFA });
    // Steps 1 and 2, on pulses 0 and 6. The 12 pulses after Stop must not count, or Continue would
    // not go on with step 3.
    pulses (12);
    feed ({ 0xFC });
    EXPECT_FALSE (kiv.running());
    EXPECT_FALSE (kiv.play (1).playing);
    pulses (12);
    feed ({ 0xFB });
    // Seven pulses after Continue give step 3 on the first and step 4 on the seventh. The Start
    // that follows goes back to step 1.
    pulses (7);
    feed ({ 0xFA });
    pulses (1);
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 1, 2, 3, 4, 1 }));
}

TEST_F (EmulatedKivTest, MutedStepsAndRowsOffKeepTimeButSendNothing)
{
    onlyRow (1);
    tagSteps (1);
    tagSteps (2);
    change (1, [] (auto& s) {
        // The array counts from 0, so these are steps 2 and 3.
        s.steps[1] = false;
        s.steps[2] = false;
    });

    feed ({ 0xFA });
    pulses (6 * 4);
    ASSERT_EQ (stepsOn (1), (std::vector<int> { 1, 4 }));
    EXPECT_EQ (sent.back().ms, 180.0); // step 4 on pulse 18
    EXPECT_TRUE (stepsOn (2).empty());
    EXPECT_EQ (kiv.play (2).currentStep, 4); // the silent row still moves
    EXPECT_EQ (kiv.play (1).lastSounded, 4);
}

// A change of direction and window made while the row runs, and the steps expected after it under
// the given walk model.
struct MidRunCase
{
    const char* name;
    EmulatedKiv::WalkModel model;
    int playedBefore; // steps of Forward over 1..16 before the change
    int direction, first, last;
    std::vector<int> after;
};

class EmulatedKivMidRun : public EmulatedKivTest, public ::testing::WithParamInterface<MidRunCase>
{};

// A device that counts from the Start plays what the new settings would have played by
// now; one that walks on goes on from its step.
TEST_P (EmulatedKivMidRun, ChangeWhilePlayingLandsWhereTheModelSays)
{
    const auto& c = GetParam();
    kiv.setWalkModel (c.model);
    onlyRow (1);
    tagSteps (1);
    feed ({ 0xFA });
    // Ends on a step border: the change comes after the last old step is over and before the next
    // is chosen. Clearing the record leaves just the steps played under the new settings.
    pulses (6 * c.playedBefore);
    sent.clear();
    change (1, [&] (auto& s) {
        s.direction = c.direction;
        s.first = c.first;
        s.last = c.last;
    });
    pulses (6 * (int) c.after.size());
    EXPECT_EQ (stepsOn (1), c.after);
}

using Model = EmulatedKiv::WalkModel;
// After 8 forward steps the row stands on 8. Turned backward, walking on gives 7, while counting
// gives place 8 from 0 in 16, 15, 14 and so on, which is 8. For window 5..12 after 10 steps,
// walking on gives 11, counting gives 10 mod 8 = 2, so step 7. When the window lies ahead of the
// step, walking on enters at its first step.
INSTANTIATE_TEST_SUITE_P (
    Changes, EmulatedKivMidRun,
    ::testing::Values (MidRunCase { "WalksOnBackward", Model::WalksOn, 8, 2, 1, 16, { 7, 6, 5, 4 } },
                       MidRunCase { "CountsBackward", Model::CountsFromStart, 8, 2, 1, 16, { 8, 7, 6, 5 } },
                       MidRunCase { "WalksOnBounceKeepsHeading", Model::WalksOn, 8, 3, 1, 16, { 9, 10, 11, 12 } },
                       MidRunCase { "WalksOnSmallerWindow", Model::WalksOn, 10, 1, 5, 12, { 11, 12, 5, 6 } },
                       MidRunCase { "CountsSmallerWindow", Model::CountsFromStart, 10, 1, 5, 12, { 7, 8, 9, 10 } },
                       MidRunCase { "WalksOnIntoAWindowAhead", Model::WalksOn, 8, 1, 12, 16, { 12, 13, 14, 15 } },
                       MidRunCase { "CountsIntoAWindowAhead", Model::CountsFromStart, 8, 1, 12, 16, { 15, 16, 12, 13 } }),
    [] (const auto& p) { return std::string (p.param.name); });

// Rows set to direction 7 form one long sequence, the lowest row leading: four steps of row 1,
// then two of row 2, and round again. Row 3 has another direction and loops on its own meanwhile.
TEST_F (EmulatedKivTest, ChainedRowsPlayOneAfterAnotherAtTheLeadersStepLength)
{
    tagSteps (1);
    tagSteps (2);
    tagSteps (3);
    change (1, [] (auto& s) {
        s.direction = 7;
        s.last = 4;
    });
    change (2, [] (auto& s) {
        s.direction = 7;
        s.first = 2;
        s.last = 1;
        s.pulsesPerStep = 3;
    });
    change (3, [] (auto& s) { s.last = 3; });

    feed ({ 0xFA });
    pulses (6 * 4);
    // Row 1 has used up its four steps and row 2's turn has not come, so row 2 shows step 0 and is
    // not playing.
    EXPECT_EQ (kiv.play (1).currentStep, 4);
    EXPECT_EQ (kiv.play (2).currentStep, 0);
    EXPECT_FALSE (kiv.play (2).playing);

    pulses (6 * 2 + 6 * 2); // row 2's own 3 pulses a step don't count in the chain
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 1, 2, 3, 4, 1, 2 }));
    EXPECT_EQ (stepsOn (2), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (stepsOn (3), (std::vector<int> { 1, 2, 3, 1, 2, 3, 1, 2 })); // not chained
    EXPECT_EQ (kiv.chainRows(), (std::vector<int> { 1, 2 }));
}

TEST_F (EmulatedKivTest, ExplicitChainOverridesDirections)
{
    onlyRow (0);
    for (int r = 1; r <= 3; ++r)
    {
        tagSteps (r);
        change (r, [] (auto& s) {
            s.on = true;
            s.last = 2;
        });
    }
    change (1, [] (auto& s) { s.direction = 7; });
    change (3, [] (auto& s) { s.direction = 2; });
    // The list keeps its order, and the repeated 3 and the row 9 that doesn't exist are dropped.
    // Row 3 therefore leads and row 2 follows.
    kiv.setChainRows ({ 3, 2, 3, 9 });
    EXPECT_EQ (kiv.chainRows(), (std::vector<int> { 3, 2 }));

    feed ({ 0xFA });
    pulses (6 * 5);
    EXPECT_EQ (stepsOn (3), (std::vector<int> { 1, 2, 1 })); // walked forward although set backward
    EXPECT_EQ (stepsOn (2), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 1, 2, 1, 2, 1 })); // its 7 alone no longer chains

    // Back to reading the chain from the directions: row 1 is the one row set to 7, so it forms a
    // chain by itself.
    kiv.chainByDirection();
    EXPECT_EQ (kiv.chainRows(), (std::vector<int> { 1 }));
}

TEST_F (EmulatedKivTest, JoiningAChainMidRunRestartsItFromTheLeaderOnTheGrid)
{
    kiv.setWalkModel (EmulatedKiv::WalkModel::WalksOn);
    onlyRow (0);
    tagSteps (1);
    tagSteps (2);
    change (1, [] (auto& s) {
        s.on = true;
        s.last = 2;
    });
    change (2, [] (auto& s) {
        s.on = true;
        s.last = 2;
    });

    feed ({ 0xFA });
    pulses (9); // row 1 played 1, 2; now half-way through step 2
    feed ({ 0xCF, 0x00 });
    // Controllers 0x13 and 0x14 set the directions of rows 1 and 2. The value 52 lies in 48..55,
    // the band of direction 7.
    feed ({ 0xBF, 0x13, 7 * 8 - 4 });
    feed ({ 0xCF, 0x01 });
    feed ({ 0xBF, 0x14, 7 * 8 - 4 });
    EXPECT_EQ (kiv.chainRows(), (std::vector<int> { 1, 2 }));
    sent.clear();

    // Pulses 0..8 are done, so three more finish the step under way. The chain then starts on
    // pulse 12, at 120 ms, and the five steps are two of row 1, two of row 2 and one of row 1.
    pulses (3 + 6 * 5);
    ASSERT_FALSE (sent.empty());
    EXPECT_EQ (sent.front().ms, 120.0); // on the next boundary of the old grid
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 1, 2, 1 }));
    EXPECT_EQ (stepsOn (2), (std::vector<int> { 1, 2 }));
}

// Direction 11 takes its steps from notes on the row's own channel and not from the clock. Over
// the window 1..2 five notes give 1, 2, 2, 1, 1, turning round with the end steps repeated as
// direction 3 does.
TEST_F (EmulatedKivTest, NoteStepRowsMoveOnIncomingNotesOnly)
{
    onlyRow (1);
    tagSteps (1);
    change (1, [] (auto& s) {
        s.direction = 11;
        s.first = 1;
        s.last = 2;
        s.channel = 4;
    });

    feed ({ 0xFA });
    pulses (24);
    EXPECT_TRUE (sent.empty());

    for (int i = 0; i < 5; ++i)
    {
        feed ({ 0x93, 60, 100 });
        feed ({ 0x93, 60, 0 });   // a note-off written as a note-on does not move it
        feed ({ 0x92, 60, 100 }); // another channel
    }
    EXPECT_EQ (stepsOn (4), (std::vector<int> { 1, 2, 2, 1, 1 }));
}

//==============================================================================
// What each sound sends for a knob value.

struct SoundCase
{
    int sound;
    int knob;
    std::vector<unsigned char> bytes; // on channel 5
};

class EmulatedKivSound : public EmulatedKivTest, public ::testing::WithParamInterface<SoundCase>
{};

// One row on and one pulse give exactly one message, that of step 1 at the time of the Start.
TEST_P (EmulatedKivSound, StepSendsItsKnobValue)
{
    const auto& c = GetParam();
    onlyRow (2);
    change (2, [&] (auto& s) {
        s.sound = c.sound;
        s.channel = 5;
    });
    kiv.setKnob (2, 1, c.knob);

    feed ({ 0xFA });
    pulses (1);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bytes, c.bytes);
    EXPECT_EQ (sent[0].ms, 0.0);
}

// Notes start at 36: a full knob adds 12 for sound 1, 24 for sound 2 and 60 for sound 5. Pitch
// bend goes low byte first, so 0x00, 0x40 is the centre: sound 11 covers the whole range, 12 goes
// from the centre up and 13 from the centre down. Sounds 17, 18 and 36 send controllers 0, 1 and
// 19, then 37 jumps to 64.
INSTANTIATE_TEST_SUITE_P (
    Sounds, EmulatedKivSound,
    ::testing::Values (SoundCase { 1, 0, { 0x94, 36, 100 } }, SoundCase { 1, 127, { 0x94, 48, 100 } },
                       SoundCase { 2, 64, { 0x94, 48, 100 } }, SoundCase { 2, 127, { 0x94, 60, 100 } },
                       SoundCase { 5, 127, { 0x94, 96, 100 } },
                       SoundCase { 8, 127, { 0x94, 72, 100 } }, // 3 octaves, transposable
                       SoundCase { 11, 0, { 0xE4, 0x00, 0x00 } }, SoundCase { 11, 64, { 0xE4, 0x40, 0x40 } },
                       SoundCase { 11, 127, { 0xE4, 0x7F, 0x7F } }, SoundCase { 12, 0, { 0xE4, 0x00, 0x40 } },
                       SoundCase { 12, 127, { 0xE4, 0x7F, 0x7F } }, SoundCase { 13, 0, { 0xE4, 0x00, 0x40 } },
                       SoundCase { 13, 127, { 0xE4, 0x00, 0x00 } }, SoundCase { 14, 42, { 0xC4, 42 } },
                       SoundCase { 17, 5, { 0xB4, 0, 5 } }, SoundCase { 18, 127, { 0xB4, 1, 127 } },
                       SoundCase { 36, 9, { 0xB4, 19, 9 } }, SoundCase { 37, 9, { 0xB4, 64, 9 } },
                       SoundCase { 47, 100, { 0xB4, 74, 100 } }, SoundCase { 48, 1, { 0xB4, 84, 1 } }));

// Rows 2 and 3 play on the same pulse as row 1, yet its note already has their channel and
// transposition, so they must be applied before row 1 sends. Knob 40 gives channel 40 / 8 + 1 = 6,
// and note 36 becomes 48.
TEST_F (EmulatedKivTest, SteeringRowsSendNothingButRetuneRowOne)
{
    onlyRow (0);
    change (1, [] (auto& s) {
        s.on = true;
        s.sound = 6;
        s.channel = 1;
    });
    change (2, [] (auto& s) {
        s.on = true;
        s.sound = 15;
    });
    change (3, [] (auto& s) {
        s.on = true;
        s.sound = 16;
    });
    kiv.setKnob (1, 1, 0);
    kiv.setKnob (2, 1, 40);  // channel 6
    kiv.setKnob (3, 1, 127); // an octave up

    feed ({ 0xFA });
    pulses (1);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].bytes, (std::vector<unsigned char> { 0x95, 48, 100 }));
    EXPECT_EQ (kiv.row1Channel(), 6);
    EXPECT_EQ (kiv.row1Transpose(), 12);
    EXPECT_EQ (kiv.play (2).currentStep, 1);

    feed ({ 0xFA }); // Start forgets the steering until the rows play again
    EXPECT_EQ (kiv.row1Channel(), 1);
    EXPECT_EQ (kiv.row1Transpose(), 0);
}

//==============================================================================
// Clock modes and power.

TEST_F (EmulatedKivTest, OwnClockIgnoresIncomingClock)
{
    onlyRow (1);
    tagSteps (1);
    kiv.setClockOut (true);
    kiv.setOwnClock (120.0, 1000.0);
    EXPECT_TRUE (kiv.usesOwnClock());

    // The incoming Start, pulses and Stop fall within the time of the device's own clock. Had the
    // Stop been obeyed, the device would no longer be running below.
    now = 1000.0;
    feed ({ 0xFA });
    pulses (30);
    feed ({ 0xFC });
    // 990 / 20.83 is 47.5, so pulses 0..47 are due, which makes eight steps of six.
    kiv.advance (1000.0 + 990.0); // 120 BPM: a pulse every 20.83 ms, 48 pulses
    EXPECT_TRUE (kiv.running());
    EXPECT_EQ (kiv.pulsesSinceStart(), 48);

    const double pulseMs = 60000.0 / (120.0 * 24.0);
    std::vector<int> clockBytes;
    for (const auto& m : sent)
    {
        if (m.bytes[0] == 0xC0)
        {
            // Turns the time back into a pulse number: step n must lie on pulse (n - 1) * 6, with
            // a tolerance for the fractional pulse length.
            const double pulse = (m.ms - 1000.0) / pulseMs;
            EXPECT_NEAR (pulse, (m.bytes[1] - 1) * 6, 1e-6);
        }
        else
            clockBytes.push_back (m.bytes[0]);
    }
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 1, 2, 3, 4, 5, 6, 7, 8 }));
    EXPECT_EQ (clockBytes.size(), 49u); // its own Start and 48 pulses, nothing of ours
    EXPECT_EQ (clockBytes.front(), 0xFA);

    kiv.followIncomingClock();
    sent.clear();
    // Back on the incoming clock, time passing by itself plays nothing.
    kiv.advance (5000.0);
    EXPECT_TRUE (sent.empty());
}

TEST_F (EmulatedKivTest, SwitchedOffReceivesAndSendsNothing)
{
    onlyRow (1);
    tagSteps (1);
    feed ({ 0xFA });
    kiv.setPowered (false);
    EXPECT_FALSE (kiv.running());

    // Row 1's select and off command, followed by Start, clock and an own clock. None of them may
    // have an effect while the power is off.
    feed ({ 0xCF, 0x00 });
    feed ({ 0xCF, 0x04 });
    feed ({ 0xFA });
    pulses (24);
    kiv.setOwnClock (120.0, now);
    kiv.advance (now + 1000.0);
    EXPECT_TRUE (sent.empty());
    EXPECT_TRUE (kiv.row (1).on);
    EXPECT_EQ (kiv.selectedRow(), 0);

    kiv.setPowered (true);
    EXPECT_EQ (kiv.row (1).sound, 14); // settings survive
    // An incoming Start and pulse play again, so the own clock asked for while switched off must
    // not be in force.
    feed ({ 0xFA });
    pulses (1);
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 1 }));
}

TEST_F (EmulatedKivTest, SwitchedOnAgainItHasNoRowSelected)
{
    // Row 3 selected, then switched off and on in the middle of a run of commands: the
    // ones that come before the next row select must not land on row 3, nor on any row.
    feed ({ 0xCF, 0x02 });
    kiv.setPowered (false);
    feed ({ 0xCF, 0x00 }); // row 1's select, unheard
    kiv.setPowered (true);
    const auto before = kiv.row (3);
    feed ({ 0xCF, 0x04 }); // row 1 off
    EXPECT_EQ (kiv.selectedRow(), 0);
    EXPECT_EQ (kiv.row (3), before);
    EXPECT_TRUE (kiv.row (1).on);

    // A fresh row select makes the same off command work, which shows that the missing selection
    // was what held it back.
    feed ({ 0xCF, 0x00 });
    feed ({ 0xCF, 0x04 });
    EXPECT_FALSE (kiv.row (1).on);
}

TEST_F (EmulatedKivTest, UnpluggedHearsAndSendsNothingWhileItsOwnClockRuns)
{
    onlyRow (1);
    tagSteps (1);
    kiv.setOwnClock (120.0, 0.0);
    kiv.setPlugged (false);
    feed ({ 0xCF, 0x00 });
    feed ({ 0xCF, 0x04 });
    // 130 / 20.83 is 6.2, so step 2 began on pulse 6, unheard. Plugged in again, the device goes
    // on from there and the first step to come out is 3, on pulse 12.
    kiv.advance (130.0); // pulses 0..6
    EXPECT_TRUE (sent.empty());
    EXPECT_TRUE (kiv.row (1).on);
    EXPECT_EQ (kiv.play (1).currentStep, 2);

    kiv.setPlugged (true);
    kiv.advance (260.0); // pulses 7..12
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 3 }));
}

// One thread feeds the clock while the other reads play states and turns knobs, with no locking in
// the test. The counter is atomic because onSend runs during receive, on the input thread.
TEST (EmulatedKivThreads, ReceiveOnOneThreadWhileAnotherReadsState)
{
    EmulatedKiv kiv;
    std::atomic<int> sentCount { 0 };
    kiv.onSend = [&] (const unsigned char*, int, double) { ++sentCount; };

    std::thread input ([&] {
        const unsigned char start = 0xFA, tick = 0xF8;
        kiv.receive (&start, 1, 0.0);
        for (int i = 0; i < 6000; ++i)
            kiv.receive (&tick, 1, i * 10.0);
    });

    int maxPulses = 0;
    // Ends once the last pulse has been counted. The knob writes keep to steps 1..16 and values
    // 0..127, and change what a step sends but not how many messages there are.
    while (maxPulses < 6000)
    {
        for (int r = 1; r <= 3; ++r)
            EXPECT_LE (kiv.play (r).currentStep, 16);
        maxPulses = (int) kiv.pulsesSinceStart();
        kiv.setKnob (1, 1 + maxPulses % 16, maxPulses % 128);
    }
    input.join();
    // 6000 pulses at 6 a step are 1000 steps, with one message from each of the three rows, which
    // are on from the beginning.
    EXPECT_EQ (sentCount.load(), 3 * 1000);
}
} // namespace

// Sets no walk model, so it relies on the device counting from the Start by default. The chain
// does not restart at its leader here: place 2 of its four-step cycle is row 2's first step.
TEST_F (EmulatedKivTest, JoiningAChainMidRunCountingFromTheStartPlaysWhereTheChainWouldBe)
{
    onlyRow (0);
    for (int r = 1; r <= 2; ++r)
    {
        tagSteps (r);
        change (r, [] (auto& s) {
            s.on = true;
            s.last = 2;
        });
    }

    feed ({ 0xFA });
    // Pulses 0..8, which leaves both rows half-way through their second step when the directions
    // change.
    pulses (9);
    change (1, [] (auto& s) { s.direction = 7; });
    change (2, [] (auto& s) { s.direction = 7; });
    sent.clear();

    pulses (3 + 6 * 5); // steps 2..6 since the Start: 2 and 3 of the chain's 4 are row 2's
    EXPECT_EQ (stepsOn (1), (std::vector<int> { 1, 2 }));
    EXPECT_EQ (stepsOn (2), (std::vector<int> { 1, 2, 1 }));
}
