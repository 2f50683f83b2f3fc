// Row panels against a processor whose tracker is set by hand: what they draw (written
// as PNGs under the build folder and checked on a few meaningful pixels), what refresh
// repaints, and how the controls reach the host.

#include "GestureLog.h"
#include "support/EditorProbe.h"
#include "support/TrackerFeed.h"
#include "support/LinkPeek.h"
#include "RepaintSpy.h"
#include "Snapshot.h"

#include "device/NameTables.h"
#include "emulation/VirtualMidiService.h"
#include "ui/Colours.h"
#include "ui/Look.h"
#include "ui/RowPanel.h"
#include "ui/RowPanelText.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>

using namespace kiv;

namespace juce
{
// Readable rectangles in failure messages.
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace
{
using Events = std::vector<std::string>;

void set (juce::RangedAudioParameter* p, int v) { kiv::setPlain (p, v); }

void record (kiv::Tracker& t, int row, int step, float value, int d1, int d2)
{
    kiv::HeardProbe::stepValue (t.heard, row - 1, step - 1).store (value);
    kiv::HeardProbe::stepData1 (t.heard, row - 1, step - 1).store (d1);
    kiv::HeardProbe::stepData2 (t.heard, row - 1, step - 1).store (d2);
}

/** Three rows as a user might meet them, with the clock at pulse 26:
    row 1 plays notes over 3 octaves, step 7 muted, learned at 6 pulses a step, so the
    playhead is on step 5; row 2 expects notes on channel 2 but CC 74 arrives there;
    row 3 plays pitch bend with steps 13 to 16 muted, 2 pulses a step, playhead on the
    muted step 14. */
class RowPanels : public ::testing::Test
{
protected:
    RowPanels()
    {
        auto& r = proc.parameters().rows;
        set (r[0].event, 3);
        set (r[0].steps[6], 0);
        set (r[2].event, 11);
        for (int k = 13; k <= 16; ++k)
            set (r[2].steps[k - 1], 0);
        set (r[2].hits, 0);
        set (r[0].prog, 7);
        set (r[0].rot, 3);
        proc.engine().pushTrackerConfig(); // before the values: a push forgets rows whose settings changed
        kiv::test::inputThreadCatchesUp (proc);

        auto& t = proc.tracker();
        proc.controller().chooseOutput ("KIV Link Out");
        LinkProbe::markInputOpen (proc.link(), true);
        kiv::test::clockAt (t, 26);
        kiv::HeardProbe::period (t.heard, 0).store (6);
        kiv::HeardProbe::period (t.heard, 1).store (1);
        kiv::HeardProbe::period (t.heard, 2).store (2);

        for (int k = 1; k <= 16; ++k)
        {
            if (k == 12)
                continue; // never heard: a dash
            const int note = k == 5 || k == 9 ? 54 : 36 + 2 * k;
            record (t, 1, k, (float) (note - 36) / 36.0f, note, 100);
            const int bend = (k * 1000) % 16384;
            record (t, 3, k, (float) bend / 16383.0f, bend % 128, bend / 128);
            record (t, 2, k, 0.5f, 60, 100);
        }
        kiv::HeardProbe::lastKind (t.heard, 0).store (1);
        kiv::HeardProbe::lastKind (t.heard, 2).store (3);
        kiv::HeardProbe::valueSeen (t.heard, 0).store (true);
        kiv::HeardProbe::valueSeen (t.heard, 2).store (true);
        kiv::HeardProbe::channelKind (t.heard, 1).store (0x24A);
        kiv::HeardProbe::channelKind (t.heard, 0).store (0x100);
        kiv::HeardProbe::channelKind (t.heard, 2).store (0x300);

        for (int i = 0; i < 3; ++i)
        {
            panels[i] = std::make_unique<ui::RowPanel> (proc.controller(), i + 1);
            panels[i]->setBounds (16, 128 + 262 * i, 1568, 252);
        }
    }

    ~RowPanels() override
    {
        for (auto& p : panels)
            p->setLookAndFeel (nullptr);
    }

    /** One panel drawn alone at design size, with the editor's look. */
    juce::Image snapshot (int row, const juce::String& name)
    {
        auto& panel = *panels[row - 1];
        panel.setLookAndFeel (&look);
        panel.refresh();
        const auto img = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        saveSnapshot (img, name);
        return img;
    }

    ui::Look look;
    kiv::emulation::ScopedVirtualMidi midi;
    int outDevice = midi->plugOutput ("KIV Link Out"); // the port to the KIV, open
    KIVRemoteProcessor proc;
    std::unique_ptr<ui::RowPanel> panels[3];
};

juce::Rectangle<int> padArea (int step) { return ui::RowPanel::padBounds (step); }
int dialX (int step) { return juce::roundToInt (ui::RowPanel::padCentreX (step)); }

TEST_F (RowPanels, PlayheadMutesDialsAndLabels)
{
    const auto img = snapshot (1, "rowpanel-row1");
    auto px = [&] (int x, int y) { return img.getPixelAt (x, y); };

    // The playing step: orange pad, orange pointer (straight up, value 0.5), orange bar.
    EXPECT_TRUE (near (px (padArea (5).getX() + 40, 218), ui::orange)) << px (padArea (5).getX() + 40, 218).toString();
    EXPECT_TRUE (near (px (dialX (5), 88), ui::orange, 30)) << px (dialX (5), 88).toString();
    EXPECT_TRUE (near (px (dialX (5), 79), ui::orange));
    // Another step at 0.5: its pointer is dark and has no bar above it.
    EXPECT_TRUE (near (px (dialX (9), 88), ui::deep, 30)) << px (dialX (9), 88).toString();
    EXPECT_FALSE (near (px (dialX (9), 79), ui::orange, 60));
    // A playing step is a white block; the muted step 7 is an outline over the plate.
    EXPECT_TRUE (near (px (padArea (6).getX() + 40, 218), ui::white));
    const auto inside = px (padArea (7).getX() + 40, 218);
    const auto edge = px (padArea (7).getX(), 218);
    EXPECT_FALSE (near (inside, ui::white, 40)) << inside.toString();
    EXPECT_GT (edge.getBrightness(), inside.getBrightness() + 0.1f);
    // A step never heard has no pointer.
    EXPECT_FALSE (near (px (dialX (12), 88), ui::deep, 60));
    // No overlay over a row that shows its knobs.
    EXPECT_FALSE (near (px (700, 80), ui::deep, 40));

    auto& panel = *panels[0];
    // Close-ups of the small texts, to check the faces by eye.
    saveSnapshot (panel.createComponentSnapshot ({ 160, 130, 330, 26 }, true, 4.0f), "rowpanel-row1-labels-x4");
    saveSnapshot (panel.createComponentSnapshot ({ 0, 0, 160, 110 }, true, 4.0f), "rowpanel-row1-header-x4");
    EXPECT_EQ (panel.valueLabel (5), "F#2");
    EXPECT_EQ (panel.valueLabel (1), "D1");
    EXPECT_EQ (panel.valueLabel (12), juce::String::charToString (0x2013));
    EXPECT_EQ (panel.overlayText(), "");
    EXPECT_TRUE (EditorProbe::pad (*panels[0], 5).playhead);
    const auto pads = EditorProbe::pads (panel);
    EXPECT_EQ (std::count_if (pads.begin(), pads.end(), [] (auto* p) { return p->playhead; }), 1);
}

TEST_F (RowPanels, OverlayBandCoversTheDials)
{
    const auto img = snapshot (2, "rowpanel-row2-overlay");
    EXPECT_EQ (panels[1]->overlayText(), "RECEIVING CC 74 ON CH 2 / SET SOUND TO MATCH");
    EXPECT_TRUE (near (img.getPixelAt (1000, 80), ui::deep, 24)) << img.getPixelAt (1000, 80).toString();
    EXPECT_TRUE (near (img.getPixelAt (183, 116), ui::orange));
    // The pads stay uncovered.
    EXPECT_TRUE (near (img.getPixelAt (padArea (3).getX() + 40, 218), ui::white));
}

TEST_F (RowPanels, MutedStepUnderThePlayheadIsAnOrangeOutline)
{
    const auto img = snapshot (3, "rowpanel-row3");
    EXPECT_EQ (panels[2]->valueLabel (8), "-2"); // 8000 - 8192 = -192 -> -2.3
    const auto pad = padArea (14);
    EXPECT_TRUE (near (img.getPixelAt (pad.getX(), 218), ui::orange)) << "outline";
    EXPECT_FALSE (near (img.getPixelAt (pad.getX() + 40, 218), ui::orange, 60)) << "not filled";
    EXPECT_TRUE (EditorProbe::pad (*panels[2], 14).playhead);
    EXPECT_TRUE (near (img.getPixelAt (dialX (14), 79), ui::orange));
}

// A row switched off looked on: its switch kept saying ON, nothing faded and the playhead
// ran on. Playing pads outside START..END looked like pads that play.
TEST_F (RowPanels, AnOffRowAndPadsOutsideTheWindowDoNotPassForPlaying)
{
    set (proc.parameters().rows[0].on, 0);
    auto img = snapshot (1, "rowpanel-row-off");
    auto& off = *panels[0];
    EXPECT_EQ (EditorProbe::onButton (off).getButtonText(), "OFF");
    EXPECT_EQ (off.overlayText(), "THIS ROW IS OFF / PRESS ON TO PLAY IT");
    const auto pads = EditorProbe::pads (off);
    EXPECT_TRUE (std::none_of (pads.begin(), pads.end(), [] (auto* p) { return p->playhead; }));
    EXPECT_TRUE (std::all_of (pads.begin(), pads.end(), [] (auto* p) { return p->getAlpha() < 0.5f; }));
    // The playing step 5 is no orange block any more: a faded white one.
    EXPECT_FALSE (near (img.getPixelAt (padArea (5).getX() + 40, 218), ui::orange, 60));
    EXPECT_FALSE (near (img.getPixelAt (padArea (6).getX() + 40, 218), ui::white, 40));

    set (proc.parameters().rows[0].on, 1);
    panels[0]->refresh();
    EXPECT_EQ (EditorProbe::onButton (off).getButtonText(), "ON");
    EXPECT_TRUE (EditorProbe::pad (off, 5).playhead);
    EXPECT_EQ (EditorProbe::pad (off, 6).getAlpha(), 1.0f);

    auto& r2 = proc.parameters().rows[1];
    set (r2.first, 12);
    set (r2.last, 5); // backwards: the window is still steps 5..12
    img = snapshot (2, "rowpanel-outside-window");
    for (int k = 1; k <= 16; ++k)
    {
        SCOPED_TRACE (k);
        const bool inside = k >= 5 && k <= 12;
        EXPECT_EQ (EditorProbe::pad (*panels[1], k).getAlpha() == 1.0f, inside);
    }
    EXPECT_TRUE (near (img.getPixelAt (padArea (5).getX() + 40, 218), ui::white));
    EXPECT_FALSE (near (img.getPixelAt (padArea (4).getX() + 40, 218), ui::white, 40));
}

TEST_F (RowPanels, FrontPanelAtEditorScale)
{
    // The three panels as the front panel places them, on its orange ground, drawn at
    // 1200 px wide like a default-sized editor.
    struct Ground : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (ui::orange); }
    } ground;
    ground.setBounds (0, 0, 1600, 952);
    ground.setLookAndFeel (&look);
    for (int i = 0; i < 3; ++i)
    {
        ground.addAndMakeVisible (*panels[i]);
        panels[i]->refresh();
    }

    const auto img = ground.createComponentSnapshot (ground.getLocalBounds(), true, 0.75f);
    saveSnapshot (img, "rowpanels-1200");
    EXPECT_EQ (img.getWidth(), 1200);

    // Chained, the titles and the direction menus change. The chain rules run on the
    // sync engine's tick, which writes "Chain" into the chained rows' directions.
    set (proc.parameters().chain, 2);
    proc.engine().tick (juce::Time::getMillisecondCounterHiRes());
    for (auto& p : panels)
        p->refresh();
    saveSnapshot (ground.createComponentSnapshot (ground.getLocalBounds(), true, 0.75f), "rowpanels-chain-2-3");
    EXPECT_TRUE (EditorProbe::directionBox (*panels[0]).isEnabled());
    EXPECT_FALSE (EditorProbe::directionBox (*panels[1]).isEnabled());
    EXPECT_FALSE (EditorProbe::directionBox (*panels[2]).isEnabled());
    EXPECT_EQ (EditorProbe::directionBox (*panels[0]).getText(), "Forward");
    EXPECT_EQ (EditorProbe::directionBox (*panels[1]).getText(), "Chain");
    EXPECT_EQ (EditorProbe::directionBox (*panels[2]).getText(), "Chain");

    for (auto& p : panels)
        ground.removeChildComponent (p.get());
    ground.setLookAndFeel (nullptr);
}

TEST (RowPanelFresh, SilentDeviceAndTheRulesReadingPushedSettings)
{
    kiv::emulation::ScopedVirtualMidi midi;
    midi->plugOutput ("KIV Link Out");
    KIVRemoteProcessor proc;
    ui::RowPanel panel (proc.controller(), 2);
    // What the panel shows once its next refresh has read the row.
    const auto overlay = [&] {
        panel.refresh();
        return panel.overlayText();
    };

    for (int k = 1; k <= 16; ++k)
        EXPECT_EQ (panel.valueLabel (k), juce::String::charToString (0x2013)) << k;
    // With no port to the KIV nothing reaches it, not even the clock: that comes first.
    EXPECT_EQ (panel.overlayText(), "NO PORT TO THE KIV IS CHOSEN / PICK ONE UNDER SEND TO THE KIV IN SETTINGS")
        << "shown from the start";
    proc.controller().chooseOutput ("KIV Link Out");
    EXPECT_EQ (overlay(), "PICK THE KIV'S MIDI OUT IN SETTINGS TO SEE KNOBS");
    LinkProbe::markInputOpen (proc.link(), true);
    EXPECT_EQ (overlay(), "PRESS PLAY TO READ THE KNOBS");

    // The shared-channel rule follows what the tracker was given, so it appears only
    // once the new channel has been pushed.
    set (proc.parameters().rows[1].chan, 1);
    EXPECT_EQ (overlay(), "PRESS PLAY TO READ THE KNOBS");
    proc.engine().pushTrackerConfig();
    kiv::test::inputThreadCatchesUp (proc);
    EXPECT_EQ (overlay(), "SAME MIDI CH AND KIND OF MESSAGE AS ROW 1 / GIVE THIS ROW ITS OWN MIDI CH TO SEE ITS KNOBS");
}

//==============================================================================
class RowPanelRepaints : public RowPanels
{
protected:
    RowPanelRepaints() : panel (*panels[0])
    {
        panel.setVisible (true);
        panel.refresh();
        spy = new RepaintSpy();
        panel.setCachedComponentImage (spy); // owned by the panel from here
    }

    ~RowPanelRepaints() override { panel.setCachedComponentImage (nullptr); }

    /** What one refresh repaints, once whatever led up to it has settled. */
    std::vector<juce::Rectangle<int>> refreshRepaints()
    {
        spy->areas.clear();
        panel.refresh();
        auto areas = spy->areas;
        std::sort (areas.begin(), areas.end(),
                   [] (auto a, auto b) { return a.getX() != b.getX() ? a.getX() < b.getX() : a.getY() < b.getY(); });
        return areas;
    }

    ui::RowPanel& panel;
    RepaintSpy* spy = nullptr;
};

TEST_F (RowPanelRepaints, OnlyWhatChanged)
{
    using Areas = std::vector<juce::Rectangle<int>>;
    const auto dials = panel.dialArea();
    const auto header = panel.headerArea();
    EXPECT_EQ (dials, juce::Rectangle<int>::leftTopRightBottom (148, 70, 1128, 162));
    EXPECT_EQ (header, juce::Rectangle<int> (0, 0, 140, 110));

    EXPECT_EQ (refreshRepaints(), Areas {}) << "nothing changed";

    kiv::test::clockAt (proc.tracker(), 31); // step 5 -> 6: two pads and their dials
    EXPECT_EQ (refreshRepaints(), (Areas { panel.dialRect (5), padArea (5), panel.dialRect (6), padArea (6) }));
    kiv::test::clockAt (proc.tracker(), 33); // still step 6
    EXPECT_EQ (refreshRepaints(), Areas {});

    record (proc.tracker(), 1, 3, 0.9f, 68, 100); // a value arrives
    kiv::HeardProbe::generation (proc.tracker().heard, 0).fetch_add (1);
    EXPECT_EQ (refreshRepaints(), Areas { panel.dialRect (3) }) << "its own dial only";

    set (proc.parameters().rows[0].chan, 4);
    EXPECT_EQ (refreshRepaints(), Areas { header });
    // A shorter row: the steps past END fade, pads and dials.
    set (proc.parameters().rows[0].last, 9);
    Areas shorter { header };
    for (int k = 10; k <= 16; ++k)
    {
        shorter.push_back (panel.dialRect (k));
        shorter.push_back (padArea (k));
    }
    EXPECT_EQ (refreshRepaints(), shorter);
    set (proc.parameters().chain, 2); // rows 2 and 3: row 1's menu stays enabled
    EXPECT_EQ (refreshRepaints(), Areas { header });

    set (proc.parameters().rows[0].steps[1], 0); // a mute dims its dial
    EXPECT_EQ (refreshRepaints(), Areas { panel.dialRect (2) });

    set (proc.parameters().rows[0].mode, 2); // only the tooltip changes
    EXPECT_EQ (refreshRepaints(), Areas {});
    EXPECT_EQ (EditorProbe::directionBox (panel).getTooltip(), juce::String (kiv::modeHelp()[2]));

    // The clock stops: the playhead goes from its pad, and every dial with a value turns
    // fainter, as last heard; step 12 was never heard.
    proc.tracker().ring.bookStop();
    Areas stopped;
    for (int k = 1; k <= 16; ++k)
    {
        if (k != 12)
            stopped.push_back (panel.dialRect (k));
        if (k == 6)
            stopped.push_back (padArea (6));
    }
    EXPECT_EQ (refreshRepaints(), stopped);
    EXPECT_EQ (refreshRepaints(), Areas {});

    // Each dial's area holds its value label and playhead mark, inside the strip.
    for (int k = 1; k <= 16; ++k)
    {
        EXPECT_TRUE (dials.contains (panel.dialRect (k))) << k;
        EXPECT_GE (panel.dialRect (k).getWidth(), 54) << "the widest value label";
        if (k > 1)
        {
            EXPECT_LE (panel.dialRect (k - 1).getRight(), panel.dialRect (k).getX() + 1) << k;
        }
    }
}

TEST_F (RowPanelRepaints, OverlayChangeRepaintsTheDials)
{
    using Areas = std::vector<juce::Rectangle<int>>;
    set (proc.parameters().rows[0].mode, 4); // Random: the overlay comes up over the dials
    EXPECT_EQ (refreshRepaints(), Areas { panel.dialArea() });
    EXPECT_EQ (panel.overlayText(), "RANDOM / THE KNOBS CAN'T FOLLOW THIS ROW");
}

// A paint between two refreshes draws what the last refresh read, so it never shows a
// value in a dial that refresh did not repaint for, nor half of an overlay change.
TEST_F (RowPanels, PaintDrawsWhatTheLastRefreshRead)
{
    auto& panel = *panels[0];
    panel.setLookAndFeel (&look);
    panel.refresh();
    const auto dial = panel.dialRect (3);
    const auto before = panel.createComponentSnapshot (dial, true, 1.0f);
    ASSERT_EQ (panel.valueLabel (3), "F#1");

    record (proc.tracker(), 1, 3, 0.9f, 68, 100);
    kiv::HeardProbe::generation (proc.tracker().heard, 0).fetch_add (1);
    set (proc.parameters().rows[0].mode, 4); // Random: an overlay is due over the dials
    const auto between = panel.createComponentSnapshot (dial, true, 1.0f);
    EXPECT_EQ (panel.valueLabel (3), "F#1");
    EXPECT_EQ (panel.overlayText(), "");
    for (int y = 0; y < dial.getHeight(); ++y)
        for (int x = 0; x < dial.getWidth(); ++x)
            ASSERT_EQ (between.getPixelAt (x, y), before.getPixelAt (x, y)) << x << ", " << y;

    panel.refresh();
    EXPECT_EQ (panel.valueLabel (3), "G#3");
    EXPECT_EQ (panel.overlayText(), "RANDOM / THE KNOBS CAN'T FOLLOW THIS ROW");
}

//==============================================================================
TEST_F (RowPanels, ControlsTextsAndMenus)
{
    auto& panel = *panels[0];
    panel.refresh();

    EXPECT_EQ (EditorProbe::directionBox (panel).getNumItems(), 14);
    EXPECT_EQ (EditorProbe::soundBox (panel).getNumItems(), 49);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (EditorProbe::directionBox (panel).getItemText (i), juce::String (kiv::directionNames()[(size_t) i]));

    juce::StringArray headings;
    for (juce::PopupMenu::MenuItemIterator it (*EditorProbe::soundBox (panel).getRootMenu()); it.next();)
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);
    EXPECT_EQ (headings, juce::StringArray ({ "NOTES", "NOTES, TRANSPOSABLE", "OTHER", "CONTROLLERS" }));

    EXPECT_EQ (EditorProbe::soundBox (panel).getItemText (24), "CC 7  Volume");
    EditorProbe::soundBox (panel).setSelectedItemIndex (24, juce::sendNotificationSync);
    EXPECT_EQ (kiv::plainValue (proc.parameters().rows[0].event), 24);
    panel.refresh();
    EXPECT_EQ (EditorProbe::soundBox (panel).getTooltip(), ui::soundHelp (24));

    EXPECT_EQ (EditorProbe::pad (panel, 1).getButtonText(), "01");
    EXPECT_EQ (EditorProbe::pad (panel, 1).getTooltip(), "Step 1: white plays, outlined is muted.");
    EXPECT_FALSE (EditorProbe::pad (panel, 7).getToggleState());
    EXPECT_TRUE (EditorProbe::pad (panel, 6).getToggleState());

    // The cells show their parameters through their formatters.
    set (proc.parameters().rows[0].chan, 0);
    EXPECT_EQ (EditorProbe::channelCell (panel).textFor (EditorProbe::channelCell (panel).value), "KEEP");
    EXPECT_EQ (EditorProbe::soundCell (panel).textFor (EditorProbe::soundCell (panel).value), "07");
    EXPECT_EQ (EditorProbe::euclidCell (panel).textFor (EditorProbe::euclidCell (panel).value), "OFF");
    EXPECT_EQ (EditorProbe::rotateCell (panel).textFor (EditorProbe::rotateCell (panel).value), "03");
    EXPECT_TRUE (EditorProbe::rotateCell (panel).highlight (3));
    EXPECT_FALSE (EditorProbe::euclidCell (panel).highlight (0));
    panel.refresh();
    EXPECT_EQ (panel.overlayText(), "SET MIDI CH TO SEE THIS ROW'S KNOBS");

    // Host automation reaches the controls without a gesture from the panel.
    GestureLog log (proc);
    set (proc.parameters().rows[0].on, 0);
    set (proc.parameters().rows[0].steps[6], 1);
    set (proc.parameters().rows[0].first, 4);
    EXPECT_FALSE (EditorProbe::onButton (panel).getToggleState());
    EXPECT_TRUE (EditorProbe::pad (panel, 7).getToggleState());
    EXPECT_EQ (EditorProbe::startCell (panel).value, 4);
    EXPECT_EQ (log.events,
               (Events { "begin r1_on", "set r1_on 0", "end r1_on", "begin r1_s7", "set r1_s7 1", "end r1_s7",
                         "begin r1_first", "set r1_first 4", "end r1_first" }))
        << "only the host's own writes, no echo";
}

TEST_F (RowPanels, ClearSwitchesHitsOffThenMutesEachPlayingStep)
{
    set (proc.parameters().rows[1].hits, 5);
    for (int k = 1; k <= 16; ++k)
        set (proc.parameters().rows[1].steps[k - 1], 1);
    set (proc.parameters().rows[1].rot, 2);

    GestureLog log (proc);
    EditorProbe::clearButton (*panels[1]).onClick();

    Events expected { "begin r2_hits", "set r2_hits 0", "end r2_hits" };
    for (int k = 1; k <= 16; ++k)
    {
        const auto id = "r2_s" + std::to_string (k);
        expected.insert (expected.end(), { "begin " + id, "set " + id + " 0", "end " + id });
    }
    EXPECT_EQ (log.events, expected);
    EXPECT_EQ (kiv::plainValue (proc.parameters().rows[1].rot), 2);
    EXPECT_EQ (kiv::plainValue (proc.parameters().rows[1].on), 1);

    log.events.clear();
    EditorProbe::clearButton (*panels[1]).onClick();
    EXPECT_TRUE (log.events.empty()) << "a cleared row is left alone";
}
} // namespace
