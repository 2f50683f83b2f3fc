// The row panel's texts and rules as plain functions: the overlay line and its order of
// rules, dial labels, menu help, cell formatters, header texts and the CLEAR order.

#include "ui/RowPanelText.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kiv;

namespace
{
//==============================================================================
TEST (RowPanelText, DialLabels)
{
    // Kind picks which number the label is read from. Kind 1 names the note in d1, with note 60 as
    // C3: 61 / 12 is octave 5, less 2 gives 3, and the remainder 1 is C#, hence "C#3". Kind 2
    // prints d2. Kind 3 runs from -100 to 100 with the centre at 0, so v = 0.25 gives (0.25 - 0.5)
    // * 200 = -50. Kind 4 prints d1 + 1.
    const struct
    {
        // A negative v means no value yet and is tested before kind: the first two rows differ in
        // kind and both expect the dash. A v of 0 is a real value and must still give a label.
        float v;
        int kind, d1, d2;
        // An empty label differs from the dash: a value exists, but its kind, 0 or 7 here, is not
        // one the function can put into words.
        const char* label;
    } cases[] = {
        { -1.0f, 1, 60, 0, "\xe2\x80\x93" }, // nothing played yet: an en dash, whatever the kind
        { -1.0f, 0, 0, 0, "\xe2\x80\x93" },
        { 0.5f, 1, 61, 90, "C#3" },
        { 0.5f, 1, 60, 90, "C3" },
        { 0.0f, 1, 36, 90, "C1" },
        { 0.0f, 1, 0, 90, "C-2" },
        { 0.0f, 1, 11, 90, "B-2" },
        { 1.0f, 1, 127, 90, "G8" },
        { 0.3f, 2, 74, 38, "38" }, // a controller shows its value, not its number
        { 0.5f, 3, 0, 64, "0" },   // bend: centre
        { 1.0f, 3, 127, 127, "100" },
        { 0.0f, 3, 0, 0, "-100" },
        { 0.25f, 3, 0, 32, "-50" },
        { 0.0f, 4, 0, 0, "1" }, // programs count from 1
        { 1.0f, 4, 127, 0, "128" },
        { 0.5f, 0, 60, 0, "" }, // no kind recorded
        { 0.5f, 7, 60, 0, "" },
    };

    // The expected label is decoded as UTF-8 because the en dash is written as three raw bytes,
    // and juce::String's plain const char* constructor expects ASCII. EXPECT_EQ lets the loop go
    // on after a mismatch, so one run reports all the wrong rows.
    for (const auto& c : cases)
        EXPECT_EQ (ui::valueLabelFor (c.v, c.kind, c.d1, c.d2), juce::String::fromUTF8 (c.label))
            << "kind " << c.kind << " data " << c.d1 << "," << c.d2;
}

// Event numbers fall into blocks: 0 keeps the sound, 1 to 5 are notes over that many octaves, and
// 6 to 10 are the same ranges made transposable, so 10 reads as 10 - 5 = 5 octaves. Controllers
// start at 17. The rows sample the edges of the blocks, where an off-by-one would show first.
TEST (RowPanelText, SoundMenuHelp)
{
    // From 17 to 24 the controller is the event less 17: 20 gives CC 3 and 24 gives CC 7. That sum
    // fails further on, where 47 is CC 74 and 48 is CC 84, so the number has to be looked up
    // rather than computed. CC 3 also shows the sentence for a controller without a usual name:
    // the bracket is left out.
    const struct
    {
        int event;
        const char* help;
    } cases[] = {
        { 0, "Leaves the row's sound as set on the KIV." },
        { 1, "Knobs pick notes over 1 octave, from low C (MIDI 36). CV follows 1V/oct." },
        { 5, "Knobs pick notes over 5 octaves, from low C (MIDI 36). CV follows 1V/oct." },
        { 6, "Like Notes, 1 oct, but notes sent to the KIV on this row's channel transpose the row." },
        { 10, "Like Notes, 5 oct, but notes sent to the KIV on this row's channel transpose the row." },
        { 11, "Each step bends the synth's pitch. Knob centre = no bend." },
        { 13, "Each step bends the pitch downward." },
        { 14, "Each step switches the synth to a different sound." },
        { 15, "Rows 2 or 3 only. Knobs choose which channel row 1 plays on, step by step." },
        { 16, "Rows 2 or 3 only. Knob values are added to row 1's notes." },
        { 17, "Knobs send CC 0 (usually Bank select). Your synth decides what it controls. No notes are played." },
        { 20, "Knobs send CC 3. Your synth decides what it controls. No notes are played." },
        { 24,
          "Knobs send CC 7 (usually Volume). Your synth decides what it controls. No notes are played. "
          "A value of 0 silences the synth." },
        { 47, "Knobs send CC 74 (usually Filter cutoff). Your synth decides what it controls. No notes are played." },
        { 48, "Knobs send CC 84 (usually Portamento ctrl). Your synth decides what it controls. No notes are played." },
    };

    // Whole sentences are compared, so rewording a help text means changing its row here too. The
    // event number in the message tells which row failed.
    for (const auto& c : cases)
        EXPECT_EQ (ui::soundHelp (c.event), juce::String (c.help)) << "event " << c.event;
}

TEST (RowPanelText, CellAndHeaderTexts)
{
    // Channel 0 stands for leaving the device's channel alone and gets a word. Real channels are
    // padded to two digits.
    EXPECT_EQ (ui::channelText (0), "KEEP");
    EXPECT_EQ (ui::channelText (1), "01");
    EXPECT_EQ (ui::channelText (16), "16");
    // Here 0 means switched off. Two digits is a minimum width and not a limit: 7 becomes "07",
    // while 128 keeps its three digits.
    EXPECT_EQ (ui::offText (0), "OFF");
    EXPECT_EQ (ui::offText (7), "07");
    EXPECT_EQ (ui::offText (99), "99");
    EXPECT_EQ (ui::offText (128), "128");

    // The header writes channel 0 as two dashes, unlike the cell's "KEEP". The step count is not
    // padded, so 4 stays "4" next to a padded channel.
    EXPECT_EQ (ui::channelLine (1, 16), "CH 01 / 16 ST");
    EXPECT_EQ (ui::channelLine (0, 4), "CH -- / 4 ST");
    EXPECT_EQ (ui::channelLine (12, 1), "CH 12 / 1 ST");

    // The tooltip takes the step as the user counts it, from 1 to 16, and not an array index.
    EXPECT_EQ (ui::padTooltip (1), "Step 1: white plays, outlined is muted.");
    EXPECT_EQ (ui::padTooltip (16), "Step 16: white plays, outlined is muted.");
}

TEST (RowPanelText, TitleNamesThePlaceInTheChain)
{
    // Chain 1 joins rows 1 and 2, chain 2 joins rows 2 and 3, and chain 3 joins all three. The
    // number in the title is the place within the chain and not the row: in chain 2, row 2 is the
    // first link and reads "CHAIN 1". A row outside the chain stays "ROW", and so does any row
    // under a chain value that does not exist, such as 9.
    const struct
    {
        int chain, row;
        const char* title;
    } cases[] = {
        { 0, 1, "ROW" },     { 0, 3, "ROW" },     { 1, 1, "CHAIN 1" }, { 1, 2, "CHAIN 2" },
        { 1, 3, "ROW" },     { 2, 1, "ROW" },     { 2, 2, "CHAIN 1" }, { 2, 3, "CHAIN 2" },
        { 3, 1, "CHAIN 1" }, { 3, 2, "CHAIN 2" }, { 3, 3, "CHAIN 3" }, { 9, 2, "ROW" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ui::rowTitle (c.chain, c.row), juce::String (c.title)) << "chain " << c.chain << " row " << c.row;
}

// A ClearWrite holds a flag and a step. With the flag true and step 0 it switches the hits off;
// with the flag false it mutes the step given. The vectors are compared element by element, so the
// order of the writes is checked as well as their content.
TEST (RowPanelText, ClearSwitchesHitsOffBeforeMutingPlayingSteps)
{
    std::array<bool, 16> all {};
    all.fill (true);
    std::array<bool, 16> none {};
    std::array<bool, 16> some {};
    // Indexes 2 and 8 are steps 3 and 9 once counted from 1, which is what the writes must carry.
    some[2] = some[8] = true;

    // Builds the expected mute writes in the order given. Callers list the steps in ascending
    // order because that is the order clearWrites must produce.
    auto steps = [] (std::initializer_list<int> ks) {
        std::vector<ui::ClearWrite> w;
        for (int k : ks)
            w.push_back ({ false, k });
        return w;
    };

    auto full = steps ({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 });
    // The hits write goes in at the front, giving 17 writes for a row with everything on.
    // Appending it would describe the wrong order and the comparison would fail.
    full.insert (full.begin(), ui::ClearWrite { true, 0 });

    EXPECT_EQ (ui::clearWrites (5, all), full);
    // With hits at 0 and no step playing there is nothing to change, so nothing may be sent. The
    // next two checks take each half alone: only the playing steps are muted, and hits are
    // switched off even if no step plays.
    EXPECT_EQ (ui::clearWrites (0, none), std::vector<ui::ClearWrite> {});
    EXPECT_EQ (ui::clearWrites (0, some), steps ({ 3, 9 }));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ (ui::clearWrites (3, none), (std::vector<ui::ClearWrite> { { true, 0 } }));
}

//==============================================================================
// The overlay: a healthy row 2 on its own channel, playing notes, with notes arriving
// and no value recorded yet. Each case changes what it needs.
ui::OverlayFacts healthyRow2()
{
    // Fields not set here count too. The cases rely on the defaults having the row on, the send
    // port chosen and open, and the remote channel at 16; a changed default could set off an
    // earlier rule and alter many expected texts at once.
    ui::OverlayFacts f;
    f.row = 2;
    f.direction = 1;
    f.sound = 1;
    f.chan = 2;
    f.chain = 0;
    f.inputOpen = true;
    f.running = true;
    // The high byte is the kind of message and the low byte its number where it has one. 0x100 is
    // notes, 0x24A is kind 2 with 0x4A = 74, so CC 74, 0x300 is pitch bend and 0x400 program
    // changes. Plain 0 means nothing has arrived on the channel.
    f.channelKind = 0x100;
    return f; // pushed: the tracker's defaults, rows on channels 1, 2, 3 playing notes
}

const char* const sameAs1 =
    "SAME MIDI CH AND KIND OF MESSAGE AS ROW 1 / GIVE THIS ROW ITS OWN MIDI CH TO SEE ITS KNOBS";
// The text left when no rule objects but no value has been recorded. Many cases expect it as proof
// that a rule did not fire, which is why the baseline keeps valueSeen false: with a value the
// result would be an empty string.
const char* const learning = "LEARNING THE ROW'S SPEED...";
const char* const unplugged = "MIDI INTERFACE UNPLUGGED / PLUG IT BACK IN TO SEE KNOBS";
const char* const noSendPort = "NO PORT TO THE KIV IS CHOSEN / PICK ONE UNDER SEND TO THE KIV IN SETTINGS";
const char* const ignored15 = "THE KIV IGNORES THE SETTINGS SENT / SET ITS REMOTE CHANNEL TO 15 AS IN SETTINGS";

// Puts rows 1 and 2 on channel 1, both playing notes, in the parameters and as pushed.
void shareChannelWithRow1 (ui::OverlayFacts& f)
{
    // Two copies have to agree. Rules about the row's own setting, such as a channel at keep, read
    // f.chan, while the clash rule reads f.pushed. Index 1 is row 2, since the pushed arrays count
    // from 0; row 1 is already on channel 1 by default.
    f.chan = 1;
    f.pushed.chan[1] = 1;
}

struct OverlayCase
{
    const char* name;
    // Edits a fresh baseline in place. std::function takes both the captureless lambdas and
    // shareChannelWithRow1 by name.
    std::function<void (ui::OverlayFacts&)> change;
    // An empty text means that no overlay is due and the knobs can be shown.
    const char* text;
};

// Cases that set two facts pin which rule comes first. Row off beats the remote channel and
// random; random beats a row that sends no values of its own; that beats a channel at keep; and
// keep beats an own clock, ignored settings and an unplugged interface. Unplugged beats a closed
// send port, and a missing send port beats a missing input. When moving a rule in overlayFor, look
// for the case that names both sides.
TEST (RowPanelOverlay, FirstMatchingRuleWins)
{
    // A recorded value hides only the softer texts, such as "press play"; faults like an unplugged
    // interface still show over it. Directions 4 and 9 to 13 can't be followed, but only while the
    // row is outside a chain: direction 12 with chain 3 falls through to the learning text.
    // Direction 7 is the reverse and needs a chain that contains the row.
    const OverlayCase cases[] = {
        { "healthy, nothing recorded yet", [] (ui::OverlayFacts&) {}, learning },
        // An off row says so before anything else: it plays nothing at all.
        { "row off, even random with values", [] (ui::OverlayFacts& f) { f.rowOn = false; f.direction = 4; f.valueSeen = true; },
          "THIS ROW IS OFF / PRESS ON TO PLAY IT" },
        { "chain direction outside a chain", [] (ui::OverlayFacts& f) { f.direction = 7; f.valueSeen = true; },
          "DIRECTION CHAIN PLAYS ONLY IN A CHAIN / PICK 1 > 2, 2 > 3 OR ALL ABOVE" },
        { "chain direction in a chain", [] (ui::OverlayFacts& f) { f.direction = 7; f.chain = 1; f.valueSeen = true; }, "" },
        // The footer's alarms are named by the rows too, not "press play".
        { "silent, host stopped", [] (ui::OverlayFacts& f) { f.silent = true; f.running = false; },
          "THE KIV IS SILENT / NO KNOB VALUES ARRIVE" },
        { "silent, values seen before", [] (ui::OverlayFacts& f) { f.silent = true; f.valueSeen = true; },
          "THE KIV IS SILENT / NO KNOB VALUES ARRIVE" },
        { "own clock", [] (ui::OverlayFacts& f) { f.ownClock = true; f.running = false; },
          "THE KIV RUNS ON ITS OWN CLOCK / THE KNOBS CAN'T FOLLOW IT" },
        { "own clock, but the channel is at keep", [] (ui::OverlayFacts& f) { f.ownClock = true; f.chan = 0; },
          "SET MIDI CH TO SEE THIS ROW'S KNOBS" },
        // The KIV ignores what was sent: its sound is no mismatch to correct on the row.
        { "settings ignored, another sound arriving",
          [] (ui::OverlayFacts& f) { f.settingsIgnored = true; f.remoteChannel = 15; f.channelKind = 0x24A; }, ignored15 },
        { "settings ignored, values seen",
          [] (ui::OverlayFacts& f) { f.settingsIgnored = true; f.remoteChannel = 15; f.valueSeen = true; }, ignored15 },
        { "settings ignored since ours moved",
          [] (ui::OverlayFacts& f) { f.settingsIgnored = true; f.remoteChannel = 15; f.kivChannel = 16; },
          "THE KIV IGNORES THE SETTINGS SENT / SET REMOTE CHANNEL BACK TO 16 IN SETTINGS" },
        { "settings ignored while silent", [] (ui::OverlayFacts& f) { f.settingsIgnored = f.silent = true; },
          "THE KIV IS SILENT / NO KNOB VALUES ARRIVE" },
        { "settings ignored, but the channel is at keep",
          [] (ui::OverlayFacts& f) { f.settingsIgnored = true; f.chan = 0; }, "SET MIDI CH TO SEE THIS ROW'S KNOBS" },
        { "value recorded", [] (ui::OverlayFacts& f) { f.valueSeen = true; }, "" },
        { "value recorded, host stopped", [] (ui::OverlayFacts& f) { f.valueSeen = true; f.running = false; }, "" },

        { "random, even with values", [] (ui::OverlayFacts& f) { f.direction = 4; f.valueSeen = true; },
          "RANDOM / THE KNOBS CAN'T FOLLOW THIS ROW" },
        { "random but chained", [] (ui::OverlayFacts& f) { f.direction = 4; f.chain = 2; f.valueSeen = true; }, "" },
        { "note-step", [] (ui::OverlayFacts& f) { f.direction = 9; }, "NOTE-STEP / THE KNOBS CAN'T FOLLOW THIS ROW" },
        { "note-step, last of the list", [] (ui::OverlayFacts& f) { f.direction = 13; },
          "NOTE-STEP / THE KNOBS CAN'T FOLLOW THIS ROW" },
        { "note-step but chained", [] (ui::OverlayFacts& f) { f.direction = 12; f.chain = 3; }, learning },

        { "transposes row 1, channel at keep", [] (ui::OverlayFacts& f) { f.sound = 16; f.chan = 0; },
          "THIS ROW SENDS NO VALUES OF ITS OWN" },
        { "picks row 1's channel", [] (ui::OverlayFacts& f) { f.sound = 15; f.valueSeen = true; },
          "THIS ROW SENDS NO VALUES OF ITS OWN" },
        { "transposes row 1 but random", [] (ui::OverlayFacts& f) { f.sound = 16; f.direction = 4; },
          "RANDOM / THE KNOBS CAN'T FOLLOW THIS ROW" },

        { "channel at keep", [] (ui::OverlayFacts& f) { f.chan = 0; f.valueSeen = true; },
          "SET MIDI CH TO SEE THIS ROW'S KNOBS" },

        { "no input port", [] (ui::OverlayFacts& f) { f.inputOpen = false; f.running = false; },
          "PICK THE KIV'S MIDI OUT IN SETTINGS TO SEE KNOBS" },
        { "host stopped", [] (ui::OverlayFacts& f) { f.running = false; }, "PRESS PLAY TO READ THE KNOBS" },
        // An unplugged interface is the problem, not the transport or the port choice.
        { "interface unplugged, host stopped", [] (ui::OverlayFacts& f) { f.portMissing = true; f.running = false; },
          unplugged },
        { "interface unplugged, input closed", [] (ui::OverlayFacts& f) { f.portMissing = true; f.inputOpen = false; },
          unplugged },
        // Values from before it went are no longer what the KIV plays.
        { "interface unplugged, values seen", [] (ui::OverlayFacts& f) { f.portMissing = true; f.valueSeen = true; },
          unplugged },
        { "no input port, values seen", [] (ui::OverlayFacts& f) { f.inputOpen = false; f.valueSeen = true; },
          "PICK THE KIV'S MIDI OUT IN SETTINGS TO SEE KNOBS" },
        { "interface unplugged, channel at keep", [] (ui::OverlayFacts& f) { f.portMissing = true; f.chan = 0; },
          "SET MIDI CH TO SEE THIS ROW'S KNOBS" },
        // No port to the KIV: it gets no clock, so nothing can arrive, played or not.
        { "no send port chosen, host stopped",
          [] (ui::OverlayFacts& f) { f.outputChosen = f.outputOpen = false; f.running = false; }, noSendPort },
        { "no send port chosen, nothing arriving",
          [] (ui::OverlayFacts& f) { f.outputChosen = f.outputOpen = false; f.channelKind = 0; }, noSendPort },
        { "no send port chosen nor a listen port", [] (ui::OverlayFacts& f) { f.outputChosen = f.outputOpen = f.inputOpen = false; },
          noSendPort },
        { "send port chosen but not open", [] (ui::OverlayFacts& f) { f.outputOpen = false; },
          "THE PORT TO THE KIV IS NOT OPEN / SEE SEND PORT IN SETTINGS" },
        { "no send port, interface unplugged", [] (ui::OverlayFacts& f) { f.outputOpen = false; f.portMissing = true; },
          unplugged },
        // The remote channel carries the KIV's settings: no row may play on it.
        { "on the remote channel", [] (ui::OverlayFacts& f) { f.chan = 16; f.valueSeen = true; },
          "MIDI CH 16 IS THE REMOTE CHANNEL / GIVE THIS ROW ANOTHER MIDI CH" },
        { "on another remote channel", [] (ui::OverlayFacts& f) { f.chan = 3; f.remoteChannel = 3; },
          "MIDI CH 3 IS THE REMOTE CHANNEL / GIVE THIS ROW ANOTHER MIDI CH" },
        { "on the remote channel, row off", [] (ui::OverlayFacts& f) { f.chan = 16; f.rowOn = false; },
          "THIS ROW IS OFF / PRESS ON TO PLAY IT" },
        { "silent channel", [] (ui::OverlayFacts& f) { f.channelKind = 0; }, "NOTHING ARRIVING ON CH 2" },
        { "keep sound, anything arriving", [] (ui::OverlayFacts& f) { f.sound = 0; f.channelKind = 0x24A; }, learning },

        { "notes expected, CC 74 arriving", [] (ui::OverlayFacts& f) { f.channelKind = 0x24A; },
          "RECEIVING CC 74 ON CH 2 / SET SOUND TO MATCH" },
        { "CC 7 expected, CC 74 arriving", [] (ui::OverlayFacts& f) { f.sound = 24; f.channelKind = 0x24A; },
          "RECEIVING CC 74 ON CH 2 / SET SOUND TO MATCH" },
        { "CC 74 expected, notes arriving", [] (ui::OverlayFacts& f) { f.sound = 47; },
          "RECEIVING NOTES ON CH 2 / SET SOUND TO MATCH" },
        { "program expected, bend arriving", [] (ui::OverlayFacts& f) { f.sound = 14; f.channelKind = 0x300; },
          "RECEIVING PITCH BEND ON CH 2 / SET SOUND TO MATCH" },
        { "bend expected, programs arriving", [] (ui::OverlayFacts& f) { f.sound = 12; f.channelKind = 0x400; },
          "RECEIVING PROGRAM CHANGES ON CH 2 / SET SOUND TO MATCH" },
        { "CC 74 expected and arriving", [] (ui::OverlayFacts& f) { f.sound = 47; f.channelKind = 0x24A; }, learning },
        { "transposable notes expected and arriving", [] (ui::OverlayFacts& f) { f.sound = 8; }, learning },
    };

    for (const auto& c : cases)
    {
        // Each case starts from a new copy, so a change made by one can't leak into the next and
        // their order does not matter.
        auto f = healthyRow2();
        c.change (f);
        EXPECT_EQ (ui::overlayFor (f), juce::String (c.text)) << c.name;
    }
}

// A clash needs the same pushed channel and messages that can't be told apart. Events 1 to 10 all
// count as notes, controllers clash only on the same number, and event 0 clashes with anything
// because the device's own sound is unknown. Rows that are not read, or that share a chain, are
// left out.
TEST (RowPanelOverlay, SharedChannel)
{
    // "The same controller" leaves channelKind at notes while the row expects CC 74, yet the clash
    // text is wanted: the clash is judged before a mismatch of sound. With all three rows on one
    // channel the text names both of the others.
    const OverlayCase cases[] = {
        { "rows 1 and 2 on channel 1 with notes", shareChannelWithRow1, sameAs1 },
        { "takes precedence over a recorded value",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.valueSeen = true; }, sameAs1 },
        { "but not over a channel at keep",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.chan = 0; }, "SET MIDI CH TO SEE THIS ROW'S KNOBS" },
        { "row 2 plays CC 74",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.sound = 47; f.pushed.event[1] = 47; f.channelKind = 0x24A; }, learning },
        { "row 2 plays program changes",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.sound = 14; f.pushed.event[1] = 14; f.channelKind = 0x400; }, learning },
        { "two different controllers",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.sound = 47; f.pushed.event[1] = 47; f.pushed.event[0] = 24; f.channelKind = 0x24A; }, learning },
        { "the same controller",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.sound = 47; f.pushed.event[1] = 47; f.pushed.event[0] = 47; }, sameAs1 },
        { "transposable and plain notes are one class",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.sound = 7; f.pushed.event[1] = 7; }, sameAs1 },
        { "row 2 keeps the device's sound",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.sound = 0; f.pushed.event[1] = 0; }, sameAs1 },
        { "row 1 keeps the device's sound",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.sound = 47; f.pushed.event[1] = 47; f.pushed.event[0] = 0; }, sameAs1 },
        { "chain 1>2 never clashes within itself",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.chain = 1; f.pushed.chain = 1; }, learning },
        { "row 1 random, so its messages are not read",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.pushed.mode[0] = 4; }, learning },
        { "row 1 random but in chain 1>2 with row 2: one slot",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.pushed.mode[0] = 4; f.pushed.chain = 1; f.chain = 1; }, learning },
        { "row 1 steers row 1 itself",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.pushed.event[0] = 15; }, learning },
        { "all three on channel 1",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.pushed.chan[2] = 1; },
          "SAME MIDI CH AND KIND OF MESSAGE AS ROW 1 AND 3 / GIVE THIS ROW ITS OWN MIDI CH TO SEE ITS KNOBS" },
        { "chain 2>3 against row 1",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.pushed.chan[2] = 1; f.pushed.chain = 2; f.chain = 2; }, sameAs1 },
        // Rule 5 follows what the tracker was given: right after the user moves row 2 to
        // channel 5 the clash stays until the next push, and appears only after it.
        { "channel changed, not yet pushed",
          [] (ui::OverlayFacts& f) { shareChannelWithRow1 (f); f.chan = 5; f.channelKind = 0x100; }, sameAs1 },
        { "channel changed to row 1's, not yet pushed",
          [] (ui::OverlayFacts& f) { f.chan = 1; }, learning },
    };

    for (const auto& c : cases)
    {
        auto f = healthyRow2();
        c.change (f);
        // The case name is the only thing that tells failures apart, as several cases expect the
        // same text.
        EXPECT_EQ (ui::overlayFor (f), juce::String (c.text)) << c.name;
    }
}

// Calls the clash finder directly, without the overlay's other rules in the way. Rows go in and
// come back counted from 1, while the config arrays count from 0, so chan[0] belongs to row 1.
TEST (RowPanelOverlay, ClashIsMutual)
{
    kiv::TrackerConfig p;
    // Row 3 keeps its default channel 3, which makes it the row without a clash in the first three
    // checks.
    p.chan[0] = p.chan[1] = 1;

    EXPECT_EQ (ui::sharedChannelClashes (p, 1), std::vector<int> { 2 });
    EXPECT_EQ (ui::sharedChannelClashes (p, 2), std::vector<int> { 1 });
    EXPECT_TRUE (ui::sharedChannelClashes (p, 3).empty());

    // A row in chain 1>2 with row 3 outside it on the same channel: the chain's rows
    // each clash with row 3, and row 3 with both.
    p.chan[2] = 1;
    // Rows 1 and 2 still share channel 1, but as one chain they no longer count against each
    // other. Row 1 therefore reports only row 3, and row 2 is missing from its list.
    p.chain = 1;
    EXPECT_EQ (ui::sharedChannelClashes (p, 1), std::vector<int> { 3 });
    EXPECT_EQ (ui::sharedChannelClashes (p, 3), (std::vector<int> { 1, 2 }));

    // A row that is not read (channel at keep) clashes with nobody.
    p.chan[2] = 0;
    // Both directions are checked, since row 3 must also vanish from the lists of the others. Row
    // 1 comes out empty although row 2 is on its channel, because the chain is still set.
    EXPECT_TRUE (ui::sharedChannelClashes (p, 3).empty());
    EXPECT_TRUE (ui::sharedChannelClashes (p, 1).empty());
}
} // namespace
