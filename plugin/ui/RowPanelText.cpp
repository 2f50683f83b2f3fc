#include "ui/RowPanelText.h"
#include "device/DeviceFacts.h"

#include "device/Chain.h"
#include "device/NameTables.h"

namespace kiv::ui
{
juce::String soundHelp (int e)
{
    if (e == kiv::KeepSound)
        return "Leaves the row's sound as set on the KIV.";
    if (e >= kiv::FirstNoteSound && e < kiv::FirstTransposableSound)
        return "Knobs pick notes over " + juce::String (e) + " octave" + (e == 1 ? "" : "s")
            + ", from low C (MIDI 36). CV follows 1V/oct.";
    if (e >= kiv::FirstTransposableSound && e <= kiv::LastNoteSound)
        return "Like Notes, " + juce::String (kiv::noteOctaves (e))
            + " oct, but notes sent to the KIV on this row's channel transpose the row.";

    switch (e)
    {
        case kiv::BendUpAndDown: return "Each step bends the synth's pitch. Knob centre = no bend.";
        case kiv::BendUp: return "Each step bends the pitch upward.";
        case kiv::BendDown: return "Each step bends the pitch downward.";
        case kiv::ProgramSound: return "Each step switches the synth to a different sound.";
        case kiv::PicksRowOneChannel:
            return "Rows 2 or 3 only. Knobs choose which channel row 1 plays on, step by step.";
        case kiv::TransposesRowOne: return "Rows 2 or 3 only. Knob values are added to row 1's notes.";
        default: break;
    }

    const int c = kiv::soundController (e);
    if (c < 0)
        return {};

    juce::String text = "Knobs send CC " + juce::String (c);
    const juce::String name (kiv::ccName (c));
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

juce::String valueLabelFor (float v, int kind, int d1, int d2)
{
    if (v < 0.0f)
        return juce::String::charToString ((juce::juce_wchar) 0x2013);

    switch (static_cast<kiv::MessageKind> (kind))
    {
        case kiv::MessageKind::Note: return noteName (d1);
        case kiv::MessageKind::Control: return juce::String (d2);
        case kiv::MessageKind::PitchBend:
            return juce::String (juce::roundToInt ((double) (d2 * 128 + d1 - 8192) / 81.92));
        case kiv::MessageKind::Program: return juce::String (d1 + 1);
        case kiv::MessageKind::None: break;
    }
    return {};
}

namespace
{

bool sameSound (int a, int b)
{
    if (a == kiv::KeepSound || b == kiv::KeepSound)
        return true; // the device's own setting could be anything
    return kiv::soundSignature (a) == kiv::soundSignature (b);
}
} // namespace

std::vector<int> sharedChannelClashes (const kiv::TrackerConfig& p, int row)
{
    std::vector<int> clashes;
    if (row < 1 || row > 3)
        return clashes;

    const int r = row - 1;
    if (! p.rowFollowable (r))
        return clashes;

    for (int o = 0; o < 3; ++o)
    {
        // Rows of one chain share a slot (a row shares its own): the analysis places
        // their messages itself.
        if (p.slotOf (o) == p.slotOf (r) || ! p.rowFollowable (o) || p.chan[o] != p.chan[r])
            continue;

        if (sameSound (p.event[o], p.event[r]))
            clashes.push_back (o + 1);
    }

    return clashes;
}

juce::String overlayFor (const OverlayFacts& f)
{
    const bool chained = kiv::inChain (f.chain, f.row);

    // An off row plays nothing, whatever else is set.
    if (! f.rowOn)
        return "THIS ROW IS OFF / PRESS ON TO PLAY IT";
    if (! chained && f.direction == kiv::ChainDirection)
        return "DIRECTION CHAIN PLAYS ONLY IN A CHAIN / PICK 1 > 2, 2 > 3 OR ALL ABOVE";
    if (! chained && f.direction == kiv::RandomStep)
        return "RANDOM / THE KNOBS CAN'T FOLLOW THIS ROW";
    if (! chained && kiv::isNoteStep (f.direction))
        return "NOTE-STEP / THE KNOBS CAN'T FOLLOW THIS ROW";
    if (kiv::soundSteersRowOne (f.sound))
        return "THIS ROW SENDS NO VALUES OF ITS OWN";
    if (f.chan == 0)
        return "SET MIDI CH TO SEE THIS ROW'S KNOBS";
    // The KIV takes what arrives on its remote channel as settings: a synth on that
    // channel hears them too, and the plug-in can't tell the row's notes from them.
    if (f.chan == f.remoteChannel)
        return "MIDI CH " + juce::String (f.chan) + " IS THE REMOTE CHANNEL / GIVE THIS ROW ANOTHER MIDI CH";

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
    if (f.settingsIgnored && f.kivChannel != 0)
        return "THE KIV IGNORES THE SETTINGS SENT / SET REMOTE CHANNEL BACK TO " + juce::String (f.kivChannel)
            + " IN SETTINGS";
    if (f.settingsIgnored)
        return "THE KIV IGNORES THE SETTINGS SENT / SET ITS REMOTE CHANNEL TO " + juce::String (f.remoteChannel)
            + " AS IN SETTINGS";
    // With no way to the KIV, it gets no clock and plays nothing: that comes first.
    if (! f.outputChosen)
        return "NO PORT TO THE KIV IS CHOSEN / PICK ONE UNDER SEND TO THE KIV IN SETTINGS";
    if (! f.outputOpen)
        return "THE PORT TO THE KIV IS NOT OPEN / SEE SEND PORT IN SETTINGS";
    if (! f.inputOpen)
        return "PICK THE KIV'S MIDI OUT IN SETTINGS TO SEE KNOBS";

    if (f.valueSeen)
        return {};
    if (! f.running)
        return "PRESS PLAY TO READ THE KNOBS";

    const int k = f.channelKind;
    if (k == 0)
        return "NOTHING ARRIVING ON CH " + juce::String (f.chan);
    if (f.sound == kiv::KeepSound)
        return "LEARNING THE ROW'S SPEED...";

    if (k != kiv::soundSignature (f.sound))
    {
        juce::String what;
        switch (kiv::signatureKind (k))
        {
            case kiv::MessageKind::Control: what = "CC " + juce::String (kiv::signatureController (k)); break;
            case kiv::MessageKind::Note: what = "NOTES"; break;
            case kiv::MessageKind::PitchBend: what = "PITCH BEND"; break;
            case kiv::MessageKind::Program:
            case kiv::MessageKind::None: what = "PROGRAM CHANGES"; break;
        }
        return "RECEIVING " + what + " ON CH " + juce::String (f.chan) + " / SET SOUND TO MATCH";
    }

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
