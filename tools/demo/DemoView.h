#pragma once

#include "device/DeviceFacts.h"
#include "device/SetupCheck.h"

#include <juce_core/juce_core.h>

#include <array>

namespace demo
{
/** One row as the emulated KIV really plays it beside what the plug-in made of it. */
struct RowView
{
    int row = 1;        ///< 1..3
    juce::String sound; ///< the sound's name, as the plug-in's menu shows it
    juce::String direction;
    int first = 1, last = 16;
    int pulsesPerStep = 6; ///< the KIV's own step length, in clock pulses
    int learnedPulses = 0; ///< the step length the plug-in learned, 0 not yet

    int kivHead = 0;      ///< step the KIV plays now, 0 while it does not play the row
    int pluginHead = 0;   ///< step the plug-in's playhead shows, 0 none
    bool chained = false; ///< a member of the KIV's chain: it plays only in its turn

    std::array<int, 16> kivKnob {};     ///< the KIV's knob of each step, 0..127
    std::array<int, 16> pluginValue {}; ///< the plug-in's dial as 0..127, -1 before it heard the step
    std::array<bool, 16> sounds {};     ///< the step is in the window and not muted on the KIV
    int tolerance = 0;                  ///< how far a dial may sit from its knob: notes have fewer
                                        ///< positions than the knob, so a note row reads back coarser
};

/** Everything one line of the text view shows, gathered at one moment. */
struct View
{
    double seconds = 0.0; ///< since the demo started
    bool playing = false;
    double bpm = 120.0;

    bool kivPowered = true, kivPlugged = true, kivOwnClock = false, kivRunning = false;
    bool kivWalksOn = false;                              ///< the emulated KIV's model of a change
    kiv::WalkModel heardModel = kiv::WalkModel::Unknown; ///< what the plug-in found it to be

    kiv::SetupCheck setup;

    // What the front panel's footer is made from.
    bool heard = false, silent = false, ownClock = false, outMissing = false, inMissing = false;
    juce::String banner;              ///< the passing message while it shows, else empty
    juce::String footerLine;          ///< the footer's line as the front panel shows it, "ALERT ..." for an alarm
    int toLight = -1, fromLight = -1; ///< the footer's TO KIV and FROM KIV lights, 0..4; -1 no editor
    bool settingsShown = false;       ///< the settings page covers the rows

    std::array<RowView, 3> rows;
};

/** The compact text view printed once a second. */
juce::String formatView (const View& view);

/** What the plug-in shows that the KIV does not do, one sentence each; empty when the
    setup check is all good, the KIV plays on the plug-in's clock and every row's
    playhead and every sounding step's value match the KIV. A chained row waiting for
    its turn plays no step, and then must show none; a chain of which no row plays is a
    KIV that plays no step. */
juce::StringArray disagreements (const View& view);

/** Short names of the lights: GOOD, IDLE, WARN, BAD, UNPLUGGED. */
juce::String lightName (kiv::SetupLight light);

/** How far the plug-in's dial of a note row may read from the knob: a note row plays
    12 * octaves + 1 notes over the knob's 128 positions. 0 for every other sound. */
int knobTolerance (int sound);
} // namespace demo
