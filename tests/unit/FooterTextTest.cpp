// The front panel's footer: the status line with its row entries and the queue count,
// the alarm that wins, and the two lights.

#include "ui/FooterText.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kiv;

namespace
{
using ui::FooterFacts;

/** Both ports chosen and open, nothing wrong, all rows 1..16, no chain. */
FooterFacts connected()
{
    FooterFacts f;
    // The status line prints the open name and the alarm prints the chosen one, so both are set
    // here. A case can then clear the open name and still expect the alarm to name the port.
    f.openOut = f.outPortName = "Midi Out 2";
    f.openIn = f.inPortName = "Midi In 2";
    f.outputOpen = f.inputOpen = true;
    return f;
}

// Ends with the separator, so a case appends only its row entries. Port names appear in capitals
// here although the facts hold them in mixed case.
const char* const ports = "OUT  MIDI OUT 2   /   IN  MIDI IN 2   /   CLOCK  PLUGIN   /   ";

struct StatusCase
{
    const char* name;
    // Edits a fresh copy of connected(), so a case states only what differs from a healthy setup
    // and cannot affect the next one.
    std::function<void (FooterFacts&)> change;
    juce::String expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StatusCase. Without it a failure would print the raw bytes of the struct instead of the case
// name.
void PrintTo (const StatusCase& c, std::ostream* os) { *os << c.name; }

class StatusLine : public ::testing::TestWithParam<StatusCase>
{};

TEST_P (StatusLine, ShowsPortsClockAndRows)
{
    auto f = connected();
    GetParam().change (f);
    EXPECT_EQ (ui::statusLine (f), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P (
    Footer, StatusLine,
    ::testing::Values (StatusCase { "three_separate_rows", [] (FooterFacts&) {},
                                    juce::String (ports) + "ROW 1  16   ROW 2  16   ROW 3  16" },
                       StatusCase { "no_port_open",
                                    [] (FooterFacts& f) {
    // Empty open names alone give the two dashes: outputOpen and inputOpen are still true in this
    // case.
    f.openOut = f.openIn = {};
    f.clockSource = kiv::ClockSource::Host;
    f.host = "Ableton Live";
                                   },
                                    "OUT  --   /   IN  --   /   CLOCK  LIVE   /   ROW 1  16   ROW 2  16   ROW 3  16" },
                       StatusCase { "chain_1_2_with_a_short_row_2",
                                    [] (FooterFacts& f) {
    // Chain 1 joins rows 1 and 2. The arrays count from 0, so last[1] shortens row 2 to 1..8 and
    // the joined entry shows 16 + 8 = 24.
    f.chain = 1;
    f.last[1] = 8;
                                   },
                                    juce::String (ports) + "ROWS 1+2  24   ROW 3  16" },
    StatusCase { "chain_2_3",
                 [] (FooterFacts& f) {
    // Chain 2 joins rows 2 and 3. Row 3 now runs 5..16, which is 12 steps, so the entry shows 16 +
    // 12 = 28.
    f.chain = 2;
    f.first[2] = 5;
                },
                 juce::String (ports) + "ROW 1  16   ROWS 2+3  28" },
    StatusCase { "chain_all_is_one_entry",
                 [] (FooterFacts& f) {
    // Chain 3 joins all three rows: 4 + 16 + 16 = 36.
    f.chain = 3;
    f.last[0] = 4;
                },
                 juce::String (ports) + "ROWS 1+2+3  36" },
    StatusCase { "start_after_end_still_counts",
                 [] (FooterFacts& f) {
    // With the ends swapped the row covers 3..12, both included: 12 - 3 + 1 = 10, not a negative
    // count.
    f.first[0] = 12;
    f.last[0] = 3;
                },
                 juce::String (ports) + "ROW 1  10   ROW 2  16   ROW 3  16" },
    StatusCase { "queue_draining", [] (FooterFacts& f) { f.pending = 37; },
                 juce::String (ports) + "ROW 1  16   ROW 2  16   ROW 3  16   /   SENDING 37" },
    // Stopped, the dials show what was heard while the clock ran: the knobs may have moved.
    StatusCase { "stopped_with_knobs_heard", [] (FooterFacts& f) { f.knobsLastHeard = true; },
                 juce::String (ports) + "ROW 1  16   ROW 2  16   ROW 3  16   /   KNOBS AS LAST HEARD" },
    StatusCase { "stopped_while_the_queue_drains",
                 [] (FooterFacts& f) {
    // Both notes could apply, but the line has one place for them: the count of what is still
    // being sent wins over the knobs note.
    f.knobsLastHeard = true;
    f.pending = 2;
                },
                 juce::String (ports) + "ROW 1  16   ROW 2  16   ROW 3  16   /   SENDING 2" }));

//==============================================================================
struct AlarmCase
{
    const char* name;
    std::function<void (FooterFacts&)> change;
    juce::String alert;
    // Expected states of the lights for sending and receiving. FooterLight below ties the numbers
    // to colours: 0 idle, 1 good, 2 warn, 3 unplugged, 4 bad.
    int to, from;
};

void PrintTo (const AlarmCase& c, std::ostream* os) { *os << c.name; }

class AlarmAndLights : public ::testing::TestWithParam<AlarmCase>
{};

TEST_P (AlarmAndLights, FirstMatchWins)
{
    auto f = connected();
    GetParam().change (f);
    // No room is passed, so the alarm comes back uncut. The text and both lights are checked from
    // the same facts, because an alarm may change one light and leave the other.
    EXPECT_EQ (ui::alertLine (f), GetParam().alert);
    EXPECT_EQ (ui::toLightState (f), GetParam().to);
    EXPECT_EQ (ui::fromLightState (f), GetParam().from);
}

const juce::String silentText = "THE KIV IS SILENT.  CHECK: POWER ON  /  BOTH CABLES IN  /  DISPLAY SHOWS EtC";
const juce::String ownClockText = "THE KIV RUNS ON ITS OWN CLOCK.  CHECK: CABLE INTO ITS MIDI IN  /  DISPLAY SHOWS EtC";

auto closedOut (FooterFacts& f)
{
    // Leaves outPortName alone, so the alarm can still name the port. Whether it is missing or
    // busy is for the caller to set; closed with neither flag turns the light to 3 but gives no
    // alarm text.
    f.outputOpen = false;
    f.openOut = {};
}

INSTANTIATE_TEST_SUITE_P (
    Footer, AlarmAndLights,
    ::testing::Values (AlarmCase { "waiting_for_the_kiv", [] (FooterFacts&) {}, "", 0, 0 },
                       AlarmCase { "heard", [] (FooterFacts& f) { f.heard = true; }, "", 1, 1 },
                       AlarmCase { "nothing_chosen", [] (FooterFacts& f) { f = {}; }, "", 3, 3 },
                       AlarmCase { "output_unplugged",
                                   [] (FooterFacts& f) {
    f.outMissing = true;
    closedOut (f);
    // Hearing the KIV keeps the receiving light at 1 while the sending light shows 3: a lost
    // output says nothing about the input.
    f.heard = true;
                                  },
                                   "MIDI INTERFACE UNPLUGGED: MIDI OUT 2.  PLUG IT BACK IN", 3, 1 },
                       AlarmCase { "both_unplugged_names_both",
                                   [] (FooterFacts& f) {
    f.outMissing = f.inMissing = true;
    closedOut (f);
    f.inputOpen = false;
                                  },
                                   "MIDI INTERFACE UNPLUGGED: MIDI OUT 2 AND MIDI IN 2.  PLUG IT BACK IN", 3, 3 },
    AlarmCase { "input_unplugged",
                [] (FooterFacts& f) {
    // The mirror case: only the receiving light goes to 3, and the sending light keeps waiting at
    // 0.
    f.inMissing = true;
    f.inputOpen = false;
               },
                "MIDI INTERFACE UNPLUGGED: MIDI IN 2.  PLUG IT BACK IN", 0, 3 },
    AlarmCase { "chosen_but_failing_to_open", [] (FooterFacts& f) { closedOut (f); }, "", 3, 0 },
    AlarmCase { "another_instance_sends_there",
                [] (FooterFacts& f) {
    closedOut (f);
    f.outBusy = true;
    f.heard = true;
               },
                "ANOTHER KIV REMOTE SENDS TO MIDI OUT 2.  THIS ONE WAITS ITS TURN", 3, 1 },
    AlarmCase { "unplugged_beats_another_instance",
                [] (FooterFacts& f) {
    closedOut (f);
    // Both reasons hold at once. The unplugged text must win, since waiting for a turn would not
    // bring the port back.
    f.outBusy = f.outMissing = true;
               },
                "MIDI INTERFACE UNPLUGGED: MIDI OUT 2.  PLUG IT BACK IN", 3, 0 },
    AlarmCase { "silent_beats_own_clock", [] (FooterFacts& f) { f.silent = f.ownClock = f.heard = true; }, silentText,
                2, 2 },
    AlarmCase { "own_clock_heard", [] (FooterFacts& f) { f.ownClock = f.heard = true; }, ownClockText, 4, 1 },
    AlarmCase { "own_clock_not_heard", [] (FooterFacts& f) { f.ownClock = true; }, ownClockText, 4, 0 },
    // The KIV answers and follows, but plays none of what it was sent: the sending
    // side is at fault, in both numbers the musician must compare.
    AlarmCase { "settings_ignored",
                [] (FooterFacts& f) {
    // kivChannel keeps its default here, so no earlier channel is known and the advice is to set
    // the KIV to the channel used for sending.
    f.settingsIgnored = f.heard = true;
    f.remoteChannel = 15;
               },
                "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL 15.  CHECK: REMOTE CHANNEL ON THE KIV IS 15 TOO", 2, 1 },
    // ... and was heard taking them on 16 before: the plug-in's own channel moved away.
    AlarmCase { "settings_ignored_since_ours_moved",
                [] (FooterFacts& f) {
    f.settingsIgnored = f.heard = true;
    f.remoteChannel = 15;
    // An earlier channel that differs from remoteChannel turns the advice round: the text now
    // names 16 as the channel to go back to in the settings.
    f.kivChannel = 16;
               },
                "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL 15.  CHECK: REMOTE CHANNEL IN SETTINGS BACK TO 16", 2, 1 },
    AlarmCase { "own_clock_beats_settings_ignored", [] (FooterFacts& f) { f.ownClock = f.settingsIgnored = f.heard = true; },
                ownClockText, 4, 1 }));

TEST (FooterLight, UnusableIsGreyAndOwnClockRedOutOfRangeLimited)
{
    using L = kiv::SetupLight;
    // Entry s + 1 belongs to state s, so the first entry is for -1 and the last for 5. Both lie
    // outside 0..4 and must take the light of the nearest valid state.
    const L expected[] = { L::Idle, L::Idle, L::Good, L::Warn, L::Unplugged, L::Bad, L::Bad };
    for (int s = -1; s <= 5; ++s)
        EXPECT_EQ (ui::footerLight (s), expected[s + 1]) << "state " << s;
}

// Room for a footer line, in characters (the text face is monospaced).
ui::LineFits room (int chars)
{
    // The width is captured by value, so the returned check stays valid after this function has
    // ended.
    return [chars] (const juce::String& line) { return line.length() <= chars; };
}

TEST (FooterFit, LongPortNamesAreCutLongerFirstAndTheRowsStay)
{
    auto f = connected();
    f.openOut = "USB MIDI Interface With A Long Name (Out)"; // 41 characters
    f.openIn = "Port 2 In";
    // Everything after the input name. Each expected line ends with it whole, so a cut that
    // reached the clock or the rows would fail.
    const juce::String rows = "   /   CLOCK  PLUGIN   /   ROW 1  16   ROW 2  16   ROW 3  16";
    // 126 characters: 41 and 9 for the two names and 76 for the rest. With the input name whole, a
    // room of 110 leaves 110 - 85 = 25 for the output name: 12, the ellipsis and 12.
    const auto full = ui::statusLine (f);

    struct Case
    {
        int chars;
        juce::String line;
    };
    // The ellipsis is built from its code point, so the test does not depend on the encoding of
    // the source file. It counts as one character of the line.
    const juce::String dots = juce::String::charToString ((juce::juce_wchar) 0x2026);
    const Case cases[] = {
        { full.length(), full },
        // Cut out of the middle: the end of a name often tells two ports apart.
        { full.length() - 1, "OUT  USB MIDI INTERFACE W" + dots + "H A LONG NAME (OUT)   /   IN  PORT 2 IN" + rows },
        { 110, "OUT  USB MIDI INT" + dots + "G NAME (OUT)   /   IN  PORT 2 IN" + rows },
        { 100, "OUT  USB MID" + dots + "E (OUT)   /   IN  PORT 2 IN" + rows },
        // Names keep eight characters: the short input name stays whole, and a room too
        // small is not met.
        { 95, "OUT  USB M" + dots + "OUT)   /   IN  PORT 2 IN" + rows },
        { 20, "OUT  USB " + dots + "OUT)   /   IN  PORT 2 IN" + rows },
    };

    for (const auto& c : cases)
    {
        // Adds the width to a failure message, as the cases share the same expectation.
        SCOPED_TRACE (c.chars);
        EXPECT_EQ (ui::statusLine (f, room (c.chars)), c.line);
    }

    // The alarm cuts its one name the same way.
    f.outMissing = true;
    // The alarm reads the chosen name, which is still the short one from connected(). The fixed
    // text takes 44 characters, so a room of 60 leaves 16 for the name: 8, the ellipsis and 7.
    f.outPortName = f.openOut;
    EXPECT_EQ (ui::alertLine (f, room (60)), "MIDI INTERFACE UNPLUGGED: USB MIDI" + dots + "E (OUT).  PLUG IT BACK IN");
    EXPECT_EQ (ui::alertLine (f, room (200)),
               "MIDI INTERFACE UNPLUGGED: USB MIDI INTERFACE WITH A LONG NAME (OUT).  PLUG IT BACK IN");
}
} // namespace

TEST (FooterFit, TwoPortsThatDifferOnlyAtTheEndStayApartWhenCut)
{
    // The names are 42 characters each and differ only in the last one. The rest of the line takes
    // 76, so a room of 100 leaves 24 for both and neither can stay whole.
    auto f = connected();
    f.openOut = "USB MIDI Interface With A Long Name Port 1";
    f.openIn = "USB MIDI Interface With A Long Name Port 2";
    const auto line = ui::statusLine (f, room (100));
    ASSERT_LE (line.length(), 100);

    const auto out = line.fromFirstOccurrenceOf ("OUT  ", false, false).upToFirstOccurrenceOf ("   /", false, false);
    // The first match is the input entry. PLUGIN further on is also followed by spaces and would
    // match too, so a search from the end would pick the wrong text.
    const auto in = line.fromFirstOccurrenceOf ("IN  ", false, false).upToFirstOccurrenceOf ("   /", false, false);
    EXPECT_NE (out, in) << line;
    // Being different is not enough: the digit that tells the ports apart has to be the part that
    // survives.
    EXPECT_TRUE (out.endsWith ("1")) << line;
    EXPECT_TRUE (in.endsWith ("2")) << line;
}
