/*
 * Checks the wording and the order of rules behind the four setup lines: send port, listen port,
 * whether the KIV answers and whether it follows the clock. Port lines are first tested alone
 * through portLine, then all four together through checkSetup. Each case starts from one of a few
 * builders, which stack on each other from wired to heard to ignoredOn15, and changes only the
 * facts it is about. The later lines depend on the earlier ones, so a single port fault also
 * changes what the third and fourth lines must say.
 */
#include "device/SetupCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace kiv;

namespace kiv
{
// Stays in namespace kiv with the PrintTo below it, which GoogleTest finds by the namespace of the
// printed type. Moved into the unnamed namespace, that PrintTo would no longer be found for a
// SetupLine.
static const char* lightName (SetupLight l)
{
    switch (l)
    {
        case SetupLight::Idle: return "Idle";
        case SetupLight::Good: return "Good";
        case SetupLight::Warn: return "Warn";
        case SetupLight::Bad: return "Bad";
        case SetupLight::Unplugged: return "Unplugged";
    }
    // Reached only by a value that is none of the enumerators, so a broken light still prints
    // something.
    return "?";
}

// Readable failure messages instead of byte dumps.
void PrintTo (const SetupLine& l, std::ostream* os)
{
    *os << "{" << lightName (l.light) << (l.dim ? ", dim" : "") << ", \"" << l.text << "\"}";
}
} // namespace kiv

namespace
{
using kiv::SetupInput;
using kiv::SetupLight;
using kiv::SetupLine;

constexpr auto Idle = SetupLight::Idle;
constexpr auto Good = SetupLight::Good;
constexpr auto Warn = SetupLight::Warn;
constexpr auto Bad = SetupLight::Bad;
constexpr auto Unplugged = SetupLight::Unplugged;

//==============================================================================
struct PortCase
{
    const char* name;
    // An empty name means no port is chosen, and the two flags then have no say.
    std::string port;
    bool missing, open;
    SetupLine expected;
};

// Prints the case's name in place of its fields when GoogleTest shows the parameter.
void PrintTo (const PortCase& c, std::ostream* os) { *os << c.name; }

class PortLine : public ::testing::TestWithParam<PortCase>
{};

TEST_P (PortLine, FirstRuleThatAppliesWins)
{
    const auto& c = GetParam();
    // The last argument is the hint for a port not chosen yet. It comes back unchanged as the
    // text, and only when the name is empty.
    EXPECT_EQ (kiv::portLine (c.port, c.missing, c.open, "Pick one."), c.expected);
}

// The order proved here is: no name, unplugged, can't open, open. "UnpluggedBeatsOpen" sets
// missing and open together to show that the open flag can't hide a missing device. The case names
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P (
    Rules, PortLine,
    ::testing::Values (
        PortCase { "NothingChosen", "", false, false, { Idle, false, "Pick one." } },
        // Flags left over from an earlier port must not matter while none is chosen.
        PortCase { "NothingChosenStaleFlags", "", true, true, { Idle, false, "Pick one." } },
        PortCase { "Unplugged",
                   "UM-ONE",
                   true,
                   false,
                   { Unplugged, false, "UM-ONE is unplugged. Plug it back in, it reconnects by itself." } },
        PortCase { "UnpluggedBeatsOpen",
                   "UM-ONE",
                   true,
                   true,
                   { Unplugged, false, "UM-ONE is unplugged. Plug it back in, it reconnects by itself." } },
        PortCase { "CannotOpen",
                   "UM-ONE",
                   false,
                   false,
                   { Warn, false, "Can't open UM-ONE. Press RESCAN and pick it again." } },
        PortCase { "Open", "UM-ONE", false, true, { Good, false, "UM-ONE is open." } },
        PortCase { "Utf8NameKept", "Büro MIDI ♪", false, true, { Good, false, "Büro MIDI ♪ is open." } }),
    [] (const auto& p) { return std::string (p.param.name); });

//==============================================================================
const char* const pickOut = "Pick the port wired to the KIV's MIDI IN, above.";
const char* const pickIn = "Pick the port wired to the KIV's MIDI OUT, above.";

const SetupLine outOpen { Good, false, "KIV IN is open." };
const SetupLine inOpen { Good, false, "KIV OUT is open." };
// The second field is dim, set for a check that can't be made yet because something else has to
// come first. Lines the user can act on now, such as pressPlay, are not dimmed.
const SetupLine needsPorts { Idle, true, "Needs both ports first." };
const SetupLine afterAnswer { Idle, true, "Checked a few seconds after the KIV answers." };
const SetupLine hostClock { Idle, true, "Not checked while LIVE SENDS CLOCK." };
const SetupLine pressPlay { Idle, false, "Press play in Live to check." };
const SetupLine arriving { Good, false, "Data is arriving from the KIV." };
const SetupLine ownClock { Bad, false,
                           "It runs on its own clock. Check the cable into its MIDI IN, and that it shows EtC." };

// Both ports chosen and open, the plug-in sends the clock, nothing heard, host stopped.
SetupInput wired()
{
    // The names go into the expected texts, so changing one here breaks outOpen or inOpen above.
    // The remote channel is left at its default, which the row cases below take to be 16.
    SetupInput in;
    in.outName = "KIV IN";
    in.inName = "KIV OUT";
    in.outOpen = true;
    in.inOpen = true;
    in.pluginClock = true;
    in.host = "Ableton Live";
    return in;
}

// Nothing chosen yet, in Live.
SetupInput fresh()
{
    // The plug-in's clock is left at its default, on: the fresh case expects the fourth line to
    // wait for an answer, not to say it is skipped.
    SetupInput in;
    in.host = "Ableton Live";
    return in;
}

// Wired, and the KIV's messages are coming in.
SetupInput heard()
{
    auto in = wired();
    // Two separate facts: answered remembers that the KIV was heard at some time, arriving says
    // messages are coming in now. The third line words them differently.
    in.answered = true;
    in.arriving = true;
    return in;
}

/** Playing, followed and heard, with the settings sent on 15 found ignored. */
SetupInput ignoredOn15()
{
    auto in = heard();
    in.followVerdict = kiv::FollowVerdict::Follows;
    in.playing = true;
    // kivChannel is left alone, so the warning asks for channel 15 to be set on the KIV. Once
    // another channel is known there, the advice turns to the plug-in's own setting.
    in.settingsIgnored = true;
    in.remoteChannel = 15;
    return in;
}

struct CheckCase
{
    const char* name;
    // A function rather than a value, so the facts are built when the test runs and each case gets
    // its own copy to change.
    std::function<SetupInput()> facts;
    SetupLine send, listen, answers, follows;
};

void PrintTo (const CheckCase& c, std::ostream* os) { *os << c.name; }

class CheckSetup : public ::testing::TestWithParam<CheckCase>
{};

// The four lines are compared separately with EXPECT, so a wrong first line does not hide what the
// others say.
TEST_P (CheckSetup, JudgesAllFourLines)
{
    const auto& c = GetParam();
    const auto check = kiv::checkSetup (c.facts());
    EXPECT_EQ (check.sendPort, c.send);
    EXPECT_EQ (check.listenPort, c.listen);
    EXPECT_EQ (check.answers, c.answers);
    EXPECT_EQ (check.followsClock, c.follows);
}

INSTANTIATE_TEST_SUITE_P (Cases, CheckSetup,
                          ::testing::Values (CheckCase { "FreshInstall",
                                                         [] {
    return fresh();
                                                        },
                                                         { Idle, false, pickOut },
                                                         { Idle, false, pickIn },
                                                         needsPorts,
                                                         afterAnswer },
                                             CheckCase { "FreshInstallHostClock",
                                                         [] {
    auto in = fresh();
    // The clock check is skipped even before any port is chosen: this rule is looked at ahead of
    // waiting for an answer.
    in.pluginClock = false;
    return in;
                                                        },
                                                         { Idle, false, pickOut },
                                                         { Idle, false, pickIn },
                                                         needsPorts,
                                                         hostClock },
                          // A stale "heard" must not pass step 3 while a port is down.
                          CheckCase {
                              "OutputUnplugged",
                              [] {
    auto in = heard();
    in.outMissing = true;
    in.outOpen = false;
    return in;
                              },
                              { Unplugged, false, "KIV IN is unplugged. Plug it back in, it reconnects by itself." },
                              inOpen,
                              needsPorts,
                              afterAnswer },
                          CheckCase { "OutputWontOpen",
                                      [] {
    auto in = heard();
    // The port is present but closed, so the advice is to rescan rather than to plug it in.
    in.outOpen = false;
    return in;
                                     },
                                      { Warn, false, "Can't open KIV IN. Press RESCAN and pick it again." },
                                      inOpen,
                                      needsPorts,
                                      afterAnswer },
    // Another instance drives the port: waiting, not failing, so no RESCAN advice.
    CheckCase { "OutputSentToByAnotherInstance",
                [] {
    auto in = heard();
    in.outOpen = false;
    in.outBusy = true;
    return in;
               },
                { Warn, false, "Another KIV Remote sends to KIV IN. This one waits its turn." },
                inOpen,
                needsPorts,
                afterAnswer },
    CheckCase { "UnpluggedBeatsAnotherInstance",
                [] {
    auto in = heard();
    in.outOpen = false;
    in.outBusy = true;
    in.outMissing = true;
    return in;
               },
                { Unplugged, false, "KIV IN is unplugged. Plug it back in, it reconnects by itself." },
                inOpen,
                needsPorts,
                afterAnswer },
    CheckCase { "InputNotChosen",
                [] {
    auto in = heard();
    // The input's open flag stays true on purpose. Without a name it must not count as a working
    // port, so the third line falls back to needing both ports.
    in.inName.clear();
    return in;
               },
                outOpen,
                { Idle, false, pickIn },
                needsPorts,
                afterAnswer },
    CheckCase { "WiredHostStopped", [] { return wired(); }, outOpen, inOpen, pressPlay, afterAnswer },
    CheckCase { "WiredHostPlaying",
                [] {
    auto in = wired();
    // Nothing has been heard yet, but the host plays, so the third line changes from asking for
    // play to listening.
    in.playing = true;
    return in;
               },
                outOpen,
                inOpen,
                { Idle, false, "Listening... the KIV must be on and show EtC." },
                afterAnswer },
    CheckCase { "Arriving", [] { return heard(); }, outOpen, inOpen, arriving, pressPlay },
    CheckCase { "AnsweredLongAgo",
                [] {
    auto in = heard();
    in.arriving = false;
    return in;
               },
                outOpen,
                inOpen,
                { Good, false, "The KIV answered. Press play to check again." },
                pressPlay },
    CheckCase { "SilenceBeatsRecentMessage",
                [] {
    auto in = heard();
    // Arriving is still true here, so silence has to be looked at first. It also sends the clock
    // line back to waiting, although the KIV answered before.
    in.silent = true;
    in.playing = true;
    return in;
               },
                outOpen,
                inOpen,
                { Warn, false, "Nothing arrives. Is the KIV on, are both cables in, does it show EtC?" },
                afterAnswer },
    CheckCase { "VerdictOwnClockIgnoredWhileStopped",
                [] {
    auto in = heard();
    // A verdict of own clock counts only while the host plays. Stopped, the line asks for play
    // instead.
    in.followVerdict = kiv::FollowVerdict::OwnClock;
    return in;
               },
                outOpen, inOpen, arriving, pressPlay },
    CheckCase { "VerdictOwnClockWhilePlaying",
                [] {
    auto in = heard();
    in.followVerdict = kiv::FollowVerdict::OwnClock;
    in.playing = true;
    return in;
               },
                outOpen, inOpen, arriving, ownClock },
    CheckCase { "CableCheckOwnClockStopped",
                [] {
    auto in = heard();
    // Unlike the verdict, this flag holds with the host stopped, and the next case shows it
    // winning over a verdict that says the KIV follows.
    in.ownClock = true;
    return in;
               },
                outOpen, inOpen, arriving, ownClock },
    CheckCase { "CableCheckOwnClockBeatsFollowVerdict",
                [] {
    auto in = heard();
    in.ownClock = true;
    in.followVerdict = kiv::FollowVerdict::Follows;
    in.playing = true;
    return in;
               },
                outOpen, inOpen, arriving, ownClock },
    CheckCase { "Follows",
                [] {
    auto in = heard();
    // The host is stopped here, so a good verdict keeps standing after play ends, where a bad one
    // does not.
    in.followVerdict = kiv::FollowVerdict::Follows;
    return in;
               },
                outOpen,
                inOpen,
                arriving,
                { Good, false, "Locked to Live's tempo." } },
    CheckCase { "PlayingNoVerdictYet",
                [] {
    auto in = heard();
    in.playing = true;
    return in;
               },
                outOpen,
                inOpen,
                arriving,
                { Idle, false, "Checking... this takes a few seconds." } },
    CheckCase { "HostClockSkipsClockCheck",
                [] {
    auto in = heard();
    in.pluginClock = false;
    // Both facts are set against each other: with the host sending the clock, even a found own
    // clock is not reported.
    in.ownClock = true;
    return in;
               },
                outOpen, inOpen, arriving, hostClock },
    // The KIV follows and answers, but takes none of the settings sent: the send line
    // warns, naming the channel to set on the KIV; the lines after it still hold.
    CheckCase { "SettingsIgnored", [] { return ignoredOn15(); },
                { Warn, false,
                  "The KIV ignores what is sent. Set REMOTE CHANNEL 15 on the KIV itself." },
                inOpen,
                arriving,
                { Good, false, "Locked to Live's tempo." } },
    // ... and it was heard taking them on 16 before: the plug-in's channel moved away.
    CheckCase { "SettingsIgnoredSinceOursMoved",
                [] {
    auto in = ignoredOn15();
    // The KIV was heard on 16 while the plug-in sends on 15, so the text names both channels and
    // points at the setting above.
    in.kivChannel = 16;
    return in;
               },
                { Warn, false, "The KIV ignores channel 15. Set REMOTE CHANNEL back to 16, above." },
                inOpen,
                arriving,
                { Good, false, "Locked to Live's tempo." } },
    // A row playing on the remote channel: the send line warns and names it; the later
    // lines still hold.
    CheckCase { "RowOnTheRemoteChannel",
                [] {
    auto in = heard();
    in.followVerdict = kiv::FollowVerdict::Follows;
    // The entries are rows 1 to 3 in order. Only the second equals the remote channel, so the text
    // names row 2 in the singular.
    in.rowChannel = { 1, 16, 3 };
    return in;
               },
                { Warn, false, "Row 2 is on MIDI CH 16, the remote channel. Give it another one." },
                inOpen,
                arriving,
                { Good, false, "Locked to Live's tempo." } },
    CheckCase { "ThreeRowsOnTheRemoteChannel",
                [] {
    auto in = heard();
    in.remoteChannel = 5;
    // All three match the remote channel moved to 5, which checks the plural wording and the list
    // joined with a comma and "and".
    in.rowChannel = { 5, 5, 5 };
    return in;
               },
                { Warn, false, "Rows 1, 2 and 3 are on MIDI CH 5, the remote channel. Give them others." },
                inOpen, arriving, pressPlay },
    CheckCase { "RowsOnTheRemoteChannelWithThePortClosed",
                [] {
    auto in = heard();
    in.outOpen = false;
    // Rows 1 and 3 do clash with channel 16, but the closed port is reported first and the row
    // warning has to wait.
    in.rowChannel = { 16, 2, 16 };
    return in;
               },
                { Warn, false, "Can't open KIV IN. Press RESCAN and pick it again." },
                inOpen,
                needsPorts,
                afterAnswer },
    // A port that is not working says so first; the finding waits for it.
    CheckCase { "PortFaultBeatsSettingsIgnored",
                [] {
    auto in = heard();
    in.outOpen = false;
    in.settingsIgnored = true;
    return in;
               },
                { Warn, false, "Can't open KIV IN. Press RESCAN and pick it again." },
                inOpen,
                needsPorts,
                afterAnswer }),
    [] (const auto& p) { return std::string (p.param.name); });
} // namespace
