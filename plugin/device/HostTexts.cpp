/*
 * Turns the host's description into the texts shown to the user. The order matters: the name is
 * settled first, the caption comes from the name, the clock button's text from the caption, and
 * the other texts are joined from these.
 */
#include "device/HostTexts.h"

#include <cctype>

namespace kiv
{
namespace
{
// Searching backwards from position 0 can only match at the very start, so the rest of the string
// is never scanned.
bool startsWith (const std::string& s, const char* prefix) { return s.rfind (prefix, 0) == 0; }

std::string upper (std::string s)
{
    // The cast matters for bytes above 127: where char is signed they would be negative, which
    // toupper doesn't accept.
    for (auto& c : s)
        c = (char) std::toupper ((unsigned char) c);
    return s;
}
} // namespace

HostTexts hostTexts (const std::string& description)
{
    const bool live = startsWith (description, "Ableton Live");
    const bool unknown = description.empty() || description == "Unknown" || description.size() > longestHostName;

    HostTexts t;
    t.name = live ? "Live" : unknown ? "your DAW" : description;
    // The caption has the tighter limit: "Bitwig Studio" has 13 characters, so it stays whole in
    // sentences (up to 21) but its button says "DAW" (over 12).
    t.caption = unknown || t.name.size() > longestCaptionName ? "DAW" : upper (t.name);
    t.hostSendsClock = t.caption + " SENDS CLOCK";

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
    return t;
}
} // namespace kiv
