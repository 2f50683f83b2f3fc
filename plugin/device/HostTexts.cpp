/*
 * Builds the complete set of interface texts for one host. hostTexts first sends the Standalone
 * app to its own fixed set, then sorts every other description into Live, a usable name or an
 * unknown host, and fits the sentences round the result. Later fields are built from earlier ones,
 * so name, caption and hostSendsClock have to be set in that order before the rest. Both builders
 * fill every field; a new one left out of either would stay an empty string there.
 */
#include "device/HostTexts.h"

#include <cctype>

namespace kiv
{
namespace
{
// rfind from position 0 can match only at the very start, so the rest of the string is not
// searched: "Ableton Live 11" passes, a name with those words further on does not.
bool startsWith (const std::string& s, const char* prefix) { return s.rfind (prefix, 0) == 0; }

std::string upper (std::string s)
{
    for (auto& c : s)
        c = (char) std::toupper ((unsigned char) c);
    return s;
}

HostTexts ownAppTexts()
{
    HostTexts t;
    t.name = "this app";
    t.caption = "OTHER APP";
    t.hostSendsClock = "ANOTHER APP SENDS CLOCK";
    t.selfCaption = "THIS APP";
    t.selfSendsClock = "THIS APP SENDS CLOCK";

    t.pressPlay = "Press PLAY at the top to check.";
    t.lockedToTempo = "Locked to this app's tempo.";
    // Reads hostSendsClock, so it must come after it: "Not checked while ANOTHER APP SENDS CLOCK."
    t.notChecked = "Not checked while " + t.hostSendsClock + ".";

    t.cableTip = "While this app plays, warns you if the KIV stops sending: a pulled cable or the KIV "
                 "switched off. Saved for next time.";
    t.offsetTip = "Negative plays the KIV earlier, positive later. Use it to line the KIV up with your other "
                  "instruments.";
    t.chainTip = "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                 "Press STOP and PLAY after changing it.";

    t.syncHint = "Any other app that sends to the KIV's port: turn its clock output OFF.";
    t.hostClockNote = "This app sends no clock then: the KIV follows the other app's.";
    t.syncOnHint = "In the app that clocks the KIV, turn clock output ON for the KIV's port.";
    t.offsetHint = "KIV early or late against the others? CLOCK OFFSET: negative is earlier.";
    t.routingHint = "No MIDI routing to set up: this app talks to the ports directly.";
    t.rememberedHint = "These settings are remembered for next time.";
    t.autoSendTip = "Sends everything to the KIV each time the app starts or a saved state loads.";
    return t;
}
} // namespace

HostTexts hostTexts (const std::string& description)
{
    // Has to come first: "KIV Remote" is short enough to pass below as an ordinary host name and
    // would get the plug-in's texts.
    if (description == ownAppHost)
        return ownAppTexts();

    const bool live = startsWith (description, "Ableton Live");
    // The limit itself still fits: a description of 21 characters is used as it is, one of 22
    // counts as unknown.
    const bool unknown = description.empty() || description == "Unknown" || description.size() > longestHostName;

    HostTexts t;
    t.name = live ? "Live" : unknown ? "your DAW" : description;
    // Unknown is tested by itself because "your DAW" has only 8 characters and would otherwise
    // become "YOUR DAW". "Bitwig Studio" has 13, one over the limit, so its button says "DAW SENDS
    // CLOCK" while the sentences keep the full name.
    t.caption = unknown || t.name.size() > longestCaptionName ? "DAW" : upper (t.name);
    t.hostSendsClock = t.caption + " SENDS CLOCK";
    t.selfCaption = "PLUGIN";
    t.selfSendsClock = "PLUGIN SENDS CLOCK";

    // From here on the name stands inside a sentence, not at its start, since "your DAW" begins
    // with a small letter; it must also read well before "'s".
    t.pressPlay = "Press play in " + t.name + " to check.";
    t.lockedToTempo = "Locked to " + t.name + "'s tempo.";
    t.notChecked = "Not checked while " + t.hostSendsClock + ".";

    t.cableTip = "While " + t.name
        + " plays, warns you if the KIV stops sending: a pulled cable or the KIV "
          "switched off. Saved for all projects.";
    t.offsetTip = "Negative plays the KIV earlier, positive later. Use it to line the KIV up with " + t.name + ".";
    t.chainTip = "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                 "Restart "
        + t.name + "'s transport after changing it.";

    // Live names the very page; other hosts keep their clock output in places of their own.
    t.syncHint = live ? "In Live > Settings > Link, Tempo & MIDI, turn Sync OFF for the KIV's port."
                      : "In " + t.name + "'s MIDI settings, turn clock output OFF for the KIV's port.";
    t.hostClockNote = "The plugin sends no clock then: the KIV follows " + t.name + "'s.";
    t.syncOnHint = live ? "In Live > Settings > Link, Tempo & MIDI, turn Sync ON for the KIV's port."
                        : "In " + t.name + "'s MIDI settings, turn clock output ON for the KIV's port.";
    t.offsetHint = "KIV early or late against " + t.name + "? CLOCK OFFSET: negative is earlier.";
    t.routingHint = "This track needs no MIDI routing. The plugin talks to the ports directly.";
    t.rememberedHint = "These settings are remembered for new projects.";
    t.autoSendTip = "Sends everything to the KIV each time the project or plugin loads.";
    return t;
}
} // namespace kiv
