/*
 * Turns a row's settings and the tracker's findings into the short texts a row panel shows, and
 * works out which steps its clear action writes. The sound index is sorted into message classes
 * first; the tooltips, clash test and overlay all build on that sorting. The overlay runs down a
 * fixed ladder of conditions and returns the first that applies, so the order of its tests is
 * their priority. Functions keep no state between calls: the same arguments give the same text.
 */
#include "ui/RowPanelText.h"
#include "device/DeviceFacts.h"

#include "device/NameTables.h"
#include "device/Chain.h"

namespace kiv::ui
{
// Each test relies on the ones above it having returned, so only upper bounds are checked and the
// order must stay ascending. Event 12 fails the first two tests and is caught by e <= 13 as bend;
// 49 and above fall through to none.
EventClass eventClass (int e)
{
    if (e == 0)
        return EventClass::keep;
    if (e <= 10)
        return EventClass::notes;
    if (e <= 13)
        return EventClass::bend;
    if (e == 14)
        return EventClass::program;
    if (e <= 16)
        return EventClass::none;
    if (e <= 48)
        return EventClass::control;
    return EventClass::none;
}

// The class test also guards the index: events 17 to 48 map to list entries 0 to 31, so the
// controller list needs at least 32 entries.
int eventController (int e) { return eventClass (e) == EventClass::control ? kiv::ccList()[(size_t) (e - 17)] : -1; }

int expectedSignature (int e) { return kiv::soundSignature (e); }

juce::String eventHelp (int e)
{
    if (e == 0)
        return "Leaves the row's sound as set on the KIV.";
    if (e >= 1 && e <= 5)
        return "Knobs pick notes over " + juce::String (e) + " octave" + (e == 1 ? "" : "s")
            + ", from low C (MIDI 36). CV follows 1V/oct.";
    // Events 6 to 10 repeat the one to five octaves of 1 to 5, so event 7 reads "2 oct".
    if (e >= 6 && e <= 10)
        return "Like Notes, " + juce::String (e - 5)
            + " oct, but notes sent to the KIV on this row's channel transpose the row.";

    switch (e)
    {
        case 11: return "Each step bends the synth's pitch. Knob centre = no bend.";
        case 12: return "Each step bends the pitch upward.";
        case 13: return "Each step bends the pitch downward.";
        case 14: return "Each step switches the synth to a different sound.";
        case 15: return "Rows 2 or 3 only. Knobs choose which channel row 1 plays on, step by step.";
        case 16: return "Rows 2 or 3 only. Knob values are added to row 1's notes.";
        default: break;
    }

    const int c = eventController (e);
    // Events above 48 have no controller and end here with an empty tooltip.
    if (c < 0)
        return {};

    juce::String text = "Knobs send CC " + juce::String (c);
    const juce::String name (kiv::ccName (c));
    // A controller without a usual name keeps its bare number instead of showing empty brackets.
    if (name.isNotEmpty())
        text << " (usually " << name << ")";
    text << ". Your synth decides what it controls. No notes are played.";
    if (c == 7)
        text << " A value of 0 silences the synth.";
    return text;
}

static juce::String padded (int v) { return juce::String (v).paddedLeft ('0', 2); }

juce::String channelText (int v) { return v == 0 ? juce::String ("KEEP") : padded (v); }
juce::String offText (int v) { return v == 0 ? juce::String ("OFF") : padded (v); }

juce::String noteName (int note)
{
    static const char* const n[12] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    // Data bytes are 0..127, but a stale or odd value must not index outside the table.
    const int pc = ((note % 12) + 12) % 12;
    // Taking pc off first leaves an exact multiple of 12, so the division is also right below
    // zero: -1 gives pc 11 and octave -12 / 12 - 2 = -3, where dividing -1 directly would truncate
    // to 0.
    const int octave = (note - pc) / 12 - 2;
    return juce::String (n[pc]) + juce::String (octave);
}

// Only the sign of v matters here; the digits come from the data bytes. An unknown kind gives an
// empty label.
juce::String valueLabelFor (float v, int kind, int d1, int d2)
{
    if (v < 0.0f)
        return juce::String::charToString ((juce::juce_wchar) 0x2013);

    switch (kind)
    {
        case 1: return noteName (d1);
        case 2: return juce::String (d2);
        // d2 is the high seven bits and d1 the low seven, with 8192 as the centre. The result is a
        // percentage: 64 and 0 give 0, 0 and 0 give -100, and 127 and 127 give 8191 / 81.92,
        // rounded to 100.
        case 3: return juce::String (juce::roundToInt ((double) (d2 * 128 + d1 - 8192) / 81.92));
        // Program numbers travel as 0 to 127 but are shown counting from 1.
        case 4: return juce::String (d1 + 1);
        default: break;
    }
    return {};
}

namespace
{
bool steersRowOne (int e) { return kiv::soundSteersRowOne (e); }
bool unfollowable (int mode) { return ! kiv::playheadFollowsClock (mode); }

// Compares the kind of message, not the exact sound: events 1 and 7 are both notes with controller
// -1, so they match, while two controller events match only if their numbers are equal.
bool sameSound (int a, int b)
{
    if (a == 0 || b == 0)
        return true; // the device's own setting could be anything
    return eventClass (a) == eventClass (b) && eventController (a) == eventController (b);
}
} // namespace

std::vector<int> sharedChannelClashes (const kiv::TrackerConfig& p, int row)
{
    std::vector<int> clashes;
    if (row < 1 || row > 3)
        return clashes;

    const int r = row - 1;
    const bool rowChained = kiv::inChain (p.chain, row);

    // Such a row has no messages of its own to confuse with another's. The mode counts only
    // outside a chain, which is why the chain test comes first.
    if (p.chan[r] < 1 || steersRowOne (p.event[r]) || (! rowChained && unfollowable (p.mode[r])))
        return clashes;

    // Unchained rows use slots 0 to 2 and all chained rows share slot 3. With rows 1 and 2
    // chained, they skip each other, but each is still compared with row 3 in slot 2.
    const int slot = rowChained ? 3 : r;

    for (int i = 1; i <= 3; ++i)
    {
        if (i == row)
            continue;

        const bool otherChained = kiv::inChain (p.chain, i);
        // Rows of one chain share a slot: the analysis places their messages itself.
        if ((otherChained ? 3 : i - 1) == slot)
            continue;

        const int o = i - 1;
        if (p.chan[o] < 1 || steersRowOne (p.event[o]))
            continue;
        if (! otherChained && unfollowable (p.mode[o]))
            continue;
        if (p.chan[o] != p.chan[r])
            continue;

        // Reached only for two rows in different slots on the same channel, both sending values
        // that can be followed.
        if (sameSound (p.event[o], p.event[r]))
            clashes.push_back (i);
    }

    return clashes;
}

// Settings that rule out a display come first, then channel clashes, then connection faults, and
// last the states that pass by themselves. Moving a test changes which message wins when several
// apply.
juce::String overlayFor (const OverlayFacts& f)
{
    const bool chained = kiv::inChain (f.chain, f.row);

    // An off row plays nothing, whatever else is set.
    if (! f.rowOn)
        return "THIS ROW IS OFF / PRESS ON TO PLAY IT";
    if (! chained && f.mode == kiv::ChainDirection)
        return "DIRECTION CHAIN PLAYS ONLY IN A CHAIN / PICK 1 > 2, 2 > 3 OR ALL ABOVE";
    if (! chained && f.mode == kiv::RandomStep)
        return "RANDOM / THE KNOBS CAN'T FOLLOW THIS ROW";
    if (! chained && kiv::isNoteStep (f.mode))
        return "NOTE-STEP / THE KNOBS CAN'T FOLLOW THIS ROW";
    if (steersRowOne (f.event))
        return "THIS ROW SENDS NO VALUES OF ITS OWN";
    if (f.chan == 0)
        return "SET MIDI CH TO SEE THIS ROW'S KNOBS";

    // Judged on the pushed settings, while the tests above use the current ones, so the two can
    // differ until the tracker is given the new settings.
    const auto clashes = sharedChannelClashes (f.pushed, f.row);
    if (! clashes.empty())
    {
        juce::StringArray rows;
        for (int i : clashes)
            rows.add (juce::String (i));
        // The sounds themselves may differ (two note ranges, or one kept on the KIV):
        // what clashes is the kind of message on the one channel.
        return "SAME MIDI CH AND KIND OF MESSAGE AS ROW " + rows.joinIntoString (" AND ")
            + " / GIVE THIS ROW ITS OWN MIDI CH TO SEE ITS KNOBS";
    }

    // The footer's alarms, in the row's words: pressing play or picking a port would not
    // help, and the dials no longer follow the KIV, whatever they showed before. Nor can
    // they with no port to hear it on.
    if (f.portMissing)
        return "MIDI INTERFACE UNPLUGGED / PLUG IT BACK IN TO SEE KNOBS";
    if (f.silent)
        return "THE KIV IS SILENT / NO KNOB VALUES ARRIVE";
    if (f.ownClock)
        return "THE KIV RUNS ON ITS OWN CLOCK / THE KNOBS CAN'T FOLLOW IT";
    // Its sound is not the row's to match: the KIV plays none of what it was sent.
    if (f.settingsIgnored)
        return "THE KIV IGNORES THE SETTINGS SENT / SET ITS REMOTE CHANNEL TO " + juce::String (f.remoteChannel)
            + " AS IN SETTINGS";
    if (! f.inputOpen)
        return "PICK THE KIV'S MIDI OUT IN SETTINGS TO SEE KNOBS";

    // Placed after the faults so that a value seen earlier cannot hide one, and before the play
    // prompt so that dials already read stay uncovered when the clock stops.
    if (f.valueSeen)
        return {};
    if (! f.running)
        return "PRESS PLAY TO READ THE KNOBS";

    const int k = f.channelKind;
    if (k == 0)
        return "NOTHING ARRIVING ON CH " + juce::String (f.chan);
    // The device's own setting has no expected signature. Without this exit, the comparison below
    // would report any message as a mismatch.
    if (f.event == 0)
        return "LEARNING THE ROW'S SPEED...";

    if (k != expectedSignature (f.event))
    {
        juce::String what;
        // The signature's upper part is the kind and its remainder the controller: 0x207 is 519,
        // and 519 % 256 gives CC 7.
        if (k >= 0x200 && k <= 0x2FF)
            what = "CC " + juce::String (k % 256);
        else if (k >= 0x100 && k <= 0x1FF)
            what = "NOTES";
        else if (k >= 0x300 && k <= 0x3FF)
            what = "PITCH BEND";
        else
            what = "PROGRAM CHANGES";
        return "RECEIVING " + what + " ON CH " + juce::String (f.chan) + " / SET SOUND TO MATCH";
    }

    // The right kind of message arrives, but no value has been placed on a step yet.
    return "LEARNING THE ROW'S SPEED...";
}

juce::String rowTitle (int chain, int row)
{
    const auto& list = kiv::chainRows (chain);
    // The position in the chain's play list counts, not the row number: the row at index 1 is
    // "CHAIN 2". A row outside the list gets the plain title.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == row)
            return "CHAIN " + juce::String ((int) i + 1);
    return "ROW";
}

juce::String channelLine (int chan, int length)
{
    return "CH " + (chan == 0 ? juce::String ("--") : padded (chan)) + " / " + juce::String (length) + " ST";
}

juce::String padTooltip (int step) { return "Step " + juce::String (step) + ": white plays, outlined is muted."; }

// Five hits with steps 1 and 3 playing give three writes: hits, step 1, step 3. With no hits and
// no playing steps the list is empty.
std::vector<ClearWrite> clearWrites (int hits, const std::array<bool, 16>& stepPlays)
{
    std::vector<ClearWrite> writes;
    if (hits != 0)
        writes.push_back ({ true, 0 });
    for (int k = 1; k <= 16; ++k)
        if (stepPlays[(size_t) (k - 1)])
            writes.push_back ({ false, k });
    return writes;
}
} // namespace kiv::ui
