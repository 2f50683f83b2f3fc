#pragma once

#include <string>

namespace kiv
{
/** Every text that names the user's host, in one place. The plug-in was first written
    for Live, and in Live its texts stay exactly as they were; in any other host they
    use the name JUCE reports for it, and "your DAW" when JUCE does not know it. Advice
    that only holds for Live (where its own clock output is switched off) becomes the
    same advice for any DAW.

    The Standalone app is a host of its own (`ownAppHost`): it has its own transport
    and nothing else plays, so its texts speak of this app, its PLAY button, and
    "another app" where a plug-in's speak of the DAW.

    Pure: the same host always gives the same texts; callable from any thread.
*/
struct HostTexts
{
    std::string name;           ///< in sentences: "Live", "Bitwig Studio", "your DAW"
    std::string caption;        ///< in capitals, on the clock button and in the footer: "LIVE", "DAW"
    std::string hostSendsClock; ///< the clock button: "LIVE SENDS CLOCK"
    std::string selfCaption;    ///< the footer's clock when it is ours: "PLUGIN"
    std::string selfSendsClock; ///< the other clock button: "PLUGIN SENDS CLOCK"

    // The setup check
    std::string pressPlay;     ///< "Press play in Live to check."
    std::string lockedToTempo; ///< "Locked to Live's tempo."
    std::string notChecked;    ///< "Not checked while LIVE SENDS CLOCK."

    // Tooltips and hints of the settings page and the front panel
    std::string cableTip;
    std::string offsetTip;
    std::string chainTip;
    std::string syncHint;      ///< where to stop the host sending its own clock to the KIV
    std::string syncOnHint;    ///< the same place, to let the host send it (when it is the clock)
    std::string hostClockNote; ///< what follows from the host being the clock
    std::string offsetHint;
    std::string routingHint;    ///< that no MIDI routing is needed
    std::string rememberedHint; ///< what the page's settings are remembered for
    std::string autoSendTip;
};

/** How the Standalone app describes itself as the host of the plug-in. */
inline constexpr const char* ownAppHost = "KIV Remote";

/** The texts for the host `description` as juce::PluginHostType::getHostDescription
    gives it ("Ableton Live 11", "Bitwig Studio", "Unknown"; empty counts as unknown). */
HostTexts hostTexts (const std::string& description);

/** The longest host name the sentences use; a longer one would run out of the page,
    so such a host is called "your DAW" like an unknown one. */
constexpr std::size_t longestHostName = 21;

/** The longest host name the clock button has room for ("BITWIG STUDIO SENDS CLOCK"
    does not fit); a longer one makes it "DAW SENDS CLOCK". */
constexpr std::size_t longestCaptionName = 12;
} // namespace kiv
