#include "ui/FooterText.h"
#include "device/DeviceFacts.h"
#include "device/HostTexts.h"
#include "device/StepWindow.h"

#include "device/Chain.h"

#include <algorithm>
#include <cstdlib>

namespace kiv::ui
{
namespace
{
const char* const separator = "   /   ";

juce::String portOrDashes (const juce::String& name)
{
    return name.isEmpty() ? juce::String ("--") : name.toUpperCase();
}

int steps (const FooterFacts& f, int row) { return kiv::stepWindow (f.first[row - 1], f.last[row - 1]).length(); }

juce::String unplugged (const juce::String& name)
{
    return "MIDI INTERFACE UNPLUGGED: " + name.toUpperCase() + ".  PLUG IT BACK IN";
}

juce::String bothUnplugged (const juce::String& out, const juce::String& in)
{
    return "MIDI INTERFACE UNPLUGGED: " + out.toUpperCase() + " AND " + in.toUpperCase() + ".  PLUG IT BACK IN";
}

juce::String busy (const juce::String& name)
{
    return "ANOTHER KIV REMOTE SENDS TO " + name.toUpperCase() + ".  THIS ONE WAITS ITS TURN";
}

// An ellipsis: one character of the monospaced face, which has the glyph.
const juce::String cut = juce::String::charToString ((juce::juce_wchar) 0x2026);
constexpr int shortestCut = 8; // characters of a name kept, besides the ellipsis

/** Cuts one more character out of the name that shows longer (or else the other): out of
    its middle, so that names differing only at the end ("... PORT 1", "... PORT 2")
    stay apart; false when neither can get shorter and keep `shortestCut` characters. */
bool cutOneMore (juce::String& a, juce::String& b, const juce::String& fullA, const juce::String& fullB)
{
    const auto cutDown = [] (juce::String& now, const juce::String& full) {
        // One character shorter than shown now, the ellipsis included.
        const int keep = now.length() - 1 - cut.length();
        if (keep < shortestCut)
            return false;
        const int tail = keep / 2;
        now = full.substring (0, keep - tail) + cut + full.substring (full.length() - tail);
        return true;
    };
    return a.length() >= b.length() ? (cutDown (a, fullA) || cutDown (b, fullB))
                                    : (cutDown (b, fullB) || cutDown (a, fullA));
}

/** The line `make` builds from the two names, with the names cut until it fits. */
juce::String withNamesThatFit (const std::function<juce::String (const juce::String&, const juce::String&)>& make,
                               const juce::String& fullA, const juce::String& fullB, const LineFits& fits)
{
    auto a = fullA, b = fullB;
    auto line = make (a, b);
    while (fits && ! fits (line) && cutOneMore (a, b, fullA, fullB))
        line = make (a, b);
    return line;
}

juce::String statusWith (const FooterFacts& f, const juce::String& out, const juce::String& in)
{
    const auto host = kiv::hostTexts (f.host.toStdString());
    juce::String line = "OUT  " + portOrDashes (out) + separator + "IN  " + portOrDashes (in) + separator + "CLOCK  "
        + juce::String (f.clockSource == kiv::ClockSource::Plugin ? host.selfCaption : host.caption);

    const auto& joined = kiv::chainRows (f.chain);
    juce::StringArray entries;

    for (int row = 1; row <= 3; ++row)
    {
        const auto at = std::find (joined.begin(), joined.end(), row);
        if (at == joined.end())
        {
            entries.add ("ROW " + juce::String (row) + "  " + juce::String (steps (f, row)));
        }
        else if (at == joined.begin())
        {
            // The leader speaks for the whole chain: it plays as one long row.
            juce::StringArray members;
            int total = 0;
            for (int r : joined)
            {
                members.add (juce::String (r));
                total += steps (f, r);
            }
            entries.add ("ROWS " + members.joinIntoString ("+") + "  " + juce::String (total));
        }
    }

    line << separator << entries.joinIntoString ("   ");

    if (f.pending > 0)
        line << separator << "SENDING " << f.pending;
    else if (f.knobsLastHeard)
        line << separator << "KNOBS AS LAST HEARD";

    return line;
}
} // namespace

juce::String statusLine (const FooterFacts& f, const LineFits& fits)
{
    return withNamesThatFit ([&f] (const juce::String& out, const juce::String& in) { return statusWith (f, out, in); },
                             f.openOut, f.openIn, fits);
}

juce::String alertLine (const FooterFacts& f, const LineFits& fits)
{
    const auto withName = [&fits] (juce::String (*make) (const juce::String&), const juce::String& name) {
        return withNamesThatFit ([make] (const juce::String& n, const juce::String&) { return make (n); }, name, {},
                                 fits);
    };

    if (f.outMissing && f.inMissing && f.outPortName != f.inPortName)
        return withNamesThatFit (bothUnplugged, f.outPortName, f.inPortName, fits);
    if (f.outMissing)
        return withName (unplugged, f.outPortName);
    if (f.inMissing)
        return withName (unplugged, f.inPortName);
    if (f.outBusy && ! f.outputOpen)
        return withName (busy, f.outPortName);
    if (f.silent)
        return "THE KIV IS SILENT.  CHECK: POWER ON  /  BOTH CABLES IN  /  DISPLAY SHOWS EtC";
    if (f.ownClock)
        return "THE KIV RUNS ON ITS OWN CLOCK.  CHECK: CABLE INTO ITS MIDI IN  /  DISPLAY SHOWS EtC";
    // When the KIV was heard taking them on another channel, ours is the one that moved.
    if (f.settingsIgnored && f.kivChannel != 0)
        return "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL " + juce::String (f.remoteChannel)
            + ".  CHECK: REMOTE CHANNEL IN SETTINGS BACK TO " + juce::String (f.kivChannel);
    if (f.settingsIgnored)
        return "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL " + juce::String (f.remoteChannel)
            + ".  CHECK: REMOTE CHANNEL ON THE KIV IS " + juce::String (f.remoteChannel) + " TOO";
    return {};
}

int toLightState (const FooterFacts& f)
{
    if (f.outPortName.isEmpty() || f.outMissing || ! f.outputOpen)
        return 3;
    if (f.silent)
        return 2;
    if (f.ownClock)
        return 4;
    if (f.settingsIgnored)
        return 2;
    return f.heard ? 1 : 0;
}

int fromLightState (const FooterFacts& f)
{
    if (f.inPortName.isEmpty() || f.inMissing || ! f.inputOpen)
        return 3;
    if (f.silent)
        return 2;
    return f.heard ? 1 : 0;
}

kiv::SetupLight footerLight (int state)
{
    // The footer counts "unusable" before "own clock"; the light enum has them the
    // other way round.
    static const kiv::SetupLight map[] = { kiv::SetupLight::Idle, kiv::SetupLight::Good, kiv::SetupLight::Warn,
                                           kiv::SetupLight::Unplugged, kiv::SetupLight::Bad };
    return map[juce::jlimit (0, 4, state)];
}
} // namespace kiv::ui
