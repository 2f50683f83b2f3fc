#include "DemoOptions.h"

#include <algorithm>

namespace demo
{
namespace
{
bool readNumber (const juce::String& text, double low, double high, double& out)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789."))
        return false;
    const double v = trimmed.getDoubleValue();
    if (v < low || v > high)
        return false;
    out = v;
    return true;
}
} // namespace

Options parseOptions (const juce::StringArray& args)
{
    Options o;

    for (int i = 0; i < args.size() && o.error.isEmpty(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();

        if (a == "--bpm")
        {
            if (! hasValue || ! readNumber (args[++i], 20.0, 300.0, o.bpm))
                o.error = "--bpm needs a tempo from 20 to 300";
        }
        else if (a == "--headless")
        {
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
            if (! hasValue || ! readNumber (args[++i], 0.0, 4294967295.0, v))
                o.error = "--seed needs a whole number";
            else
                o.seed = (juce::uint32) v;
        }
        else if (a == "--at")
        {
            // SECONDS:KEY, the key one of the window's keys; "space" for the space bar.
            const auto given = hasValue ? args[++i] : juce::String();
            const auto when = given.upToFirstOccurrenceOf (":", false, false);
            const auto what = given.fromFirstOccurrenceOf (":", false, false);
            double seconds = 0.0;
            const juce::juce_wchar key = what == "space" ? ' ' : what.length() == 1 ? what[0] : 0;

            if (! given.contains (":") || ! readNumber (when, 0.0, 86400.0, seconds) || key == 0
                || ! juce::String ("+-wkcoudejvri ").containsChar (key))
                o.error = "--at needs SECONDS:KEY with a key of + - w k c o u d e j v r i or space";
            else
                o.keys.push_back ({ seconds * 1000.0, key });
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
        else if (a == "--help" || a == "-h")
            o.help = true;
        else
            o.error = "unknown option " + a;
    }

    // Pressed in time order; keys for the same moment in the order given.
    std::stable_sort (o.keys.begin(), o.keys.end(),
                      [] (const Options::TimedKey& a, const Options::TimedKey& b) { return a.atMs < b.atMs; });

    if (o.error.isEmpty() && o.check && ! o.headless())
        o.error = "--check needs --headless";

    return o;
}

juce::String usage()
{
    return "kiv-demo: the KIV Remote plug-in with an emulated KIV 16/3 and a simulated host transport\n"
           "\n"
           "  kiv-demo [--bpm N] [--stopped] [--no-walk] [--walks-on] [--print]\n"
           "  kiv-demo --headless SECONDS [--snapshot FILE.png] [--check] [--bpm N] [--stopped]\n"
           "\n"
           "  --bpm N        host tempo (default 120)\n"
           "  --stopped      don't press play once the ports are chosen\n"
           "  --no-walk      the KIV's knobs stay where they are\n"
           "  --walks-on     the emulated KIV goes on from its step when a direction, a window\n"
           "                 or the chain changes while it plays (by default it works out every\n"
           "                 step from the steps counted since the Start)\n"
           "  --print        also print the text view every second while the window is open\n"
           "  --headless S   no window: run S seconds, print the text view once a second\n"
           "  --snapshot F   render the editor into the PNG file F at the end\n"
           "  --check        exit 1 unless, at the end, the setup check is all good and the\n"
           "                 plug-in's playheads and knob values match the emulated KIV\n"
           "  --seed N       seed of the knob walk\n"
           "  --at S:KEY     press a key (below, or space) S seconds after the start; may repeat,\n"
           "                 for example --at 10:c --at 20:c to watch the own-clock warning come and go,\n"
           "                 or --at 0:r to start with the KIV on another remote channel\n"
           "\n"
           "Keys in the window:\n"
           "  space  play / stop        + -  tempo up / down by 5 BPM\n"
           "  w      knob walk on / off k    turn one knob now\n"
           "  c      KIV on its own clock / back on the plug-in's clock\n"
           "  o      KIV power off / on   u    unplug / plug in the KIV's MIDI interface\n"
           "  d      row 1's next direction (Forward, Backward, Bounce, Bounce without repeat)\n"
           "  e      row 1's next Euclidean pattern (8, 5, 3 hits, then every step)\n"
           "  j      rows 1 and 2 chained / separate\n"
           "  v      row 2's window 1-16 / 5-12\n"
           "  r      KIV on another remote channel, playing its own rows / back on the plug-in's\n"
           "         channel, and everything sent again\n"
           "  i      a busy machine: the plug-in's MIDI input thread held 20-60 ms every 1-2 s / not\n"
           "  q      quit\n";
}
} // namespace demo
