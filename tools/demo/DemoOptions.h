#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace demo
{
/** What the command line asks of the demo. */
struct Options
{
    double bpm = 120.0;
    bool stopped = false;         ///< don't press play once the ports are chosen
    double headlessSeconds = 0.0; ///< > 0: no window, run this long and print the view
    juce::String snapshotFile;    ///< render the editor into this PNG at the end
    bool check = false;           ///< exit non-zero when the last view disagrees with the KIV
    bool print = false;           ///< print the view every second in the window too
    bool walk = true;             ///< the KIV's knobs wander on their own
    bool walksOn = false;         ///< the emulated KIV goes on from its step through changes
    bool standalone = false;      ///< the Standalone app's window and own transport instead of a DAW's
    juce::uint32 seed = 163;

    /** A key pressed at a moment of the run, as if typed in the window. */
    struct TimedKey
    {
        double atMs = 0.0;
        juce::juce_wchar key = 0;
    };
    std::vector<TimedKey> keys; ///< from --at SECONDS:KEY, earliest first
    bool help = false;
    juce::String error; ///< not empty: the command line was not understood

    bool headless() const { return headlessSeconds > 0.0; }
};

/** Reads the arguments after the program name. Unknown or malformed ones set `error`. */
Options parseOptions (const juce::StringArray& args);

/** The usage text, keys included. */
juce::String usage();
} // namespace demo
