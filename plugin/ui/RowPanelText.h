#pragma once

#include "device/RemoteChannel.h"
#include "device/Tracker.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** The texts and rules of a row panel as plain functions of plain values, so that they
    can be checked without components, a processor or threads. */
namespace kiv::ui
{
/** The tooltip of the sound menu for an sound index. */
juce::String soundHelp (int sound);

/** MIDI CH cell: 0 is "KEEP", else "01".."16". */
juce::String channelText (int v);

/** SOUND # and EUCLID cells: 0 is "OFF", else at least two digits. */
juce::String offText (int v);

/** Note name with octave, middle C (60) being C3: 61 "C#3", 0 "C-2", 127 "G8". */
juce::String noteName (int note);

/** The label under a dial: v < 0 an en dash; otherwise by the row's last message kind
    (1 note, 2 controller, 3 pitch bend, 4 program change) from the data bytes. */
juce::String valueLabelFor (float v, int kind, int data1, int data2);

/** Everything the overlay line depends on. The row's own settings are the parameters as
    they are now; `pushed` is what the tracker was last given. */
struct OverlayFacts
{
    int row = 1; // 1..3
    int direction = kiv::Forward, sound = kiv::FirstNoteSound, chan = 1, chain = 0;
    kiv::TrackerConfig pushed;
    bool valueSeen = false;
    bool rowOn = true;
    bool portMissing = false;     // a chosen port's device is unplugged (the footer's alarm)
    bool silent = false;          // the KIV stopped answering (the footer's alarm)
    bool ownClock = false;        // the KIV runs on its own clock (the footer's alarm)
    bool settingsIgnored = false; // the KIV plays other settings than it was sent (the footer's alarm)
    int kivChannel = 0;           // ... and takes them on this channel, not ours (0: not known)
    int remoteChannel = defaultRemoteChannel; // the channel the plug-in sends the settings on
    bool outputChosen = true; // a port to the KIV's MIDI IN is chosen
    bool outputOpen = true;   // ... and open
    bool inputOpen = false;
    bool running = false;
    int channelKind = 0; // the signature last heard on the row's channel (chan 1..16)
};

/** Rows (1..3, ascending) whose settings make their messages indistinguishable from
    `row`'s on the device's output, judged on the pushed settings. */
std::vector<int> sharedChannelClashes (const kiv::TrackerConfig& pushed, int row);

/** The overlay line over the dials, or "" when the dials can show the knobs. */
juce::String overlayFor (const OverlayFacts& facts);

/** "CHAIN n" (the row's place in the chain) or "ROW". */
juce::String rowTitle (int chain, int row);

/** "CH 01 / 16 ST", "CH -- / 4 ST" for channel 0. */
juce::String channelLine (int chan, int length);

/** "Step 1: white plays, outlined is muted." */
juce::String padTooltip (int step);

/** One write of the CLEAR button: the row's hits, or one step (1..16). */
struct ClearWrite
{
    bool hits = false;
    int step = 0;

    bool operator== (const ClearWrite& o) const { return hits == o.hits && step == o.step; }
};

/** What CLEAR writes to 0, in order: the hits first, so the Euclidean pattern is off
    before the steps are muted, then every step that plays. Nothing already at 0. */
std::vector<ClearWrite> clearWrites (int hits, const std::array<bool, 16>& stepPlays);
} // namespace kiv::ui
