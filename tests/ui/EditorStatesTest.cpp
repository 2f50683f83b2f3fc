// The whole editor, at the default 1200 px width unless said otherwise, in the states a
// musician meets that the other pictures do not show: the open menus, tooltips, the
// footer's notices and alarms, the rows' overlay lines, the settings page's checklist in
// its other lights, and the window at other sizes. Each picture is written under the
// build folder and checked on a few pixels that carry its meaning.

#include "EditorStatesFixture.h"
#include "support/TrackerFeed.h"
#include "support/LinkPeek.h"
#include "support/EngineProbe.h"
#include "Snapshot.h"

#include "ui/Colours.h"
#include "ui/EditorSizing.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <ostream>

using namespace kiv;
using namespace kiv::test;

namespace
{
/** Rows 1 and 2 chained, heard at six pulses a step from pulse 0, row 3 on its own at six
    too, and the clock at `tick`. */
void chainedAt (kiv::Tracker& t, int64_t tick)
{
    kiv::test::clockAt (t, tick);
    kiv::HeardProbe::period (t.heard, 3).store (6);
    kiv::HeardProbe::period (t.heard, 2).store (6);
    for (int row = 1; row <= 3; ++row)
        heard (t, row, 1);
}

//==============================================================================
// The two menus of a row, with the items, ticks, look and options the box itself shows
// them with.

/** The look's orange bar along the top of a menu, in its first rows. */
bool orangeBarOnTop (const juce::Image& menu)
{
    for (int y = 0; y < 4; ++y)
        if (near (menu.getPixelAt (menu.getWidth() / 2, y), ui::orange, 12))
            return true;
    return false;
}

TEST_F (EditorStates, SoundMenuWithHeadingsInColumnsAndDirectionMenu)
{
    connect();
    auto& e = open();
    MenuStage stage (e);
    face().refresh (0.0);
    const auto shoot = [&] (const char* name) { saveSnapshot (stage.picture(), name); };

    auto& row = rowPanel (1);
    set (proc.parameters().rows[0].event, 24); // CC 7, in the last column

    auto* menu = openMenu (EditorProbe::soundBox (row), stage.layer);
    ASSERT_NE (menu, nullptr);
    shoot ("menu-sound-on-screen");
    const auto sound = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
    saveSnapshot (sound, "menu-sound");

    // 49 items of 34 units and four headings in columns, all in view: wider than the
    // box and less tall than one column would be, with the orange bar along the top on
    // dark ground.
    EXPECT_GT (sound.getWidth(), 538) << "columns";
    EXPECT_LT (sound.getHeight(), 49 * 34 * 2 / 3);
    EXPECT_TRUE (orangeBarOnTop (sound));
    EXPECT_TRUE (near (sound.getPixelAt (sound.getWidth() - 6, sound.getHeight() - 6), ui::deep, 10));
    // The headings and the chosen item are the only orange below the bar: each
    // column has some.
    for (int c = 0; c < 2; ++c)
    {
        int n = 0;
        for (int y = 6; y < sound.getHeight(); ++y)
            for (int x = c * sound.getWidth() / 2; x < (c + 1) * sound.getWidth() / 2; ++x)
                n += near (sound.getPixelAt (x, y), ui::orange, 30) ? 1 : 0;
        EXPECT_GT (n, 20) << "column " << c;
    }

    menu = openMenu (EditorProbe::directionBox (row), stage.layer);
    ASSERT_NE (menu, nullptr);
    shoot ("menu-direction-on-screen");
    const auto direction = menu->createComponentSnapshot (menu->getLocalBounds(), true, 1.0f);
    saveSnapshot (direction, "menu-direction");
    EXPECT_GE (direction.getWidth(), 380) << "at least as wide as the box";
    EXPECT_GE (direction.getHeight(), 14 * 34) << "all fourteen directions, no scrolling";
    EXPECT_TRUE (orangeBarOnTop (direction));
    // "Forward", the second item, is the current one: highlighted, with its white square.
    EXPECT_TRUE (near (direction.getPixelAt (direction.getWidth() - 10, 54), ui::orange, 10));
    EXPECT_TRUE (near (direction.getPixelAt (15, 54), ui::white, 10)) << direction.getPixelAt (15, 54).toString();

}

//==============================================================================
TEST_F (EditorStates, RowTooltipsOpenAwayFromTheNearerEdges)
{
    connect();
    auto& e = open();
    const auto showTipOf = [&] (juce::Component& c) {
        const auto pointer = e.getLocalPoint (&c, c.getLocalBounds().getCentre());
        auto* client = dynamic_cast<juce::TooltipClient*> (&c);
        EditorProbe::tooltips (e).displayTip (e.localPointToGlobal (pointer), client->getTooltip());
        return pointer;
    };

    face().refresh (0.0); // the menus' tooltips follow their choices
    const auto upper = showTipOf (EditorProbe::directionBox (rowPanel (1)));
    auto img = render ("tooltip-row-direction");
    auto tip = EditorProbe::tooltips (e).getBounds();
    EXPECT_EQ (tip.getX(), upper.x + 24) << "right of the pointer";
    EXPECT_EQ (tip.getY(), upper.y + 6) << "below it";
    EXPECT_TRUE (near (img.getPixelAt (tip.getX() + 1, tip.getCentreY()), ui::orange)) << "edge bar";
    EXPECT_TRUE (near (img.getPixelAt (tip.getRight() - 4, tip.getY() + 3), ui::deep));

    // Row 3's ROTATE lies in the lower-right quarter: the tip flips above and left.
    const auto lower = showTipOf (EditorProbe::rotateCell (rowPanel (3)));
    img = render ("tooltip-row-lower-right");
    tip = EditorProbe::tooltips (e).getBounds();
    EXPECT_EQ (tip.getRight(), lower.x - 12);
    EXPECT_EQ (tip.getBottom(), lower.y - 6);
    EXPECT_TRUE (e.getLocalBounds().contains (tip));
    EXPECT_TRUE (near (img.getPixelAt (tip.getX() + 1, tip.getCentreY()), ui::orange));
    EXPECT_TRUE (near (img.getPixelAt (tip.getRight() - 4, tip.getBottom() - 3), ui::deep));
    EditorProbe::tooltips (e).hideTip();
}

//==============================================================================
// The footer: what it says and how its lights look, one picture per state.

struct FooterCase
{
    const char* name;
    std::function<void (KIVRemoteProcessor&, kiv::emulation::VirtualMidiService&)> setUp;
    const char* says;      // the alert, notice or the end of the status line
    bool dark;             // the alarm's dark footer
    juce::Colour to, from; // the centres of the lights (an idle light shows the ground)
    int litChain;          // the chain button shown on
};

void PrintTo (const FooterCase& c, std::ostream* os) { *os << c.name; }

class FooterStates : public EditorStates, public ::testing::WithParamInterface<FooterCase>
{};

TEST_P (FooterStates, SayWhatIsGoingOnNextToTheLights)
{
    const auto& c = GetParam();
    connect();
    c.setUp (proc, *midi);
    open();
    const auto img = render ("footer-" + juce::String (c.name));
    saveSnapshot (img.getClippedImage ({ 0, 680, img.getWidth(), img.getHeight() - 680 }),
                  "footer-" + juce::String (c.name) + "-strip");

    auto& f = face();
    const auto line = f.footer().line();
    EXPECT_TRUE (line.endsWith (c.says) || line == c.says) << line;
    EXPECT_EQ (f.footer().alert.isNotEmpty(), c.dark);

    EXPECT_TRUE (near (at (img, 1200, 922), c.dark ? ui::deep : ui::white)) << "footer ground";
    // Inside each light, its fill (or the ground, for an idle one): a Bad light also
    // carries a white cross, so the fill is looked for, not one pixel.
    const auto shows = [&] (float x, juce::Colour fill) {
        return count (img, { x + 2.0f, 931.0f, 7.0f, 7.0f }, fill, 30) >= 4;
    };
    EXPECT_TRUE (shows (1352.0f, c.to)) << "TO KIV " << at (img, 1357.5f, 934.5f).toString();
    EXPECT_TRUE (shows (1462.0f, c.from)) << "FROM KIV " << at (img, 1467.5f, 934.5f).toString();

    // The line keeps clear of "TO KIV": nothing but the footer's ground just left of it.
    const auto ground = c.dark ? ui::deep : ui::white;
    EXPECT_EQ (count (img, { 1250.0f, 926.0f, 38.0f, 18.0f }, ground, 8),
               count (img, { 1250.0f, 926.0f, 38.0f, 18.0f }, ground, 255))
        << "text runs into the lights";

    // The lit chain button: a white block with an orange caption.
    const auto lit = EditorProbe::chainButton (f, c.litChain).getBounds().toFloat();
    EXPECT_TRUE (near (at (img, lit.getRight() - 4, lit.getBottom() - 4), ui::white));
    EXPECT_GT (count (img, lit.reduced (12.0f, 8.0f), ui::orange), 5);
}

const juce::String longName = "USB MIDI Interface With A Rather Long Product Name (Port 1 Out)";

INSTANTIATE_TEST_SUITE_P (
    Footer, FooterStates,
    ::testing::Values (
        FooterCase { "notice",
                     [] (KIVRemoteProcessor& p, auto&) {
    EngineProbe::banner (p.engine(), "SENT EVERYTHING TO THE KIV", juce::Time::getMillisecondCounterHiRes() + 60000.0);
                    },
                     "SENT EVERYTHING TO THE KIV", false, ui::white, ui::white, 0 },
        FooterCase { "silent", [] (KIVRemoteProcessor& p, auto&) { EngineProbe::silent (p.engine()) = true; },
                     "THE KIV IS SILENT.  CHECK: POWER ON  /  BOTH CABLES IN  /  DISPLAY SHOWS EtC", true, ui::orange,
                     ui::orange, 0 },
        FooterCase { "own-clock",
                     [] (KIVRemoteProcessor& p, auto&) {
    EngineProbe::ownClock (p.engine()) = true;
    EngineProbe::heard (p.engine()) = true;
                    },
                     "THE KIV RUNS ON ITS OWN CLOCK.  CHECK: CABLE INTO ITS MIDI IN  /  DISPLAY SHOWS EtC", true,
                     badFill, goodFill, 0 },
    FooterCase { "rows-1-2",
                 [] (KIVRemoteProcessor& p, auto&) {
    set (p.parameters().chain, 1);
    set (p.parameters().rows[1].last, 8);
    EngineProbe::heard (p.engine()) = true;
                },
                 "ROWS 1+2  24   ROW 3  16", false, goodFill, goodFill, 1 },
    FooterCase { "rows-2-3", [] (KIVRemoteProcessor& p, auto&) { set (p.parameters().chain, 2); },
                 "ROW 1  16   ROWS 2+3  32", false, ui::white, ui::white, 2 },
    FooterCase { "all-48", [] (KIVRemoteProcessor& p, auto&) { set (p.parameters().chain, 3); }, "ROWS 1+2+3  48",
                 false, ui::white, ui::white, 3 },
    FooterCase { "long-port-names",
                 [] (KIVRemoteProcessor& p, kiv::emulation::VirtualMidiService& m) {
    m.plugOutput (longName);
    m.plugInput (longName);
    p.engine().portWatch().choose (longName, longName);
    p.link().openOutput (longName);
    p.link().openInput (longName);
                },
                 "ROW 1  16   ROW 2  16   ROW 3  16", false, ui::white, ui::white, 0 },
    FooterCase { "long-port-unplugged",
                 [] (KIVRemoteProcessor& p, auto&) {
    p.engine().portWatch().chooseOutput (longName);
    EngineProbe::outMissing (p.engine()) = true;
    p.link().closeOutput();
                },
                 ".  PLUG IT BACK IN", true, unpluggedFill, ui::deep, 0 },
    // Both ports' devices gone: the alarm names both, the lights are both grey.
    FooterCase { "both-unplugged",
                 [] (KIVRemoteProcessor& p, auto&) {
    EngineProbe::outMissing (p.engine()) = true;
    EngineProbe::inMissing (p.engine()) = true;
    p.link().closeOutput();
    p.link().closeInput();
                },
                 "MIDI INTERFACE UNPLUGGED: KIV LINK OUT AND KIV LINK IN.  PLUG IT BACK IN", true, unpluggedFill,
                 unpluggedFill, 0 },
    FooterCase { "answering-again",
                 [] (KIVRemoteProcessor& p, auto&) {
    EngineProbe::banner (p.engine(), "THE KIV IS ANSWERING AGAIN", juce::Time::getMillisecondCounterHiRes() + 60000.0);
    EngineProbe::heard (p.engine()) = true;
                },
                 "THE KIV IS ANSWERING AGAIN", false, goodFill, goodFill, 0 }),
    byName);

//==============================================================================
// The rows' overlay lines and the texts of the header and the cells, three rows a picture.

struct RowsCase
{
    const char* name;
    std::function<void (KIVRemoteProcessor&)> settings; // the rows' parameters
    std::function<void (kiv::Tracker&)> heard;          // what the device sent since
    const char* overlay[3];
    std::function<void (const ui::Face&)> shows = {}; // other texts of the picture
};

void PrintTo (const RowsCase& c, std::ostream* os) { *os << c.name; }

class RowStates : public EditorStates, public ::testing::WithParamInterface<RowsCase>
{};

TEST_P (RowStates, OverlayLinesSitOverTheDials)
{
    const auto& c = GetParam();
    connect();
    c.settings (proc);
    proc.engine().pushTrackerConfig(); // as the sync engine would: a push forgets what rows heard
    kiv::test::inputThreadCatchesUp (proc);
    if (c.heard)
        c.heard (proc.tracker());
    open();
    const auto img = render ("rows-" + juce::String (c.name));

    for (int i = 0; i < 3; ++i)
    {
        const auto& panel = rowPanel (i + 1);
        const float y = (float) panel.getY();
        SCOPED_TRACE (i + 1);
        EXPECT_EQ (panel.overlayText(), juce::String (c.overlay[i]));
        const bool shown = *c.overlay[i] != 0;
        EXPECT_EQ (near (at (img, 16 + 183, y + 116), ui::orange, 10), shown) << "the overlay's square";
        // The band ends before the value cells; its text stays inside it.
        if (shown)
        {
            EXPECT_TRUE (near (at (img, 16 + 1110, y + 80), ui::deep, 40)) << at (img, 16 + 1110, y + 80).toString();
            EXPECT_EQ (count (img, { 16 + 1100.0f, y + 100.0f, 18.0f, 30.0f }, ui::white, 60), 0)
                << "text past the band";
        }
    }

    if (c.shows)
        c.shows (face());
}

const char* const random = "RANDOM / THE KNOBS CAN'T FOLLOW THIS ROW";
const char* const noteStep = "NOTE-STEP / THE KNOBS CAN'T FOLLOW THIS ROW";
const char* const noValues = "THIS ROW SENDS NO VALUES OF ITS OWN";
const char* const setChannel = "SET MIDI CH TO SEE THIS ROW'S KNOBS";
const char* const pickOut = "PICK THE KIV'S MIDI OUT IN SETTINGS TO SEE KNOBS";
const char* const learning = "LEARNING THE ROW'S SPEED...";
const char* const noSendPort = "NO PORT TO THE KIV IS CHOSEN / PICK ONE UNDER SEND TO THE KIV IN SETTINGS";

INSTANTIATE_TEST_SUITE_P (
    Rows, RowStates,
    ::testing::Values (
        RowsCase { "random-notestep-novalues",
                   [] (KIVRemoteProcessor& p) {
    set (p.parameters().rows[0].mode, 4);
    set (p.parameters().rows[1].mode, 13);
    set (p.parameters().rows[2].event, 16);
                  },
                   {},
                   { random, noteStep, noValues } },
        // Row 1 keeps the KIV's channel ("CH --", "KEEP") and switches its synth to sound
        // 128; rows 2 and 3 play notes on one channel.
        RowsCase {
            "channels",
            [] (KIVRemoteProcessor& p) {
    set (p.parameters().rows[0].chan, 0);
    set (p.parameters().rows[0].prog, 128);
    set (p.parameters().rows[1].chan, 5);
    set (p.parameters().rows[2].chan, 5);
    set (p.parameters().rows[2].event, 4);
            },
            {},
            { setChannel, "SAME MIDI CH AND KIND OF MESSAGE AS ROW 3 / GIVE THIS ROW ITS OWN MIDI CH TO SEE ITS KNOBS",
              "SAME MIDI CH AND KIND OF MESSAGE AS ROW 2 / GIVE THIS ROW ITS OWN MIDI CH TO SEE ITS KNOBS" },
            [] (const ui::Face& f) {
    auto& row1 = EditorProbe::row (f, 1);
    EXPECT_EQ (EditorProbe::channelCell (row1).textFor (EditorProbe::channelCell (row1).value), "KEEP");
    EXPECT_EQ (EditorProbe::soundCell (row1).textFor (EditorProbe::soundCell (row1).value), "128");
        } },
    RowsCase { "no-listen-port",
               [] (KIVRemoteProcessor& p) {
    p.engine().portWatch().chooseInput ({});
    p.link().closeInput();
              },
               {},
               { pickOut, pickOut, pickOut } },
    // Playing: row 1 hears its notes but has no value yet, row 2's channel is quiet,
    // row 3 has heard program changes.
    RowsCase { "playing-learning",
               [] (KIVRemoteProcessor& p) { set (p.parameters().rows[2].event, 14); },
               [] (kiv::Tracker& tracker) {
    kiv::test::clockAt (tracker, 40);
    kiv::HeardProbe::channelKind (tracker.heard, 0).store (0x100);
    heard (tracker, 3, 4);
              },
               { learning, "NOTHING ARRIVING ON CH 2", "" } },
    // All 48 chained: the titles count the places in the chain, up to "CHAIN 3".
    RowsCase { "chain-all",
               [] (KIVRemoteProcessor& p) {
    set (p.parameters().chain, 3);
    p.engine().chainChanged();
              },
               [] (kiv::Tracker& tracker) {
    kiv::test::clockAt (tracker, 40);
    for (int row = 1; row <= 3; ++row)
        heard (tracker, row, 4);
    },
    { "", "", "" },
    [] (const ui::Face& f) {
    EXPECT_EQ (EditorProbe::row (f, 3).valueLabel (1), "6") << "program 5 reads as sound 6";
    EXPECT_EQ (EditorProbe::directionBox (EditorProbe::row (f, 3)).getText(), "Chain");
    } },
    // Row 2 switched off, row 1 with a Euclidean pattern, row 3 keeping the KIV's own
    // direction and sound: all three playing and heard.
    RowsCase { "off-euclid-keep",
               [] (KIVRemoteProcessor& p) {
    auto& r = p.parameters().rows;
    set (r[1].on, 0);
    set (r[0].hits, 5);
    p.engine().applyEuclid (1);
    set (r[2].mode, 0);
    set (r[2].event, 0);
              },
               [] (kiv::Tracker& tracker) {
    kiv::test::clockAt (tracker, 40);
    for (int row = 1; row <= 3; ++row)
        heard (tracker, row, 1);
    },
    { "", "THIS ROW IS OFF / PRESS ON TO PLAY IT", "" },
    [] (const ui::Face& f) {
    EXPECT_EQ (EditorProbe::onButton (EditorProbe::row (f, 2)).getButtonText(), "OFF");
    EXPECT_EQ (EditorProbe::euclidCell (EditorProbe::row (f, 1))
                   .textFor (EditorProbe::euclidCell (EditorProbe::row (f, 1)).value),
               "05");
    int playing = 0;
    for (auto* pad : EditorProbe::pads (EditorProbe::row (f, 1)))
        playing += pad->getToggleState() ? 1 : 0;
    EXPECT_EQ (playing, 5) << "the pattern set the mutes";
    EXPECT_EQ (EditorProbe::directionBox (EditorProbe::row (f, 3)).getText(), "Keep KIV setting");
    EXPECT_EQ (EditorProbe::soundBox (EditorProbe::row (f, 3)).getText(), "Keep KIV setting");
    } },
    // Knobs were learned, then the KIV went silent or onto its own clock: the rows say
    // what the footer says, not "press play".
    RowsCase { "learned-then-silent",
               [] (KIVRemoteProcessor& p) { EngineProbe::silent (p.engine()) = true; },
               [] (kiv::Tracker& tracker) {
    for (int row = 1; row <= 3; ++row)
        heard (tracker, row, 1);
              },
               { "THE KIV IS SILENT / NO KNOB VALUES ARRIVE", "THE KIV IS SILENT / NO KNOB VALUES ARRIVE",
                 "THE KIV IS SILENT / NO KNOB VALUES ARRIVE" } },
    RowsCase { "learned-then-own-clock",
               [] (KIVRemoteProcessor& p) { EngineProbe::ownClock (p.engine()) = true; },
               [] (kiv::Tracker& tracker) {
    for (int row = 1; row <= 3; ++row)
        heard (tracker, row, 1);
              },
               { "THE KIV RUNS ON ITS OWN CLOCK / THE KNOBS CAN'T FOLLOW IT",
                 "THE KIV RUNS ON ITS OWN CLOCK / THE KNOBS CAN'T FOLLOW IT",
                 "THE KIV RUNS ON ITS OWN CLOCK / THE KNOBS CAN'T FOLLOW IT" } },
    // Playheads running backward (row 1), bouncing (row 2) and forward (row 3), all at
    // six pulses a step: the backward one is the forward one mirrored.
    RowsCase { "backward-bounce-forward",
               [] (KIVRemoteProcessor& p) {
    set (p.parameters().rows[0].mode, 2);
    set (p.parameters().rows[1].mode, 3);
              },
               [] (kiv::Tracker& tracker) {
    kiv::test::clockAt (tracker, 40);
    for (int row = 1; row <= 3; ++row)
    {
        kiv::HeardProbe::period (tracker.heard, row - 1).store (6);
        heard (tracker, row, 1);
    }
    },
    { "", "", "" },
    [] (const ui::Face& f) {
    int lit[3] {};
    for (int i = 0; i < 3; ++i)
    {
        int n = 0;
        for (int k = 1; k <= 16; ++k)
            if (EditorProbe::pad (EditorProbe::row (f, i + 1), k).playhead)
            {
                lit[i] = k;
                ++n;
            }
        EXPECT_EQ (n, 1) << "row " << i + 1;
    }
    EXPECT_EQ (lit[0] + lit[2], 17) << "backward mirrors forward";
    } },
    // Rows 1 and 2 chained at six pulses a step: the playhead walks off the end of row 1
    // onto the start of row 2, one pad lit across the two; row 3 loops on its own.
    RowsCase { "chain-1-2-playhead-in-row-1",
               [] (KIVRemoteProcessor& p) {
    set (p.parameters().chain, 1);
    p.engine().chainChanged();
              },
               [] (kiv::Tracker& tracker) { chainedAt (tracker, 95); },
               { "", "", "" },
               [] (const ui::Face& f) {
    EXPECT_EQ (litPads (f), (std::array<int, 3> { 16, 0, 16 }));
    } },
    RowsCase { "chain-1-2-playhead-in-row-2",
               [] (KIVRemoteProcessor& p) {
    set (p.parameters().chain, 1);
    p.engine().chainChanged();
              },
               [] (kiv::Tracker& tracker) { chainedAt (tracker, 96); },
               { "", "", "" },
               [] (const ui::Face& f) {
    EXPECT_EQ (litPads (f), (std::array<int, 3> { 0, 1, 1 }));
    } },
    // No port to the KIV chosen: it gets no clock, so nothing arrives either.
    RowsCase { "no-send-port",
               [] (KIVRemoteProcessor& p) {
    p.engine().portWatch().chooseOutput ({});
    p.link().closeOutput();
              },
               {},
               { noSendPort, noSendPort, noSendPort } },
    // Row 2 on the remote channel (16), the others heard while playing.
    RowsCase { "row-on-the-remote-channel",
               [] (KIVRemoteProcessor& p) { set (p.parameters().rows[1].chan, 16); },
               [] (kiv::Tracker& tracker) {
    kiv::test::clockAt (tracker, 40);
    for (int row = 1; row <= 3; ++row)
        heard (tracker, row, 1);
              },
               { "", "MIDI CH 16 IS THE REMOTE CHANNEL / GIVE THIS ROW ANOTHER MIDI CH", "" } },
    // Heard while the clock ran, then stopped: the dials show the knobs as last heard,
    // fainter, and the footer says so.
    RowsCase { "stopped-knobs-last-heard",
               [] (KIVRemoteProcessor&) {},
               [] (kiv::Tracker& tracker) {
    kiv::test::clockAt (tracker, 40);
    tracker.ring.bookStop();
    for (int row = 1; row <= 3; ++row)
        heard (tracker, row, 1);
              },
               { "", "", "" },
               [] (const ui::Face& f) { EXPECT_TRUE (f.footer().status.endsWith ("/   KNOBS AS LAST HEARD")); } },
    // "Chain" picked as a row's direction while the rows are separate.
    RowsCase { "chain-direction-alone",
               [] (KIVRemoteProcessor& p) { set (p.parameters().rows[0].mode, 7); },
               [] (kiv::Tracker& tracker) { heard (tracker, 1, 1); },
               { "DIRECTION CHAIN PLAYS ONLY IN A CHAIN / PICK 1 > 2, 2 > 3 OR ALL ABOVE",
                 "PRESS PLAY TO READ THE KNOBS", "PRESS PLAY TO READ THE KNOBS" } }),
    byName);

//==============================================================================
// The settings page's checklist in its other lights and texts, and its other controls.

struct SettingsCase
{
    const char* name;
    std::function<void (KIVRemoteProcessor&, EditorFixtureBase&)> setUp;
    juce::Colour lights[4]; // the centre of each line's light; an idle one shows the plate
    const char* texts[4];
};

void PrintTo (const SettingsCase& c, std::ostream* os) { *os << c.name; }

class SettingsStates : public EditorStates, public ::testing::WithParamInterface<SettingsCase>
{};

TEST_P (SettingsStates, ChecklistLightsAndTexts)
{
    const auto& c = GetParam();
    connect();
    c.setUp (proc, *this);
    open();
    face().toggleSettings();
    ASSERT_TRUE (face().settingsShown());
    // A case that heard the KIV heard it just now. Opening the editor can take seconds
    // under ThreadSanitizer on a busy machine, and a message older than three seconds no
    // longer counts as arriving.
    if (proc.link().lastIncomingMs() > 0.0)
        LinkProbe::setLastIncoming (proc.link(), juce::Time::getMillisecondCounterHiRes());
    const auto img = render ("settings-" + juce::String (c.name));

    const auto& shown = EditorProbe::shownCheck (settingsPage());
    const kiv::SetupLine* lines[] = { &shown.sendPort, &shown.listenPort, &shown.answers, &shown.followsClock };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i + 1);
        EXPECT_EQ (lines[i]->text, std::string (c.texts[i]));
        // Above the middle: a Bad light carries a cross through it.
        const auto light = at (img, 16 + 46.5f, 128 + 451.5f + 70.0f * (float) i);
        if (c.lights[i].isTransparent())
            EXPECT_FALSE (near (light, ui::white, 60) || near (light, ui::orange, 60)) << "idle: " << light.toString();
        else
            EXPECT_TRUE (near (light, c.lights[i], 30)) << light.toString();
    }

    // Check texts end well before the hints' column.
    EXPECT_EQ (count (img, { 16 + 760.0f, 128 + 448.0f, 36.0f, 280.0f }, ui::white, 60), 0);
}

const juce::Colour idle = juce::Colours::transparentBlack;

INSTANTIATE_TEST_SUITE_P (
    Settings, SettingsStates,
    ::testing::Values (
        // The send port's interface is away, the listen port refuses to open; the offset is
        // late and the cable check is off.
        SettingsCase { "unplugged-and-warn",
                       [] (KIVRemoteProcessor& p, EditorFixtureBase& f) {
    p.engine().portWatch().chooseOutput ("Desk Interface");
    p.link().closeOutput();
    EngineProbe::outMissing (p.engine()) = true;
    p.link().closeInput();
    f.midi->setRefusesToOpen (f.inDevice, true);
    p.link().openInput (p.controller().chosenInput());
    p.clockSettings().offsetMs.store (12.0f);
    p.engine().setCableCheck (false);
                      },
                       { unpluggedFill, ui::orange, idle, idle },
                       { "Desk Interface is unplugged. Plug it back in, it reconnects by itself.",
                         "Can't open KIV Link In. Press RESCAN and pick it again.", "Needs both ports first.",
                         "Checked a few seconds after the KIV answers." } },
        SettingsCase { "arriving-own-clock",
                       [] (KIVRemoteProcessor& p, EditorFixtureBase&) {
    EngineProbe::heard (p.engine()) = true;
    LinkProbe::setLastIncoming (p.link(), juce::Time::getMillisecondCounterHiRes());
    EngineProbe::ownClock (p.engine()) = true;
    p.clockSettings().offsetMs.store (-5.0f);
                      },
                       { goodFill, goodFill, goodFill, badFill },
                       { "KIV Link Out is open.", "KIV Link In is open.", "Data is arriving from the KIV.",
                         "It runs on its own clock. Check the cable into its MIDI IN, and that it shows EtC." } },
    SettingsCase { "locked",
                   [] (KIVRemoteProcessor& p, EditorFixtureBase&) {
    EngineProbe::heard (p.engine()) = true;
    kiv::HeardProbe::verdict (p.tracker().heard).store ((int) kiv::FollowVerdict::Follows);
                  },
                   { goodFill, goodFill, goodFill, goodFill },
                   { "KIV Link Out is open.", "KIV Link In is open.", "The KIV answered. Press play to check again.",
                     "Locked to Live's tempo." } },
    // Rows 1 and 3 play on the remote channel: the send line names them.
    SettingsCase { "rows-on-the-remote-channel",
                   [] (KIVRemoteProcessor& p, EditorFixtureBase&) {
    EngineProbe::heard (p.engine()) = true;
    set (p.parameters().rows[0].chan, 16);
    set (p.parameters().rows[2].chan, 16);
                  },
                   { ui::orange, goodFill, goodFill, idle },
                   { "Rows 1 and 3 are on MIDI CH 16, the remote channel. Give them others.",
                     "KIV Link In is open.", "The KIV answered. Press play to check again.",
                     "Press play in Live to check." } },
    SettingsCase { "live-sends-clock",
                   [] (KIVRemoteProcessor& p, EditorFixtureBase&) {
    p.clockSettings().source.store (kiv::ClockSource::Host);
    EngineProbe::heard (p.engine()) = true;
                  },
                   { goodFill, goodFill, goodFill, idle },
                   { "KIV Link Out is open.", "KIV Link In is open.", "The KIV answered. Press play to check again.",
                     "Not checked while LIVE SENDS CLOCK." } },
    // In other hosts the lines name them, and a host JUCE does not know is "your DAW".
    SettingsCase { "ardour-sends-clock",
                   [] (KIVRemoteProcessor& p, EditorFixtureBase&) {
    p.controller().setHost ("Ardour");
    p.clockSettings().source.store (kiv::ClockSource::Host);
    EngineProbe::heard (p.engine()) = true;
                  },
                   { goodFill, goodFill, goodFill, idle },
                   { "KIV Link Out is open.", "KIV Link In is open.", "The KIV answered. Press play to check again.",
                     "Not checked while ARDOUR SENDS CLOCK." } },
    SettingsCase { "unknown-host-locked",
                   [] (KIVRemoteProcessor& p, EditorFixtureBase&) {
    p.controller().setHost ("Unknown");
    EngineProbe::heard (p.engine()) = true;
    kiv::HeardProbe::verdict (p.tracker().heard).store ((int) kiv::FollowVerdict::Follows);
                  },
                   { goodFill, goodFill, goodFill, goodFill },
                   { "KIV Link Out is open.", "KIV Link In is open.", "The KIV answered. Press play to check again.",
                     "Locked to your DAW's tempo." } }),
    byName);

TEST_F (EditorStates, AnotherHostIsNamedOnTheClockButtonAndInTheTips)
{
    connect();
    proc.controller().setHost ("Ardour");
    proc.clockSettings().source.store (kiv::ClockSource::Host);
    open();
    face().toggleSettings();
    ASSERT_TRUE (face().settingsShown());
    render ("settings-in-ardour");
    auto& page = settingsPage();

    EXPECT_EQ (EditorProbe::hostClockButton (page).getButtonText(), "ARDOUR SENDS CLOCK");
    EXPECT_TRUE (EditorProbe::cableButton (page).getTooltip().startsWith ("While Ardour plays,"));
    EXPECT_TRUE (EditorProbe::offsetCell (page).getTooltip().endsWith ("line the KIV up with Ardour."));
    EXPECT_TRUE (EditorProbe::chainButton (face(), 1).getTooltip().contains ("Restart Ardour's transport"));
    EXPECT_EQ (EditorProbe::chainButton (face(), 0).getTooltip(), "Each row loops on its own.");
    EXPECT_TRUE (face().footer().status.contains ("CLOCK  ARDOUR")) << face().footer().status;
}

TEST_F (EditorStates, SettingsControlsInTheirOtherStates)
{
    connect();
    proc.engine().portWatch().chooseOutput ("Desk Interface");
    proc.link().closeOutput();
    proc.clockSettings().source.store (kiv::ClockSource::Host);
    proc.clockSettings().offsetMs.store (-5.0f);
    proc.engine().setCableCheck (false);
    open();
    face().toggleSettings();
    const auto img = render ("settings-controls");
    auto& page = settingsPage();

    EXPECT_EQ (EditorProbe::sendPortBox (page).getText(), "Desk Interface (not connected)");
    EXPECT_EQ (EditorProbe::offsetCell (page).textFor (EditorProbe::offsetCell (page).value), "-5");
    // LIVE SENDS CLOCK lit, PLUGIN SENDS CLOCK and the cable check only outlined.
    const auto lit = [&] (const juce::Component& b) {
        const auto r = b.getBounds().toFloat().translated (16.0f, 128.0f);
        return near (at (img, r.getRight() - 4, r.getBottom() - 4), ui::white, 20);
    };
    EXPECT_TRUE (lit (EditorProbe::hostClockButton (page)));
    EXPECT_FALSE (lit (EditorProbe::pluginClockButton (page)));
    EXPECT_FALSE (lit (EditorProbe::cableButton (page)));
    // The box's text stops before its caret.
    const auto box = EditorProbe::sendPortBox (page).getBounds().toFloat().translated (16.0f, 128.0f);
    EXPECT_TRUE (near (at (img, box.getRight() - 8, box.getBottom() - 14), ui::orange, 30)) << "caret";
}

TEST_F (EditorStates, SettingsPageAtTheSmallestAndLargestSizes)
{
    connect();
    auto& e = open();
    face().toggleSettings();
    for (int w : { 800, 4800 })
    {
        SCOPED_TRACE (w);
        e.setSize (w, ui::sizing::heightFor (w));
        const auto img = render ("settings-" + juce::String (w));
        const auto done = EditorProbe::doneButton (settingsPage()).getBounds().toFloat().translated (16.0f, 128.0f);
        EXPECT_TRUE (near (at (img, done.getRight() - 4, done.getBottom() - 4), ui::white, 20)) << "DONE, lit";
        EXPECT_TRUE (near (at (img, 1100, 935), ui::white)) << "footer";
    }
}

// The smallest window with every row's knobs heard and a playhead running: the labels
// under the dials are drawn larger than designed, so they must still stay apart.
TEST_F (EditorStates, NarrowWindowWithKnobValues)
{
    connect();
    kiv::test::clockAt (proc.tracker(), 40);
    for (int row = 1; row <= 3; ++row)
        heard (proc.tracker(), row, 1);
    auto& e = open();
    e.setSize (800, ui::sizing::heightFor (800));
    const auto img = render ("editor-800-knobs");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (rowPanel (i + 1).overlayText(), "");

    // Between two neighbouring labels (steps 1 and 2 of row 1) the plate shows through.
    const float y = (float) rowPanel (1).getY() + 145.0f;
    const float between = 16.0f + (ui::RowPanel::padCentreX (1) + ui::RowPanel::padCentreX (2)) * 0.5f;
    EXPECT_EQ (count (img, { between - 1.0f, y - 8.0f, 2.0f, 10.0f }, ui::white, 60), 0) << "labels run together";
}

//==============================================================================
// The window at other sizes, filled and back.

TEST_F (EditorStates, WindowAtItsSizesFilledAndBack)
{
    connect();
    auto& e = open();

    for (int w : { 800, 1600, 4800 })
    {
        e.setSize (w, ui::sizing::heightFor (w));
        const auto img = render ("editor-" + juce::String (w));
        SCOPED_TRACE (w);
        EXPECT_EQ (img.getWidth(), w);
        EXPECT_TRUE (near (at (img, 300, 8), ui::white)) << "header plate";
        EXPECT_TRUE (near (at (img, 1100, 935), ui::white)) << "footer";
        EXPECT_TRUE (near (at (img, 1176, 121), ui::white, 60)) << "the rule beside row 1";
    }

    e.setSize (1200, 714);
    e.fillScreen ({ 0, 25, 1920, 1055 });
    auto img = render ("editor-fit");
    EXPECT_EQ (img.getWidth(), 1638);
    EXPECT_TRUE (near (at (img, 1100, 935), ui::white));
    EXPECT_TRUE (near (at (img, 300, 8), ui::white));

    e.fillScreen ({ 0, 25, 1920, 1055 });
    img = render ("editor-fit-back");
    EXPECT_EQ (img.getWidth(), 1200);
    EXPECT_TRUE (near (at (img, 1100, 935), ui::white));
}
} // namespace
