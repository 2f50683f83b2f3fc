#include "ui/FooterText.h"
#include "device/DeviceFacts.h"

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

int steps (const FooterFacts& f, int row)
{
    return std::abs (f.last[row - 1] - f.first[row - 1]) + 1;
}

juce::String unplugged (const juce::String& name)
{
    return "MIDI INTERFACE UNPLUGGED: " + name.toUpperCase() + ".  PLUG IT BACK IN";
}
} // namespace

juce::String statusLine (const FooterFacts& f)
{
    juce::String line = "OUT  " + portOrDashes (f.openOut) + separator + "IN  " + portOrDashes (f.openIn)
                      + separator + "CLOCK  " + (f.clockSource == (int) kiv::ClockSource::Plugin ? "PLUGIN" : "LIVE");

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

    return line;
}

juce::String alertLine (const FooterFacts& f)
{
    if (f.outMissing) return unplugged (f.outPortName);
    if (f.inMissing)  return unplugged (f.inPortName);
    if (f.silent)     return "THE KIV IS SILENT.  CHECK: POWER ON  /  BOTH CABLES IN  /  DISPLAY SHOWS EtC";
    if (f.ownClock)   return "THE KIV RUNS ON ITS OWN CLOCK.  CHECK: CABLE INTO ITS MIDI IN  /  DISPLAY SHOWS EtC";
    return {};
}

int toLightState (const FooterFacts& f)
{
    if (f.outPortName.isEmpty() || f.outMissing || ! f.outputOpen)
        return 3;
    if (f.silent)   return 2;
    if (f.ownClock) return 4;
    return f.heard ? 1 : 0;
}

int fromLightState (const FooterFacts& f)
{
    if (f.inPortName.isEmpty() || f.inMissing || ! f.inputOpen)
        return 3;
    if (f.silent) return 2;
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
