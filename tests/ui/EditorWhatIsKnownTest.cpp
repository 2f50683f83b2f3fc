// The editor shows only what it knows of the KIV: no playhead runs or stands lit while
// the KIV can't be heard, has gone quiet, plays on its own clock or ignores the settings,
// and the rows say why; a KIV listening on another remote channel is named on the
// settings page, in the footer and in the rows. Each picture is written under the
// build folder and checked where it carries its meaning.

#include "EditorStatesFixture.h"
#include "support/EngineProbe.h"
#include "support/LinkPeek.h"

#include "ui/Colours.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kiv;
using namespace kiv::test;

namespace
{
const char* const unplugged = "MIDI INTERFACE UNPLUGGED / PLUG IT BACK IN TO SEE KNOBS";
const char* const ignored15 = "THE KIV IGNORES THE SETTINGS SENT / SET ITS REMOTE CHANNEL TO 15 AS IN SETTINGS";

class WhatIsKnown : public EditorStates
{
protected:
    /** All three rows playing notes on our clock, each heard at six pulses a step, the
        clock on pulse 40: every row's playhead on step 7, its values heard. */
    void playingOnOurClock()
    {
        connect();
        proc.engine().pushTrackerConfig();
        inputThreadCatchesUp (proc);
        auto& t = proc.tracker();
        clockAt (t, 40);
        for (int row = 1; row <= 3; ++row)
        {
            HeardProbe::period (t.heard, row - 1).store (6);
            HeardProbe::channelKind (t.heard, row - 1).store (0x100);
            heard (t, row, 1);
        }
        HeardProbe::verdict (t.heard).store ((int) FollowVerdict::Follows);
        EngineProbe::heard (proc.engine()) = true;
    }

    /** Orange pixels on row `row`'s pads: a lit pad is filled (or ringed) with it. */
    int orangeOnPads (const juce::Image& img, int row)
    {
        const auto& panel = rowPanel (row);
        const auto pads = ui::RowPanel::padBounds (1).getUnion (ui::RowPanel::padBounds (16)).toFloat();
        return count (img, pads.translated (16.0f, (float) panel.getY()), ui::orange, 30);
    }
};

struct UnknownCase
{
    const char* name;
    std::function<void (KIVRemoteProcessor&)> change;
    const char* overlay; ///< every row's
};

void PrintTo (const UnknownCase& c, std::ostream* os) { *os << c.name; }

class NoPlayheadWithoutAFollowedClock : public WhatIsKnown, public ::testing::WithParamInterface<UnknownCase>
{};

TEST_P (NoPlayheadWithoutAFollowedClock, AndTheRowsSayWhy)
{
    playingOnOurClock();
    open();
    const auto before = render ("rows-followed-clock");
    ASSERT_EQ (litPads (face()), (std::array<int, 3> { 7, 7, 7 })) << "the clock is followed: the playheads run";
    ASSERT_GT (orangeOnPads (before, 1), 100);

    const auto& c = GetParam();
    c.change (proc);
    const auto img = render ("rows-no-followed-clock-" + juce::String (c.name));

    EXPECT_EQ (litPads (face()), (std::array<int, 3> {})) << "no playhead stands lit";
    for (int row = 1; row <= 3; ++row)
    {
        SCOPED_TRACE (row);
        EXPECT_EQ (proc.controller().rowReadout (row).playhead, 0);
        EXPECT_EQ (orangeOnPads (img, row), 0);
        // Though the row has heard its values, they are no longer what the KIV plays.
        EXPECT_EQ (rowPanel (row).overlayText(), juce::String (c.overlay));
    }
}

INSTANTIATE_TEST_SUITE_P (
    WhatIsKnown, NoPlayheadWithoutAFollowedClock,
    ::testing::Values (UnknownCase { "interface-unplugged",
                                     [] (KIVRemoteProcessor& p) {
    EngineProbe::outMissing (p.engine()) = EngineProbe::inMissing (p.engine()) = true;
    p.link().closeOutput();
    p.link().closeInput();
                                    },
                                     unplugged },
                       // Only the listen port's device gone: our clock may still reach the KIV, but
                       // nothing says where it is.
                       UnknownCase { "listen-port-unplugged",
                                     [] (KIVRemoteProcessor& p) {
    EngineProbe::inMissing (p.engine()) = true;
    p.link().closeInput();
                                    },
                                     unplugged },
    UnknownCase { "listen-port-closed",
                  [] (KIVRemoteProcessor& p) {
    p.engine().portWatch().chooseInput ({});
    p.link().closeInput();
                 },
                  "PICK THE KIV'S MIDI OUT IN SETTINGS TO SEE KNOBS" },
    UnknownCase { "silent", [] (KIVRemoteProcessor& p) { EngineProbe::silent (p.engine()) = true; },
                  "THE KIV IS SILENT / NO KNOB VALUES ARRIVE" },
    // The phase of its answers says so before the cable check does (it waits for the
    // host's play, and is off for some).
    UnknownCase {
        "own-clock-by-the-phase",
        [] (KIVRemoteProcessor& p) { HeardProbe::verdict (p.tracker().heard).store ((int) FollowVerdict::OwnClock); },
        "THE KIV RUNS ON ITS OWN CLOCK / THE KNOBS CAN'T FOLLOW IT" },
    UnknownCase { "settings-ignored",
                  [] (KIVRemoteProcessor& p) {
    set (p.parameters().remoteCh, 15);
    EngineProbe::settingsIgnored (p.engine()) = true;
                 },
                  ignored15 }),
    byName);

TEST_F (WhatIsKnown, AKivOnAnotherRemoteChannelIsNamedInTheFooterRowsAndSetupCheck)
{
    playingOnOurClock();
    set (proc.parameters().remoteCh, 15);
    EngineProbe::settingsIgnored (proc.engine()) = true;
    open();
    const auto front = render ("editor-settings-ignored");

    EXPECT_EQ (face().footer().alert,
               "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL 15.  CHECK: REMOTE CHANNEL ON THE KIV IS 15 TOO");
    EXPECT_TRUE (near (at (front, 1200, 922), ui::deep)) << "the alarm's dark footer";
    EXPECT_EQ (ui::footerLight (face().footer().toLight), SetupLight::Warn) << "what goes to the KIV is the fault";
    EXPECT_EQ (ui::footerLight (face().footer().fromLight), SetupLight::Good) << "what comes from it arrives";
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ (rowPanel (row).overlayText(), ignored15);

    face().toggleSettings();
    const auto page = render ("settings-settings-ignored");
    const auto& check = EditorProbe::shownCheck (settingsPage());
    EXPECT_EQ (check.sendPort.light, SetupLight::Warn);
    EXPECT_EQ (check.sendPort.text, "The KIV ignores what is sent. Set REMOTE CHANNEL 15 on the KIV itself.");
    EXPECT_EQ (check.followsClock.light, SetupLight::Good);
    // Line 1's light is orange, and its sentence stays left of the hints' column.
    EXPECT_GT (count (page, { 16 + 42.0f, 128 + 450.0f, 9.0f, 9.0f }, ui::orange, 30), 20);
    EXPECT_EQ (count (page, { 16 + 770.0f, 128 + 470.0f, 28.0f, 24.0f }, ui::white, 60), 0)
        << "line 1's sentence runs into GOOD TO KNOW";
}

TEST_F (WhatIsKnown, ThePluginsOwnRemoteChannelMovedAwayIsNamedInTheFooterRowsAndSetupCheck)
{
    playingOnOurClock();
    set (proc.parameters().remoteCh, 15);
    EngineProbe::settingsIgnored (proc.engine()) = true;
    EngineProbe::tookOn (proc.engine(), 16, 15);
    open();
    render ("editor-remote-channel-moved");
    EXPECT_EQ (face().footer().alert,
               "THE KIV IGNORES THE SETTINGS SENT ON CHANNEL 15.  CHECK: REMOTE CHANNEL IN SETTINGS BACK TO 16");
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ (rowPanel (row).overlayText(), "THE KIV IGNORES THE SETTINGS SENT / SET REMOTE CHANNEL BACK TO 16 IN SETTINGS");

    face().toggleSettings();
    const auto page = render ("settings-remote-channel-moved");
    const auto& check = EditorProbe::shownCheck (settingsPage());
    EXPECT_EQ (check.sendPort.light, SetupLight::Warn);
    EXPECT_EQ (check.sendPort.text, "The KIV ignores channel 15. Set REMOTE CHANNEL back to 16, above.");
    EXPECT_EQ (count (page, { 16 + 770.0f, 128 + 470.0f, 28.0f, 24.0f }, ui::white, 60), 0)
        << "line 1's sentence runs into GOOD TO KNOW";
}
} // namespace
