// The settings page against a processor on the virtual MIDI service: port boxes, what
// each control changes in the processor and in the per-user defaults, and the
// checklist's repaints.

#include "EditorFixture.h"
#include "support/EditorProbe.h"
#include "support/EngineProbe.h"
#include "support/LinkPeek.h"
#include "RepaintSpy.h"

#include "device/HostTexts.h"
#include "ui/Fonts.h"
#include "ui/SettingsPage.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace kiv;

namespace
{
// Joins each item's text and id as "text#id", so one list comparison checks wording, id and order
// together; a port "A" with id 2 comes out as "A#2".
juce::StringArray itemsOf (const juce::ComboBox& box)
{
    juce::StringArray items;
    for (int i = 0; i < box.getNumItems(); ++i)
        items.add (box.getItemText (i) + "#" + juce::String (box.getItemId (i)));
    return items;
}

// One row of the table below: names and wanted go into ui::fillPorts, while items (in the form
// itemsOf gives) and selected are what the box must hold afterwards.
struct FillCase
{
    const char* name;
    juce::StringArray names;
    juce::String wanted;
    juce::StringArray items;
    juce::String selected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages;
// without it a failing case would show as raw bytes.
void PrintTo (const FillCase& c, std::ostream* os) { *os << c.name; }

class FillPorts : public ::testing::TestWithParam<FillCase>
{};

TEST_P (FillPorts, ListsNoneThePortsAndAnAbsentChoice)
{
    const auto& c = GetParam();
    juce::ComboBox box;
    // Left over from an earlier fill: since the whole item list is compared, the test fails if
    // fillPorts appends to the box instead of clearing it first.
    box.addItem ("stale", 7);
    int notified = 0;
    box.onChange = [&] { ++notified; };

    ui::fillPorts (box, c.names, c.wanted);

    EXPECT_EQ (itemsOf (box), c.items);
    EXPECT_EQ (box.getText(), c.selected);
    drainMessages(); // a change notice would be on the queue by now
    EXPECT_EQ (notified, 0) << "filling must never look like a user's pick";
}

// The ids are positions: "(none)" is 1 and the ports follow from 2. An absent choice comes last,
// so "Gone" gets 4 after A and B but 2 when there are no ports. The prefix makes this suite
// "Settings/FillPorts", which keeps it apart from the plain TEST below; GoogleTest refuses two
// fixture classes under one suite name.
INSTANTIATE_TEST_SUITE_P (
    Settings, FillPorts,
    ::testing::Values (
        FillCase { "nothing_at_all", {}, "", { "(none)#1" }, "(none)" },
        FillCase { "nothing_chosen", { "A", "B" }, "", { "(none)#1", "A#2", "B#3" }, "(none)" },
        FillCase { "chosen_present", { "A", "B" }, "B", { "(none)#1", "A#2", "B#3" }, "B" },
        FillCase { "chosen_absent",
                   { "A", "B" },
                   "Gone",
                   { "(none)#1", "A#2", "B#3", "Gone (not connected)#4" },
                   "Gone (not connected)" },
        FillCase {
            "chosen_absent_no_ports", {}, "Gone", { "(none)#1", "Gone (not connected)#2" }, "Gone (not connected)" }));

TEST (FillPorts, DuplicateNamesSelectTheLastButOpenTheFirst)
{
    juce::ComboBox box;
    ui::fillPorts (box, { "A", "A" }, "A");
    // The two entries read alike, so only the id tells them apart: "(none)" is 1, the first "A" is
    // 2 and the second is 3.
    EXPECT_EQ (box.getSelectedId(), 3);
    // The list keeps both equal names and adds no "(not connected)" entry, as the wanted name is
    // present.
    EXPECT_EQ (ui::portChoices ({ "A", "A" }, "A"), juce::StringArray ({ "A", "A" }));
}

//==============================================================================
class SettingsPageTest : public ::testing::Test, protected EditorFixtureBase
{
protected:
    // The fallback text tells a key that was never written from one stored as an empty string,
    // which is what picking "(none)" must leave behind.
    static juce::String stored (const char* key) { return FreshDefaults::onDisk().getValue (key, "<missing>"); }

    // Keep proc above page: the page is built on the processor's controller, and members are
    // destroyed in reverse order, so the page goes before the processor it refers to.
    KIVRemoteProcessor proc;
    ui::SettingsPage page { proc.controller() };
};

TEST_F (SettingsPageTest, PickingPortsOpensThemAndSavesTheDefaults)
{
    EXPECT_EQ (itemsOf (EditorProbe::sendPortBox (page)), juce::StringArray ({ "(none)#1", "KIV Link Out#2" }));
    EXPECT_EQ (itemsOf (EditorProbe::listenPortBox (page)), juce::StringArray ({ "(none)#1", "KIV Link In#2" }));

    // A pick has to reach three places, each checked on its own: the controller's choice, the open
    // port of the link and the value on disk.
    ASSERT_TRUE (page.pickSendPort ("KIV Link Out"));
    EXPECT_EQ (proc.controller().chosenOutput(), "KIV Link Out");
    EXPECT_TRUE (proc.link().outputOpen());
    EXPECT_EQ (stored ("outPort"), "KIV Link Out");

    ASSERT_TRUE (page.pickListenPort ("KIV Link In"));
    EXPECT_EQ (proc.controller().chosenInput(), "KIV Link In");
    EXPECT_TRUE (proc.link().inputOpen());
    EXPECT_EQ (stored ("inPort"), "KIV Link In");

    // A name the box does not list is no pick: the choice stays.
    EXPECT_FALSE (page.pickSendPort ("Absent Interface"));
    EXPECT_EQ (proc.controller().chosenOutput(), "KIV Link Out");

    // "(none)" is a listed entry, so the pick succeeds, but it is kept as an empty name and not as
    // the text in the box.
    ASSERT_TRUE (page.pickSendPort ("(none)"));
    EXPECT_EQ (proc.controller().chosenOutput(), "");
    EXPECT_FALSE (proc.link().outputOpen());
    EXPECT_EQ (stored ("outPort"), "");
    // Asks the virtual service itself, so a port that the link merely forgot without closing it
    // would show up here.
    EXPECT_EQ (midi->openPortCount (outDevice), 0);
}

TEST_F (SettingsPageTest, RepickingANotConnectedPortKeepsItsName)
{
    // The choice is made behind the page's back, so the box shows it only after the rescan.
    proc.engine().portWatch().chooseOutput ("Desk Interface");
    page.rescan();
    EXPECT_EQ (EditorProbe::sendPortBox (page).getText(), "Desk Interface (not connected)");

    // Moving to another port first makes the next pick a real change. It also shows that the
    // absent port stays listed meanwhile, as picking an unlisted name fails.
    ASSERT_TRUE (page.pickSendPort ("KIV Link Out"));
    ASSERT_TRUE (page.pickSendPort ("Desk Interface (not connected)"));

    // The suffix belongs to the box's text alone. If it got into the choice or the file, the name
    // would no longer match the port when that is plugged in again.
    EXPECT_EQ (proc.controller().chosenOutput(), "Desk Interface");
    EXPECT_EQ (stored ("outPort"), "Desk Interface");
    EXPECT_FALSE (proc.link().outputOpen());

    // Back it comes: the port watch finds it under its real name.
    midi->plugOutput ("Desk Interface");
    proc.engine().runPortWatch (1.0e9);
    EXPECT_TRUE (proc.link().outputOpen());
    EXPECT_FALSE (proc.engine().portWatch().outMissing());
}

TEST_F (SettingsPageTest, ClockButtonsAlwaysShowExactlyOneSource)
{
    struct Step
    {
        juce::TextButton* button;
        int source;
    };
    // Each button is clicked twice in a row, because a plain toggle would go dark on the second
    // click and leave no source lit. The last step goes back from host to plug-in.
    const Step steps[] = { { &EditorProbe::pluginClockButton (page), 0 },
                           { &EditorProbe::pluginClockButton (page), 0 },
                           { &EditorProbe::hostClockButton (page), 1 },
                           { &EditorProbe::hostClockButton (page), 1 },
                           { &EditorProbe::pluginClockButton (page), 0 } };

    for (const auto& s : steps)
    {
        click (*s.button);
        SCOPED_TRACE (s.button->getButtonText());
        // The setting, both buttons and the file are all held against the same stored number, 0
        // for the plug-in's clock and 1 for the host's.
        EXPECT_EQ (kiv::storedClockSource (proc.clockSettings().source.load()), s.source);
        EXPECT_EQ (EditorProbe::pluginClockButton (page).getToggleState(), s.source == 0);
        EXPECT_EQ (EditorProbe::hostClockButton (page).getToggleState(), s.source == 1);
        EXPECT_EQ (stored ("clockSource"), juce::String (s.source));
    }
}

TEST_F (SettingsPageTest, SwitchingTheCableCheckOffClearsItsFlags)
{
    // The clicks below flip the switch, so what they expect holds only if the check starts on.
    ASSERT_TRUE (EditorProbe::cableButton (page).getToggleState());
    // The probe hands out references, so all four flags and both times can be set by hand. With
    // true and 1234.0 in place, the false and 0.0 expected later must come from the click and
    // cannot be mere starting values.
    EngineProbe::silent (proc.engine()) = EngineProbe::heard (proc.engine()) = EngineProbe::armed (proc.engine()) =
        EngineProbe::ownClock (proc.engine()) = true;
    EngineProbe::lastSeenIn (proc.engine()) = EngineProbe::armedAt (proc.engine()) = 1234.0;

    click (EditorProbe::cableButton (page));

    // A switch that says its state, not an action that looks done once clicked.
    EXPECT_EQ (EditorProbe::cableButton (page).getButtonText(), "CABLE CHECK OFF");
    EXPECT_FALSE (proc.engine().cableCheckOn());
    EXPECT_FALSE (proc.engine().cable().isSilent() || proc.engine().cable().hasHeard()
                  || proc.engine().cable().isArmed() || proc.engine().cable().onOwnClock());
    EXPECT_EQ (proc.engine().cable().lastHeardMs(), 0.0);
    EXPECT_EQ (proc.engine().cable().armedAtMs(), 0.0);
    EXPECT_EQ (stored ("cableCheck"), "0");

    click (EditorProbe::cableButton (page));
    EXPECT_TRUE (proc.engine().cableCheckOn());
    EXPECT_EQ (EditorProbe::cableButton (page).getButtonText(), "CABLE CHECK ON");
    EXPECT_EQ (stored ("cableCheck"), "1");

    // Off, with data arriving: the footer's lights go by what arrived, as the setup
    // check's line 3 does, instead of "waiting" beside "data is arriving".
    click (EditorProbe::cableButton (page));
    // The third click has left the check off again, so the arrival time set here must be enough
    // for the footer to report data as heard.
    LinkProbe::setLastIncoming (proc.link(), juce::Time::getMillisecondCounterHiRes());
    EXPECT_TRUE (proc.controller().footerFacts().heard);
}

TEST_F (SettingsPageTest, RescanSaysWhatItFound)
{
    EXPECT_TRUE (EditorProbe::rescanNote (page).isEmpty());
    // Plugged in after the page was built, so the note has to come from a new look at the ports.
    // The expected counts are read live from MidiLink and not written out.
    midi->plugOutput ("Second Out");
    click (EditorProbe::rescanButton (page));
    EXPECT_EQ (EditorProbe::rescanNote (page),
               "FOUND " + juce::String (MidiLink::outputNames().size()) + " OUT, "
                   + juce::String (MidiLink::inputNames().size()) + " IN");
}

TEST_F (SettingsPageTest, OffsetCellShowsItsSignAndSetsTheOffset)
{
    EXPECT_EQ (EditorProbe::offsetCell (page).textFor (12), "+12");
    EXPECT_EQ (EditorProbe::offsetCell (page).textFor (0), "0");
    EXPECT_EQ (EditorProbe::offsetCell (page).textFor (-5), "-5");

    // The right arrow, once: one millisecond later.
    EditorProbe::offsetCell (page).setBounds (780, 280, 186, 70);
    const juce::Point<float> arrow { 176.0f, 50.0f };
    EditorProbe::offsetCell (page).mouseDown (juce::MouseEvent (
        juce::Desktop::getInstance().getMainMouseSource(), arrow, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
        &EditorProbe::offsetCell (page), &EditorProbe::offsetCell (page), juce::Time(), arrow, juce::Time(), 1, false));
    // The offset starts at 0, so one step makes it 1.0, and the file holds it as "1" without
    // decimals.
    EXPECT_EQ (proc.clockSettings().offsetMs.load(), 1.0f);
    EXPECT_EQ (stored ("clockOffset"), "1");
}

TEST_F (SettingsPageTest, ChecklistRepaintsOnlyWhenItsJudgementChanges)
{
    page.setBounds (16, 128, 1568, 776);
    // JUCE passes on no repaints for a component that is not visible, so without this the spy
    // would stay empty whatever the page did.
    page.setVisible (true);
    // The page takes ownership of the spy in setCachedComponentImage. The raw pointer is good
    // until the nullptr call at the end, which deletes it, so read the areas before that.
    auto* spy = new RepaintSpy();
    page.setCachedComponentImage (spy);
    spy->areas.clear(); // installing it asks for a whole repaint

    page.refresh();
    EXPECT_TRUE (spy->areas.empty()) << "same judgement, nothing to draw";

    // Choosing and opening the port directly, not through pickSendPort, leaves refresh to notice
    // the change by itself.
    proc.engine().portWatch().chooseOutput ("KIV Link Out");
    proc.link().openOutput (proc.controller().chosenOutput());
    page.refresh();
    // Exactly one area is allowed: repainting the whole page, or the checklist twice, fails here.
    EXPECT_EQ (spy->areas, std::vector<juce::Rectangle<int>> { page.checklistArea() });
    EXPECT_EQ (EditorProbe::shownCheck (page).sendPort.light, kiv::SetupLight::Good);
    EXPECT_EQ (page.checklistArea(), juce::Rectangle<int> (0, 438, 780, 296));

    spy->areas.clear();
    page.refresh();
    EXPECT_TRUE (spy->areas.empty());

    page.setCachedComponentImage (nullptr);
}

TEST_F (SettingsPageTest, SaysWhetherTheClockRunsInRealTime)
{
    // The page shows what the link got from the system, and the line for each state
    // says so in plain words; only the one that needs the user's action says what to do.
    EXPECT_EQ (EditorProbe::shownClock (page), proc.link().clockPriority());

    // One machine gives only one of the two states, so both texts are asked for directly.
    const auto realtime = ui::clockPriorityText (kiv::ClockPriority::realtime);
    const auto normal = ui::clockPriorityText (kiv::ClockPriority::normal);
    // "NOT real-time" contains "real-time" as well, so the good text must also be shown to lack
    // the "NOT".
    EXPECT_TRUE (realtime.contains ("real-time") && ! realtime.contains ("NOT"));
    EXPECT_TRUE (normal.contains ("NOT real-time"));
    EXPECT_TRUE (normal.contains ("audio group"));
}

TEST (SettingsPageStart, OffsetRoundsAndClampsAndTheSourceShows)
{
    struct Case
    {
        float offset;
        int source;
        int shown;
    };
    // Halves go to the even neighbour, so 2.5 shows as 2 and 3.5 as 4. Values beyond the cell's
    // range stop at its ends: -42 shows as -30 and 250 as 100.
    const Case cases[] = { { 2.5f, 0, 2 }, { 3.5f, 1, 4 }, { -42.0f, 0, -30 }, { 250.0f, 1, 100 } };

    for (const auto& c : cases)
    {
        // Everything is built anew for each case, with the defaults and the virtual MIDI service
        // in place before the processor.
        FreshDefaults fresh;
        kiv::emulation::ScopedVirtualMidi midi;
        KIVRemoteProcessor proc;
        // Set before the page exists, because the test is about what the page shows on opening.
        proc.clockSettings().offsetMs.store (c.offset);
        proc.clockSettings().source.store (kiv::clockSourceFromStored (c.source));
        ui::SettingsPage page { proc.controller() };
        SCOPED_TRACE (c.offset);
        EXPECT_EQ (EditorProbe::offsetCell (page).value, c.shown);
        EXPECT_EQ (EditorProbe::pluginClockButton (page).getToggleState(), c.source == 0);
        EXPECT_EQ (EditorProbe::hostClockButton (page).getToggleState(), c.source == 1);
        EXPECT_EQ (EditorProbe::remoteChannelCell (page).value, proc.parameters().remoteCh->get());
        // Showing 250 as 100 must not write the clamped value back, so there may be no settings
        // file at all yet.
        EXPECT_FALSE (FreshDefaults::file().exists()) << "opening the page saves nothing";
    }
}
} // namespace

TEST (HostTextsFit, EveryHostJuceCanNameFitsTheButtonTheChecklistAndTheHints)
{
    // The room each text has on the page: the clock button less its margins, a checklist
    // line up to the hints' column, a hint up to the rule under the hints.
    const float buttonRoom = 230.0f - 2 * 8.0f, lineRoom = 760.0f - 108.0f, hintRoom = 1528.0f - 820.0f;
    // The widths mean something only in the fonts the page draws with: the caption font measures
    // the button texts, the sentence font the checklist lines and hints.
    const auto caption = ui::mono (13.0f, true), sentence = ui::chakra (18.0f);

    juce::StringArray hosts { kiv::ownAppHost };
    // Walks JUCE's host enum by number, so a type that comes after WaveBurner would go unmeasured
    // until the end of the loop is moved.
    for (int t = juce::PluginHostType::UnknownHost; t <= juce::PluginHostType::WaveBurner; ++t)
    {
        juce::PluginHostType host;
        // The constructor detects the host the test runs in; overwriting the type makes the object
        // describe each host in turn.
        host.type = (juce::PluginHostType::HostType) t;
        hosts.add (host.getHostDescription());
    }

    for (const auto& description : hosts)
    {
        const auto texts = kiv::hostTexts (description.toStdString());
        SCOPED_TRACE (description);

        for (auto* button : { &texts.hostSendsClock, &texts.selfSendsClock })
            EXPECT_LE (caption.getStringWidthFloat (*button), buttonRoom) << *button;
        for (auto* line : { &texts.pressPlay, &texts.lockedToTempo, &texts.notChecked })
            EXPECT_LE (sentence.getStringWidthFloat (*line), lineRoom) << *line;
        for (auto* hint : { &texts.syncHint, &texts.syncOnHint, &texts.hostClockNote, &texts.offsetHint,
                            &texts.routingHint, &texts.rememberedHint })
            EXPECT_LE (sentence.getStringWidthFloat (*hint), hintRoom) << *hint;
    }
}
