// The texts that name the user's host: Live's exactly as they always were, any other
// host by the name JUCE reports for it, "your DAW" when JUCE does not know it, the
// Live-only advice as the same advice for any DAW, and the Standalone app's, which name
// the app and its own transport.

#include "device/HostTexts.h"
#include "device/SetupCheck.h"
#include "ui/FooterText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
// One host name with the exact texts kiv::hostTexts must give for it. The notChecked text has no
// field here because the test builds it from the button text.
struct HostCase
{
    // Passed to hostTexts unchanged and may be empty, which must read the same as "Unknown".
    const char* description;
    const char* pressPlay;
    const char* locked;
    const char* button;
    const char* syncHint;
    const char* chainTip;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of HostCase. Without it a failing case would be printed as raw bytes. The quotes keep the empty
// name visible.
void PrintTo (const HostCase& c, std::ostream* os) { *os << '"' << c.description << '"'; }

class HostTexts : public ::testing::TestWithParam<HostCase>
{};

TEST_P (HostTexts, NameTheHost)
{
    const auto& c = GetParam();
    const auto t = kiv::hostTexts (c.description);
    EXPECT_EQ (t.pressPlay, c.pressPlay);
    EXPECT_EQ (t.lockedToTempo, c.locked);
    EXPECT_EQ (t.hostSendsClock, c.button);
    // This sentence quotes the button, not the host's name: for "Bitwig Studio" it reads "Not
    // checked while DAW SENDS CLOCK." although the other sentences say Bitwig Studio.
    EXPECT_EQ (t.notChecked, "Not checked while " + std::string (c.button) + ".");
    EXPECT_EQ (t.syncHint, c.syncHint);
    EXPECT_EQ (t.chainTip, c.chainTip);
}

// Shared by both Live cases, so the 11 in "Ableton Live 11" must not reach the text.
const char* const liveHint = "In Live > Settings > Link, Tempo & MIDI, turn Sync OFF for the KIV's port.";

INSTANTIATE_TEST_SUITE_P (
    Hosts, HostTexts,
    ::testing::Values (
        HostCase { "Ableton Live", "Press play in Live to check.", "Locked to Live's tempo.", "LIVE SENDS CLOCK",
                   liveHint,
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Restart Live's transport after changing it." },
        HostCase { "Ableton Live 11", "Press play in Live to check.", "Locked to Live's tempo.", "LIVE SENDS CLOCK",
                   liveHint,
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Restart Live's transport after changing it." },
        // A name too long for the clock button leaves it generic; the sentences still name it.
        HostCase { "Bitwig Studio", "Press play in Bitwig Studio to check.", "Locked to Bitwig Studio's tempo.",
                   "DAW SENDS CLOCK", "In Bitwig Studio's MIDI settings, turn clock output OFF for the KIV's port.",
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Restart Bitwig Studio's transport after changing it." },
        HostCase { "Ardour", "Press play in Ardour to check.", "Locked to Ardour's tempo.", "ARDOUR SENDS CLOCK",
                   "In Ardour's MIDI settings, turn clock output OFF for the KIV's port.",
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Restart Ardour's transport after changing it." },
        // What JUCE says for a host it does not know: the Standalone, jalv, these tests.
        HostCase { "Unknown", "Press play in your DAW to check.", "Locked to your DAW's tempo.", "DAW SENDS CLOCK",
                   "In your DAW's MIDI settings, turn clock output OFF for the KIV's port.",
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Restart your DAW's transport after changing it." },
        HostCase { "", "Press play in your DAW to check.", "Locked to your DAW's tempo.", "DAW SENDS CLOCK",
                   "In your DAW's MIDI settings, turn clock output OFF for the KIV's port.",
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Restart your DAW's transport after changing it." },
        // The Standalone app: its own PLAY, and another app where a DAW would send clock.
        HostCase { kiv::ownAppHost, "Press PLAY at the top to check.", "Locked to this app's tempo.",
                   "ANOTHER APP SENDS CLOCK", "Any other app that sends to the KIV's port: turn its clock output OFF.",
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Press STOP and PLAY after changing it." },
        // Too long for the page: called like an unknown host, in every text alike.
        HostCase { "Steinberg Cubase 5 Bridged", "Press play in your DAW to check.", "Locked to your DAW's tempo.",
                   "DAW SENDS CLOCK", "In your DAW's MIDI settings, turn clock output OFF for the KIV's port.",
                   "Joins rows end to end into one sequence. The joined rows take the first one's sound and MIDI CH. "
                   "Restart your DAW's transport after changing it." }));

TEST (HostTextsInUse, TheSetupCheckAndTheFooterNameTheSameHost)
{
    struct Case
    {
        const char* host;
        const char* footerClock;
        const char* footerOwnClock;
    };
    for (auto c : { Case { "Ableton Live 10", "CLOCK  LIVE", "CLOCK  PLUGIN" },
                    Case { "Tracktion", "CLOCK  TRACKTION", "CLOCK  PLUGIN" },
                    Case { "Unknown", "CLOCK  DAW", "CLOCK  PLUGIN" },
                    Case { kiv::ownAppHost, "CLOCK  OTHER APP", "CLOCK  THIS APP" } })
    {
        SCOPED_TRACE (c.host);
        const auto texts = kiv::hostTexts (c.host);

        kiv::SetupInput in;
        in.outName = "KIV IN";
        in.inName = "KIV OUT";
        in.outOpen = in.inOpen = true;
        in.host = c.host;
        EXPECT_EQ (kiv::checkSetup (in).answers.text, texts.pressPlay);
        in.answered = true;
        in.followVerdict = kiv::FollowVerdict::Follows;
        EXPECT_EQ (kiv::checkSetup (in).followsClock.text, texts.lockedToTempo);
        in.pluginClock = false;
        EXPECT_EQ (kiv::checkSetup (in).followsClock.text, texts.notChecked);

        kiv::FooterFacts f;
        f.clockSource = kiv::ClockSource::Host;
        f.host = c.host;
        EXPECT_TRUE (kiv::ui::statusLine (f).contains (juce::String ("   /   ") + c.footerClock + "   /   "))
            << kiv::ui::statusLine (f);
        f.clockSource = kiv::ClockSource::Plugin;
        EXPECT_TRUE (kiv::ui::statusLine (f).contains (juce::String ("   /   ") + c.footerOwnClock + "   /   "))
            << kiv::ui::statusLine (f);
    }
}
} // namespace
