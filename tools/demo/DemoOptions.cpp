/*
 * Turns the command line into an Options value and writes the usage text. parseOptions goes
 * through the arguments once, taking a value along with each option that needs one, and reports
 * trouble through the error field instead of throwing. Timed keys are looked up in the demo's key
 * table and leave here sorted, because the session presses them from the front and stops at the
 * first that is not yet due.
 */
#include "DemoOptions.h"
#include "DemoKeys.h"

#include "core/ParseNumber.h"

#include <algorithm>

namespace demo
{
namespace
{
// Takes digits and dots only, so a sign or an exponent such as "1e3" is refused before parsing.
// Both limits are allowed values. On failure out is left as it was, which keeps the option's
// default.
bool readNumber (const juce::String& text, double low, double high, double& out)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789."))
        return false;
    const auto v = kiv::parseDouble (trimmed);
    if (! v || *v < low || *v > high)
        return false;
    out = *v;
    return true;
}
} // namespace

Options parseOptions (const juce::StringArray& args)
{
    Options o;

    // Stops at the first error, so that message is the one reported and later arguments are not
    // read, not even --help. An option given twice keeps its last value, while each --at adds
    // another key.
    for (int i = 0; i < args.size() && o.error.isEmpty(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();

        if (a == "--bpm")
        {
            // The order of the tests matters: i only moves on to the value when there is one, and
            // the loop's own step then passes over it.
            if (! hasValue || ! readNumber (args[++i], 20.0, 300.0, o.bpm))
                o.error = "--bpm needs a tempo from 20 to 300";
        }
        else if (a == "--headless")
        {
            // The lower limit of 1 also keeps headless() true for every accepted value, since 0
            // seconds means the window.
            if (! hasValue || ! readNumber (args[++i], 1.0, 86400.0, o.headlessSeconds))
                o.error = "--headless needs a number of seconds (at least 1)";
        }
        else if (a == "--snapshot")
        {
            if (! hasValue || args[i + 1].isEmpty())
                o.error = "--snapshot needs a file name";
            else
                o.snapshotFile = args[++i];
        }
        else if (a == "--seed")
        {
            double v = 0.0;
            // The upper limit is the largest 32-bit unsigned number, so the cast below can't
            // overflow.
            if (! hasValue || ! readNumber (args[++i], 0.0, 4294967295.0, v))
                o.error = "--seed needs a whole number";
            else
                o.seed = (juce::uint32) v;
        }
        else if (a == "--at")
        {
            // SECONDS:KEY, the key one of the window's keys or its name; "space" for the
            // space bar.
            const auto given = hasValue ? args[++i] : juce::String();
            // "10:own-clock" splits into "10" and "own-clock", and is stored as 10000 ms with the
            // key 'c'. With nothing after the colon, the lookup gets an empty text and finds no
            // key.
            const auto when = given.upToFirstOccurrenceOf (":", false, false);
            const auto* key = findKey (given.fromFirstOccurrenceOf (":", false, false));
            double seconds = 0.0;

            if (! given.contains (":") || ! readNumber (when, 0.0, 86400.0, seconds) || key == nullptr)
                o.error = "--at needs SECONDS:KEY with KEY one of the keys below, or its name";
            else
                o.keys.push_back ({ seconds * 1000.0, key->key });
        }
        else if (a == "--stopped")
            o.stopped = true;
        else if (a == "--check")
            o.check = true;
        else if (a == "--print")
            o.print = true;
        else if (a == "--no-walk")
            o.walk = false;
        else if (a == "--walks-on")
            o.walksOn = true;
        else if (a == "--standalone")
            o.standalone = true;
        else if (a == "--help" || a == "-h")
            o.help = true;
        else
            o.error = "unknown option " + a;
    }

    // Pressed in time order; keys for the same moment in the order given.
    std::stable_sort (o.keys.begin(), o.keys.end(),
                      [] (const Options::TimedKey& a, const Options::TimedKey& b) { return a.atMs < b.atMs; });

    // Checked after the loop because --check may come before --headless. An earlier error is kept.
    if (o.error.isEmpty() && o.check && ! o.headless())
        o.error = "--check needs --headless";

    return o;
}

// The defaults and limits here are plain text, so a change in Options or parseOptions has to be
// made here as well; only the key list follows its table by itself.
juce::String usage()
{
    return "kiv-demo: the KIV Remote plug-in with an emulated KIV 16/3 and a simulated host transport\n"
           "\n"
           "  kiv-demo [--bpm N] [--stopped] [--no-walk] [--walks-on] [--standalone] [--print]\n"
           "  kiv-demo --headless SECONDS [--snapshot FILE.png] [--check] [--bpm N] [--stopped]\n"
           "\n"
           "  --bpm N        host tempo (default 120)\n"
           "  --stopped      don't press play once the ports are chosen\n"
           "  --no-walk      the KIV's knobs stay where they are\n"
           "  --walks-on     the emulated KIV goes on from its step when a direction, a window\n"
           "                 or the chain changes while it plays (by default it works out every\n"
           "                 step from the steps counted since the Start)\n"
           "  --standalone   the Standalone app instead of a DAW: its window with its own transport\n"
           "                 (PLAY, TAP, tempo, Link) drives the plug-in and clocks the KIV\n"
           "  --print        also print the text view every second while the window is open\n"
           "  --headless S   no window: run S seconds, print the text view once a second\n"
           "  --snapshot F   render the editor into the PNG file F at the end\n"
           "  --check        exit 1 unless, at the end, the setup check is all good and the\n"
           "                 plug-in's playheads and knob values match the emulated KIV\n"
           "  --seed N       seed of the knob walk\n"
           "  --at S:KEY     press a key (below, by its key or its name) S seconds after the start;\n"
           "                 may repeat, for example --at 10:c --at 20:c to watch the own-clock\n"
           "                 warning come and go, or --at 0:kiv-channel to start with the KIV on\n"
           "                 another remote channel\n"
           "\n"
           "Keys in the window (key, name for --at, what it does):\n"
        + keyHelp() + "  q      quit (also Esc; not for --at)\n";
}
} // namespace demo
