/*
 * Checks the byte messages that Encoder builds for a remote-controlled MIDI device. A table of
 * cases pairs one Encoder call with the exact bytes it must return, and one parameterised test
 * runs them all, comparing both sides as hex text. Three further tests cover what single examples
 * cannot: how the remote channel shapes the status bytes, that no two settings of a row share a
 * command number, and that controller values sit in the middle of their bands. Each test body
 * builds its own Encoder, so nothing carries over between cases.
 */
#include "device/Encoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>

using namespace kiv;

namespace
{
using kiv::Encoder;
using kiv::MessageList;

struct EncoderCase
{
    const char* name;
    // Copied into the Encoder before the call. Values outside 1..16 are allowed here on purpose,
    // since several cases check the clamping: -5 and 0 must act as channel 1, and 17 as channel
    // 16.
    int remote;
    // Takes the Encoder as const, so a case can call its builders but cannot change its channel.
    std::function<MessageList (const Encoder&)> build;
    // An empty list means that the call must produce no message at all, as for the value 0 that
    // keeps a setting or an event number past 48.
    MessageList expected;
};

// Writes each message in its own brackets, so that a failure shows readable bytes and two messages
// cannot pass for one longer one. { { 0xCF, 0x01 }, { 0xCF, 0x03 } } becomes "[CF 01][CF 03]", and
// an empty list becomes an empty string.
std::string hex (const MessageList& list)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;

    for (const auto& m : list)
    {
        s += "[";
        for (size_t i = 0; i < m.size(); ++i)
        {
            if (i > 0)
                s += " ";
            // The high four bits pick the first digit and the low four the second: 0xBF gives 11
            // and 15, hence "BF".
            s += digits[m[i] >> 4];
            s += digits[m[i] & 15];
        }
        s += "]";
    }

    return s;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// EncoderCase. Without it a failing case would be printed as raw bytes of the struct.
void PrintTo (const EncoderCase& c, std::ostream* os) { *os << c.name; }

class EncoderCases : public ::testing::TestWithParam<EncoderCase>
{};

TEST_P (EncoderCases, BuildsExactBytes)
{
    const auto& c = GetParam();
    Encoder e;
    e.remote = c.remote;
    // Comparing the text covers the number of messages, their lengths and their order along with
    // the bytes.
    EXPECT_EQ (hex (c.build (e)), hex (c.expected));
}

// Every setting the device understands, on channel 16 (C/B status 0xCF/0xBF) unless
// the case is about the channel, with the edges of each value range.
const EncoderCase encoderCases[] = {
    { "RowOn", 16, [] (const Encoder& e) { return e.rowOn (2, true); }, { { 0xCF, 0x01 }, { 0xCF, 0x03 } } },
    { "RowOff", 16, [] (const Encoder& e) { return e.rowOn (3, false); }, { { 0xCF, 0x02 }, { 0xCF, 0x04 } } },
    { "StepFirstOn", 1, [] (const Encoder& e) { return e.step (1, 1, true); }, { { 0xC0, 0x00 }, { 0xC0, 16 } } },
    { "StepLastOn", 1, [] (const Encoder& e) { return e.step (1, 16, true); }, { { 0xC0, 0x00 }, { 0xC0, 31 } } },
    { "StepFirstOff", 1, [] (const Encoder& e) { return e.step (1, 1, false); }, { { 0xC0, 0x00 }, { 0xC0, 32 } } },
    { "StepLastOff", 1, [] (const Encoder& e) { return e.step (1, 16, false); }, { { 0xC0, 0x00 }, { 0xC0, 47 } } },
    { "FirstStep1", 16, [] (const Encoder& e) { return e.first (2, 1); }, { { 0xCF, 0x01 }, { 0xCF, 48 } } },
    { "FirstStep16", 16, [] (const Encoder& e) { return e.first (2, 16); }, { { 0xCF, 0x01 }, { 0xCF, 63 } } },
    { "LastStep1", 16, [] (const Encoder& e) { return e.last (3, 1); }, { { 0xCF, 0x02 }, { 0xCF, 64 } } },
    { "LastStep16", 16, [] (const Encoder& e) { return e.last (3, 16); }, { { 0xCF, 0x02 }, { 0xCF, 79 } } },
    { "EventNotes", 16, [] (const Encoder& e) { return e.event (1, 1); }, { { 0xCF, 0x00 }, { 0xCF, 112 } } },
    { "EventRow1Transpose", 16, [] (const Encoder& e) { return e.event (1, 16); }, { { 0xCF, 0x00 }, { 0xCF, 127 } } },
    { "EventFirstCC", 16, [] (const Encoder& e) { return e.event (1, 17); }, { { 0xCF, 0x00 }, { 0xCF, 80 } } },
    { "EventLastCC", 16, [] (const Encoder& e) { return e.event (1, 48); }, { { 0xCF, 0x00 }, { 0xCF, 111 } } },
    { "EventKeep", 16, [] (const Encoder& e) { return e.event (1, 0); }, {} },
    { "EventPastList", 16, [] (const Encoder& e) { return e.event (1, 49); }, {} },
    { "ModeForward", 16, [] (const Encoder& e) { return e.mode (1, 1); }, { { 0xCF, 0x00 }, { 0xCF, 8 } } },
    { "ModeRandom", 16, [] (const Encoder& e) { return e.mode (3, 4); }, { { 0xCF, 0x02 }, { 0xCF, 0x0B } } },
    { "ModeBounceNoRepeat", 16, [] (const Encoder& e) { return e.mode (3, 5); }, { { 0xBF, 0x15, 0x24 } } },
    { "ModeChain", 16, [] (const Encoder& e) { return e.mode (2, 7); }, { { 0xBF, 20, 52 } } },
    { "ModeLastNoteStep", 16, [] (const Encoder& e) { return e.mode (1, 13); }, { { 0xBF, 0x13, 0x64 } } },
    { "ModeKeep", 16, [] (const Encoder& e) { return e.mode (3, 0); }, {} },
    { "ModePastList", 16, [] (const Encoder& e) { return e.mode (3, 14); }, {} },
    { "ModeNegative", 16, [] (const Encoder& e) { return e.mode (3, -1); }, {} },
    { "Channel1", 16, [] (const Encoder& e) { return e.channel (1, 1); }, { { 0xBF, 22, 4 } } },
    { "Channel16", 16, [] (const Encoder& e) { return e.channel (2, 16); }, { { 0xBF, 0x17, 0x7C } } },
    { "ChannelAbove16Saturates", 16, [] (const Encoder& e) { return e.channel (3, 17); }, { { 0xBF, 24, 127 } } },
    { "ChannelKeep", 16, [] (const Encoder& e) { return e.channel (2, 0); }, {} },
    { "ChannelNegative", 16, [] (const Encoder& e) { return e.channel (2, -3); }, {} },
    { "SynthSoundLowest", 16, [] (const Encoder& e) { return e.synthSound (1, 1); }, { { 0xBF, 28, 0 } } },
    { "SynthSoundHighest", 16, [] (const Encoder& e) { return e.synthSound (3, 128); }, { { 0xBF, 30, 127 } } },
    { "SynthSoundAboveRangeSaturates",
      16,
      [] (const Encoder& e) { return e.synthSound (2, 500); },
      { { 0xBF, 29, 127 } } },
    { "SynthSoundKeep", 16, [] (const Encoder& e) { return e.synthSound (2, 0); }, {} },
    { "SynthSoundNegative", 16, [] (const Encoder& e) { return e.synthSound (2, -1); }, {} },
    // The remote channel is clamped into 1..16.
    { "RemoteMiddleChannel", 10, [] (const Encoder& e) { return e.rowOn (1, true); }, { { 0xC9, 0x00 }, { 0xC9, 3 } } },
    { "RemoteZeroIsChannel1", 0, [] (const Encoder& e) { return e.rowOn (1, true); }, { { 0xC0, 0x00 }, { 0xC0, 3 } } },
    { "RemoteNegativeIsChannel1", -5, [] (const Encoder& e) { return e.channel (1, 2); }, { { 0xB0, 22, 12 } } },
    { "Remote17IsChannel16", 17, [] (const Encoder& e) { return e.mode (1, 6); }, { { 0xBF, 19, 44 } } },
    // Row 0 selects row 1 in program commands but shifts the controller numbers.
    { "Row0SelectsFirstRow", 16, [] (const Encoder& e) { return e.rowOn (0, true); }, { { 0xCF, 0x00 }, { 0xCF, 3 } } },
    { "Row0ModeController", 16, [] (const Encoder& e) { return e.mode (0, 5); }, { { 0xBF, 18, 36 } } },
    { "Row0ChannelController", 16, [] (const Encoder& e) { return e.channel (0, 1); }, { { 0xBF, 21, 4 } } },
    { "RowSelectClampedTo127",
      16,
      [] (const Encoder& e) { return e.rowOn (300, true); },
      { { 0xCF, 127 }, { 0xCF, 3 } } },
    { "StepOutOfRangeClamped",
      16,
      [] (const Encoder& e) { return e.step (1, 200, false); },
      { { 0xCF, 0x00 }, { 0xCF, 127 } } },
};

// The case name becomes the end of the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (Protocol, EncoderCases, ::testing::ValuesIn (encoderCases),
                          [] (const ::testing::TestParamInfo<EncoderCase>& c) { return std::string (c.param.name); });

TEST (Encoder, StatusBytesFollowRemoteChannel)
{
    // Both status bytes carry the channel less one in their low four bits: remote 2 gives 0xC1 and
    // 0xB1. The rows around 1 and 16 pin the clamping at both ends, and 1000 shows that a large
    // value does not spill into the high bits.
    const struct
    {
        int remote;
        unsigned char program, control;
    } cases[] = {
        { -1, 0xC0, 0xB0 }, { 0, 0xC0, 0xB0 },  { 1, 0xC0, 0xB0 },    { 2, 0xC1, 0xB1 },
        { 16, 0xCF, 0xBF }, { 17, 0xCF, 0xBF }, { 1000, 0xCF, 0xBF },
    };

    for (const auto& c : cases)
    {
        Encoder e;
        e.remote = c.remote;
        EXPECT_EQ (e.programStatus(), c.program) << "remote " << c.remote;
        EXPECT_EQ (e.controlStatus(), c.control) << "remote " << c.remote;
    }
}

// The device tells settings apart only by the command program number: no two settings
// of a row may share one, and the numbers the device leaves unused must stay unused.
TEST (Encoder, RowCommandsNeverCollide)
{
    Encoder e;
    // Holds the command numbers met so far, across all kinds of setting, so a clash between a step
    // and an event is found as well as one within a kind.
    std::set<int> seen;

    // The ASSERT checks leave just this lambda when they fail, so the remaining settings are still
    // collected and reported.
    auto collect = [&] (const MessageList& list, const std::string& what) {
        if (list.size() == 1)
            return; // a control change, no command number

        // An empty list fails here too, so a setting that wrongly encodes to nothing is not
        // skipped in silence.
        ASSERT_EQ (list.size(), 2u) << what;
        EXPECT_EQ (list[0], (kiv::Message { 0xCF, 0x01 })) << what;
        ASSERT_EQ (list[1].size(), 2u) << what;
        EXPECT_EQ (list[1][0], 0xCF) << what;
        // insert reports false in second when the number is already in the set, which is how a
        // duplicate shows itself.
        EXPECT_TRUE (seen.insert (list[1][1]).second) << what << " repeats command " << int (list[1][1]);
    };

    for (bool on : { true, false })
        collect (e.rowOn (2, on), "row on/off");

    for (int s = 1; s <= 16; ++s)
    {
        collect (e.step (2, s, true), "step on " + std::to_string (s));
        collect (e.step (2, s, false), "step off " + std::to_string (s));
        collect (e.first (2, s), "first " + std::to_string (s));
        collect (e.last (2, s), "last " + std::to_string (s));
    }

    // Modes 1 to 4 are program commands and add numbers 8 to 11. Modes 5 to 13 are single control
    // changes, which collect passes over.
    for (int m = 1; m <= 13; ++m)
        collect (e.mode (2, m), "mode " + std::to_string (m));

    for (int ev = 1; ev <= 48; ++ev)
        collect (e.event (2, ev), "event " + std::to_string (ev));

    // The sum is 2 for row on and off, 32 for steps, 16 each for first and last, 4 for modes and
    // 48 for events: 118 in all.
    EXPECT_EQ (seen.size(), 128u - 10u); // all but 0..2 (row selects), 5..7 and 12..15

    // The total alone would not notice a setting that moved onto an unused number and left its own
    // free, so the gaps are checked one by one.
    for (int unused : { 0, 1, 2, 5, 6, 7, 12, 13, 14, 15 })
        EXPECT_EQ (seen.count (unused), 0u) << unused;
}

// Directions 5..13 and channels 1..16 share one controller per row, each in the middle
// of its own 8-wide value band, so neighbouring values must land in neighbouring bands.
TEST (Encoder, ControllerValuesSitInTheMiddleOfTheirBands)
{
    Encoder e;

    for (int m = 5; m <= 13; ++m)
    {
        const auto list = e.mode (1, m);
        ASSERT_EQ (list.size(), 1u);
        // Mode 5 is sent as 36: 36 / 8 is 4, which is the mode less one, and the remainder 4 is
        // the middle of the band 32..39.
        EXPECT_EQ (list[0][2] / 8, m - 1) << "mode " << m;
        EXPECT_EQ (list[0][2] % 8, 4) << "mode " << m;
    }

    for (int c = 1; c <= 16; ++c)
    {
        const auto list = e.channel (3, c);
        ASSERT_EQ (list.size(), 1u);
        EXPECT_EQ (list[0][1], 24);
        // Channel 1 is sent as 4 and lies in band 0; channel 16 is sent as 124 and lies in band
        // 15, the last one below 128.
        EXPECT_EQ (list[0][2] / 8, c - 1) << "channel " << c;
        EXPECT_EQ (list[0][2] % 8, 4) << "channel " << c;
    }
}
} // namespace
