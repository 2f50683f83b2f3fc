/*
 * Turns one View, a snapshot already gathered, into text for a person and into a list of
 * mismatches. formatView lays out everything in the snapshot and marks unequal playheads, while
 * disagreements judges the same fields and returns a sentence for each one that does not match.
 * Both name the setup lights through lightName and take the four setup lines in the same order, so
 * their line numbers agree. Nothing here keeps state or asks the device, so a result is only as
 * current as the View passed in. A dial's allowed error is read from its row's tolerance field,
 * not worked out during the comparison.
 */
#include "DemoView.h"

#include "device/Sounds.h"

#include <cmath>
#include <cstdlib>

using namespace kiv;

namespace demo
{
// Idle shares the default branch, so a value outside the enum also reads IDLE. The longest name
// has nine characters, which the padding to ten in formatView relies on to keep the columns apart.
juce::String lightName (kiv::SetupLight light)
{
    switch (light)
    {
        case kiv::SetupLight::Good: return "GOOD";
        case kiv::SetupLight::Warn: return "WARN";
        case kiv::SetupLight::Bad: return "BAD";
        case kiv::SetupLight::Unplugged: return "UNPLUGGED";
        case kiv::SetupLight::Idle:
        default: return "IDLE";
    }
}

int knobTolerance (int sound)
{
    if (soundKind (sound) != MessageKind::Note)
        return 0;
    // With 2 octaves, half a step is 127 / 48 = 2.65; adding 0.5 gives 3.15, which rounds up to a
    // tolerance of 4. More octaves mean finer steps and a smaller tolerance. The count must be at
    // least 1, as it is a divisor.
    const int octaves = noteOctaves (sound);
    // The note is the knob rounded to one of 12 * octaves steps; reading it back costs up to
    // half such a step, and the dial's own rounding half a knob position more.
    return (int) std::ceil (127.0 / (24.0 * octaves) + 0.5);
}

namespace
{
/** The footer light states as the front panel draws them. */
juce::String footerLightName (int state)
{
    switch (state)
    {
        case 0: return "waiting";
        case 1: return "ok";
        case 2: return "WARN"; // silent, or (TO KIV) its settings ignored
        case 3: return "NO PORT";
        case 4: return "OWN CLOCK";
        default: return "-";
    }
}

// A negative value stands for "nothing heard" and prints as a dash: cell (64, 4) gives two spaces
// and 64, cell (-1, 4) three spaces and the dash.
juce::String cell (int v, int width) { return (v < 0 ? juce::String ("-") : juce::String (v)).paddedLeft (' ', width); }

void addLine (juce::String& out, const juce::String& line) { out << line << "\n"; }
} // namespace

juce::String formatView (const View& v)
{
    juce::String out;

    // This local hides the namespace of the same name for ordinary use, but kiv::SetupLine below
    // still compiles, because a name before :: is looked up only among namespaces and types.
    juce::String kiv = v.kivPowered ? "on" : "OFF";
    kiv << (v.kivPlugged ? ", plugged in" : ", UNPLUGGED")
        << (v.kivOwnClock ? ", OWN CLOCK" : ", follows the plug-in's clock")
        << (v.kivRunning ? ", running" : ", stopped")
        << (v.kivWalksOn ? ", walks on through changes" : ", counts from the Start");
    // Indexed by the enum's integer value, so the order and number of these texts must follow
    // WalkModel.
    const char* heard[] { "not told yet", "counts from the Start", "walks on" };
    kiv << " (plug-in: " << heard[(int) v.heardModel] << ")";

    addLine (out,
             "== " + juce::String (v.seconds, 1) + " s   host " + (v.playing ? "PLAYING " : "STOPPED ")
                 + juce::String (v.bpm, 1) + " BPM   KIV: " + kiv);

    const kiv::SetupLine* lines[] = { &v.setup.sendPort, &v.setup.listenPort, &v.setup.answers, &v.setup.followsClock };
    const char* titles[] = { "1 SEND PORT   ", "2 LISTEN PORT ", "3 KIV ANSWERS ", "4 FOLLOWS CLK " };

    for (int i = 0; i < 4; ++i)
        addLine (out,
                 "setup " + juce::String (titles[i]) + lightName (lines[i]->light).paddedRight (' ', 10)
                     + (lines[i]->dim ? "(dim) " : "") + juce::String::fromUTF8 (lines[i]->text.c_str()));

    juce::StringArray flags;
    if (v.heard)
        flags.add ("heard");
    if (v.silent)
        flags.add ("SILENT");
    if (v.ownClock)
        flags.add ("OWN CLOCK");
    if (v.outMissing)
        flags.add ("SEND PORT UNPLUGGED");
    if (v.inMissing)
        flags.add ("LISTEN PORT UNPLUGGED");
    // Without an editor the lights are -1 and the whole footer line is left out; the flags line
    // below is written either way.
    if (v.toLight >= 0)
        addLine (out,
                 "footer " + v.footerLine + "   lights: to KIV " + footerLightName (v.toLight) + ", from KIV "
                     + footerLightName (v.fromLight) + (v.settingsShown ? "   (settings page shown)" : ""));
    addLine (out,
             "flags  " + (flags.isEmpty() ? juce::String ("-") : flags.joinIntoString (", "))
                 + (v.banner.isNotEmpty() ? "   banner \"" + v.banner + "\"" : juce::String()));

    // This label and the two row labels below are all eight characters wide, and each cell takes
    // four plus one separator, so step 3 starts at column 8 + 2 * 5 = 18 in all three lines.
    juce::String steps ("  step  ");
    for (int s = 1; s <= 16; ++s)
        steps << cell (s, 4) << " ";
    addLine (out, steps);

    for (const auto& r : v.rows)
    {
        addLine (out,
                 "row " + juce::String (r.row) + "  " + r.sound + ", " + r.direction + " " + juce::String (r.first)
                     + "-" + juce::String (r.last) + ", " + juce::String (r.pulsesPerStep) + " pulses a step (learned "
                     + (r.learnedPulses > 0 ? juce::String (r.learnedPulses) : juce::String ("-")) + ")"
                     + (r.chained ? ", chained" : "") + "   head kiv " + juce::String (r.kivHead) + " plugin "
                     + juce::String (r.pluginHead)
                     + (r.kivHead == r.pluginHead ? "" : "   <> DIFFERENT"));

        juce::String kivLine ("  kiv   "), pluginLine ("  plugin");
        for (int k = 0; k < 16; ++k)
        {
            // Steps the KIV does not play are marked: nothing comes back for them.
            kivLine << cell (r.kivKnob[(size_t) k], 4) << (r.sounds[(size_t) k] ? " " : "x");
            pluginLine << cell (r.pluginValue[(size_t) k], 4) << " ";
        }
        addLine (out, kivLine);
        addLine (out, pluginLine);
    }

    return out;
}

juce::StringArray disagreements (const View& v)
{
    juce::StringArray problems;

    const kiv::SetupLine* lines[] = { &v.setup.sendPort, &v.setup.listenPort, &v.setup.answers, &v.setup.followsClock };
    for (int i = 0; i < 4; ++i)
        if (lines[i]->light != kiv::SetupLight::Good)
            problems.add ("setup line " + juce::String (i + 1) + " is " + lightName (lines[i]->light) + ": "
                          + juce::String::fromUTF8 (lines[i]->text.c_str()));

    if (! v.playing)
        problems.add ("the host does not play");
    if (! v.kivRunning)
        problems.add ("the KIV does not play");
    if (v.kivOwnClock)
        problems.add ("the KIV runs on its own clock");

    // One member of a chain plays at a time; the others wait for their turn.
    bool chainPlays = false;
    // Needs its own pass before the rows are judged, since the playing member may come after a
    // waiting one. With rows 1 and 2 chained and KIV heads 0 and 5, row 1 counts as waiting.
    for (const auto& r : v.rows)
        chainPlays = chainPlays || (r.chained && r.kivHead != 0);

    for (const auto& r : v.rows)
    {
        const auto name = "row " + juce::String (r.row);
        const bool waitsItsTurn = r.chained && chainPlays && r.kivHead == 0;

        // At most one playhead problem is added per row. A waiting row whose plug-in head is also
        // 0 falls through to the last test, where the heads are equal, and adds nothing.
        if (waitsItsTurn && r.pluginHead != 0)
            problems.add (name + ": the playhead shows step " + juce::String (r.pluginHead)
                          + ", the row waits for its turn in the chain");
        else if (r.kivHead == 0 && ! waitsItsTurn)
            problems.add (name + ": the KIV plays no step");
        else if (r.pluginHead != r.kivHead)
            problems.add (name + ": the playhead shows step " + juce::String (r.pluginHead) + ", the KIV plays step "
                          + juce::String (r.kivHead));

        for (int k = 0; k < 16; ++k)
        {
            if (! r.sounds[(size_t) k])
                continue;

            const int got = r.pluginValue[(size_t) k], want = r.kivKnob[(size_t) k];
            // Must come before the tolerance test: an unheard -1 against a knob at 0 differs by
            // only 1, which a note row's tolerance would let pass.
            if (got < 0)
                problems.add (name + " step " + juce::String (k + 1) + ": no value heard, the knob is at "
                              + juce::String (want));
            else if (std::abs (got - want) > r.tolerance)
                problems.add (name + " step " + juce::String (k + 1) + ": the dial reads " + juce::String (got)
                              + ", the knob is at " + juce::String (want));
        }
    }

    return problems;
}
} // namespace demo
